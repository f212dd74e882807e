/*
 * Loads one font face with FreeType, measures text with it and renders its glyphs. Measuring turns
 * code points into glyph indices, adds up advances and kerning in font units and multiplies by
 * scale() last. glyphIndex(), advanceUnits() and kerningUnits() take no lock themselves: their
 * callers hold mutex_, which also guards the advance cache. The mutex is not recursive, so a
 * method holding it must not call another that locks.
 */
#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

namespace {

// FreeType can be built without its error texts and then returns null here.
std::string freetypeError(FT_Error code) {
    const char* text = FT_Error_String(code);
    return text ? text : "FreeType error " + std::to_string(code);
}

}  // namespace

Font* Font::createWithFile(const std::string& path, std::string* error) {
    auto fail = [error](std::string why) -> Font* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (path.empty()) return fail("no file name");
    auto* font = new (std::nothrow) Font();
    if (!font) return fail("out of memory");
    font->path_ = path;
    // Both handles start null and the destructor tests each, so a font can be deleted after any
    // failed step below.
    if (FT_Error e = FT_Init_FreeType(&font->library_)) {
        delete font;
        return fail(freetypeError(e));
    }
    if (FT_Error e = FT_New_Face(font->library_, path.c_str(), 0, &font->face_)) {
        delete font;
        return fail(freetypeError(e));
    }
    // Bitmap-only faces have no font units to measure unhinted; the game ships outline fonts.
    if (!FT_IS_SCALABLE(font->face_) || font->face_->units_per_EM == 0) {
        // scale() divides by units_per_EM, so a face with zero must not get past this point.
        delete font;
        return fail("not a scalable font");
    }
    // glyphIndex() looks up Unicode code points, which needs this character map.
    FT_Select_Charmap(font->face_, FT_ENCODING_UNICODE);
    font->hasKerning_ = FT_HAS_KERNING(font->face_);
    font->autorelease();
    return font;
}

Font::~Font() {
    // Closing the library also frees its open faces, so the face has to go first.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

std::string Font::getFamilyName() const { return face_->family_name ? face_->family_name : ""; }

// At 24 pixels and 2048 units per em, an advance of 1024 units becomes 12 pixels.
float Font::scale(float pixelSize) const { return pixelSize / static_cast<float>(face_->units_per_EM); }

// The descender is negative, so subtracting it adds its depth: ascender 1900, descender -500 and
// height 2200 give a line height of 2400 units.
FontMetrics Font::getMetrics(float pixelSize) const {
    const float s = scale(pixelSize);
    FontMetrics m;
    m.ascender = static_cast<float>(face_->ascender) * s;
    m.descender = static_cast<float>(face_->descender) * s;
    m.lineHeight = static_cast<float>(face_->height) * s;
    // Some fonts leave the line gap out of `height`; never let lines overlap.
    m.lineHeight = std::max(m.lineHeight, m.ascender - m.descender);
    return m;
}

// Returns 0, the missing glyph, for a code point the font lacks.
unsigned Font::glyphIndex(char32_t codepoint) const {
    return FT_Get_Char_Index(face_, static_cast<FT_ULong>(codepoint));
}

// Cached in font units, so one entry serves every pixel size. A failed lookup is kept as 0 and not
// tried again.
float Font::advanceUnits(unsigned glyph) const {
    if (auto it = advances_.find(glyph); it != advances_.end()) return it->second;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
    const float units = static_cast<float>(advance);
    advances_.emplace(glyph, units);
    return units;
}

float Font::kerningUnits(unsigned left, unsigned right) const {
    // Index 0 is the missing glyph and also the starting `previous` in measure(), so the first
    // character gets no kerning.
    if (!hasKerning_ || left == 0 || right == 0) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return static_cast<float>(delta.x);
}

bool Font::hasGlyph(char32_t codepoint) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return glyphIndex(codepoint) != 0;
}

float Font::getAdvance(char32_t codepoint, float pixelSize) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return advanceUnits(glyphIndex(codepoint)) * scale(pixelSize);
}

float Font::getKerning(char32_t left, char32_t right, float pixelSize) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kerningUnits(glyphIndex(left), glyphIndex(right)) * scale(pixelSize);
}

// On a 1000-unit em at 20 pixels, advances of 1000 and 900 with kerning of -100 make 1800 units,
// or 36 pixels. Empty text measures 0.
float Font::measure(std::u32string_view text, float pixelSize) const {
    std::lock_guard<std::mutex> lock(mutex_);
    float units = 0;
    unsigned previous = 0;
    for (char32_t c : text) {
        const unsigned glyph = glyphIndex(c);
        units += kerningUnits(previous, glyph) + advanceUnits(glyph);
        previous = glyph;
    }
    return units * scale(pixelSize);
}

bool Font::renderGlyph(char32_t codepoint, float pixelSize, GlyphBitmap& out) const {
    out = GlyphBitmap{};
    if (!(pixelSize > 0)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // FreeType takes sizes in 64ths of a point: 12.5 becomes 800. At 72 dpi a point is one pixel.
    const auto size26 = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f));
    if (FT_Set_Char_Size(face_, 0, size26, 72, 72) != 0) return false;
    // Unhinted, so the outline keeps the proportions the layout measured.
    if (FT_Load_Glyph(face_, glyphIndex(codepoint), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return false;
    // The slot belongs to the face and the next load overwrites it, so its contents are copied out
    // under the lock.
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The copy below takes one byte per pixel, which other pixel modes do not have.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // The linear advance is 16.16 fixed point: 655360 is 10 pixels.
    out.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch stores the bottom row first, so of 5 rows, y = 0 reads row 4. Rows are
        // copied singly because the pitch may exceed the width.
        const int row = bitmap.pitch >= 0 ? y : out.height - 1 - y;
        std::memcpy(out.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width),
                    bitmap.buffer + static_cast<std::ptrdiff_t>(row) * std::abs(bitmap.pitch),
                    static_cast<std::size_t>(out.width));
    }
    return true;
}

}  // namespace engine
