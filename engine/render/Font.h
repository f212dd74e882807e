#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace engine {

/// Vertical measures of a font at one pixel size, in pixels (design units at scale 1).
struct FontMetrics {
    /// Baseline up to the top of the tallest glyphs; positive.
    float ascender = 0;
    /// Baseline down to the lowest descent; negative.
    float descender = 0;
    /// Baseline to baseline.
    float lineHeight = 0;
};

/// One glyph rendered as an antialiased coverage mask.
struct GlyphBitmap {
    /// Pixels.
    int width = 0;
    int height = 0;
    /// Pen position to the left column, pixels.
    int left = 0;
    /// Baseline up to the top row, pixels.
    int top = 0;
    /// Pen movement to the next glyph, pixels.
    float advance = 0;
    /// width × height coverage values 0–255, rows top first.
    std::vector<std::uint8_t> coverage;
};

/// A scalable TrueType or OpenType face (the first face of a collection) loaded with FreeType.
/// Measures are taken unhinted from the font's own units, so a text measures the same at every
/// drawing scale. Safe to use from several threads.
class Font : public Ref {
public:
    /// Loads the font file at `path` (absolute); null with `error` set when it cannot.
    static Font* createWithFile(const std::string& path, std::string* error = nullptr);
    ~Font() override;

    [[nodiscard]] const std::string& getPath() const { return path_; }
    [[nodiscard]] std::string getFamilyName() const;
    [[nodiscard]] FontMetrics getMetrics(float pixelSize) const;
    /// False when the font has no glyph for `codepoint` (it then draws its missing-glyph box).
    [[nodiscard]] bool hasGlyph(char32_t codepoint) const;
    /// Pen movement after `codepoint`, pixels.
    [[nodiscard]] float getAdvance(char32_t codepoint, float pixelSize) const;
    /// Extra pen movement between two neighbours (usually 0 or negative), pixels.
    [[nodiscard]] float getKerning(char32_t left, char32_t right, float pixelSize) const;
    /// Width of one line of text (advances plus kerning), pixels.
    [[nodiscard]] float measure(std::u32string_view text, float pixelSize) const;
    /// Renders `codepoint` at `pixelSize`; false (and `out` empty) when it cannot.
    bool renderGlyph(char32_t codepoint, float pixelSize, GlyphBitmap& out) const;

private:
    Font() = default;
    [[nodiscard]] unsigned glyphIndex(char32_t codepoint) const;
    [[nodiscard]] float advanceUnits(unsigned glyph) const;
    [[nodiscard]] float kerningUnits(unsigned left, unsigned right) const;
    [[nodiscard]] float scale(float pixelSize) const;

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::string path_;
    bool hasKerning_ = false;
    // FreeType faces are not thread-safe; every face call holds this.
    mutable std::mutex mutex_;
    mutable std::unordered_map<unsigned, float> advances_;
};

}  // namespace engine
