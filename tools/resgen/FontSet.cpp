#include "FontSet.h"

#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>

namespace resgen {

namespace {

const cairo_user_data_key_t kFaceKey{};

void doneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

}  // namespace

FontSet::FontSet(const FontSources& sources) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType cannot start");
    cjkBold_ = open(sources.cjkBold, sources.cjkFamily);
    cjkRegular_ = open(sources.cjkRegular, sources.cjkFamily);
    latinBold_ = open(sources.latinBold, {});
    latinRegular_ = open(sources.latinRegular, {});
}

FontSet::~FontSet() {
    for (cairo_font_face_t* face : {cjkBold_, cjkRegular_, latinBold_, latinRegular_}) {
        if (face) cairo_font_face_destroy(face);
    }
    // cairo keeps scaled fonts of these faces in its caches; emptying them releases the last
    // references, which closes the FreeType faces before the library goes.
    cairo_debug_reset_static_data();
    FT_Done_FreeType(library_);
}

cairo_font_face_t* FontSet::open(const std::string& path, const std::string& family) {
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) throw std::runtime_error(path + ": cannot be opened");
    if (!family.empty()) {
        const FT_Long count = face->num_faces;
        FT_Long chosen = -1;
        for (FT_Long i = 0; i < count && chosen < 0; ++i) {
            FT_Face probe = nullptr;
            if (FT_New_Face(library_, path.c_str(), i, &probe) != 0) continue;
            if (probe->family_name && std::string(probe->family_name).find(family) != std::string::npos) chosen = i;
            FT_Done_Face(probe);
        }
        if (chosen < 0) {
            FT_Done_Face(face);
            throw std::runtime_error(path + ": has no face of the family " + family);
        }
        FT_Done_Face(face);
        if (FT_New_Face(library_, path.c_str(), chosen, &face) != 0) {
            throw std::runtime_error(path + ": cannot open face " + std::to_string(chosen));
        }
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, doneFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        throw std::runtime_error(path + ": cairo cannot use it");
    }
    return cairoFace;
}

bool FontSet::hasCjk(const std::string& utf8) {
    // Every CJK character needed here lies at U+2E80 or above, which UTF-8 writes as three or
    // more bytes with a lead byte of 0xE2 and a second byte of 0xBA or more, or a lead above 0xE2.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xE3 && c <= 0xEF) return true;
        if (c == 0xE2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0xBA) return true;
    }
    return false;
}

cairo_font_face_t* FontSet::faceFor(const std::string& utf8, bool bold) const {
    if (hasCjk(utf8)) return bold ? cjkBold_ : cjkRegular_;
    return bold ? latinBold_ : latinRegular_;
}

}  // namespace resgen
