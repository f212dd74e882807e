#pragma once

#include <string>

#include <cairo.h>

struct FT_LibraryRec_;

namespace resgen {

/// Where the drawing faces come from. A collection file (.ttc) is searched for the face whose
/// family name contains `cjkFamily`, so Chinese is drawn with the simplified-Chinese forms.
struct FontSources {
    std::string cjkBold;
    std::string cjkRegular;
    std::string cjkFamily;
    std::string latinBold;
    std::string latinRegular;
};

/// The faces resgen draws words with, opened once with FreeType and shared by every picture.
/// Latin and Cyrillic words use the Latin faces; text with any CJK character uses the CJK faces.
class FontSet {
public:
    /// Throws std::runtime_error when a face cannot be opened.
    explicit FontSet(const FontSources& sources);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    /// The face for drawing `utf8`; borrowed, valid while the set lives.
    [[nodiscard]] cairo_font_face_t* faceFor(const std::string& utf8, bool bold = true) const;
    /// True when `utf8` holds a CJK ideograph or CJK punctuation.
    [[nodiscard]] static bool hasCjk(const std::string& utf8);

private:
    cairo_font_face_t* open(const std::string& path, const std::string& family);

    FT_LibraryRec_* library_ = nullptr;
    cairo_font_face_t* cjkBold_ = nullptr;
    cairo_font_face_t* cjkRegular_ = nullptr;
    cairo_font_face_t* latinBold_ = nullptr;
    cairo_font_face_t* latinRegular_ = nullptr;
};

}  // namespace resgen
