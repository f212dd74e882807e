/*
 * Turns UTF-8 text into positioned glyphs, then into one cached texture drawn as a quad. layout()
 * decodes the text, breaks it into lines, places the glyphs in design units and sets the content
 * size; the setters for text, dimensions and alignment rerun it. Pixels wait until draw(), which
 * knows the scale on the target and calls rasterise() when textDirty_ is set, the texture is
 * missing or the scale has changed. layout() needs font_, so init() fails before reaching it when
 * there is no font.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/base/Director.h"
#include "engine/render/FontCache.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Malformed bytes become U+FFFD one at a time, so a bad byte never swallows good text after it.
std::u32string decodeUtf8(std::string_view s) {
    // Smallest code point allowed for each count of extra bytes; a smaller value is an overlong
    // form, as C0 80 for 0. The last entry only pads the index for extra == 4, which is rejected
    // before the lookup.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000, 0};
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        char32_t c = b0;
        // The lead byte gives the length and the top bits, each later byte six more: E4 B8 AD
        // starts as 4, becomes 0x138, then 0x4E2D.
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            c = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            c = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            c = b0 & 0x07;
        } else if (b0 >= 0x80) {
            extra = 4;  // a stray continuation byte or an invalid lead byte
        }
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = extra < 4 && i + extra < s.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            c = (c << 6) | (b & 0x3F);
        }
        // Surrogates and values above 0x10FFFF are not characters, even when the bytes are well
        // formed.
        ok = ok && c >= kMinimum[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(ok ? c : kReplacement);
        i += ok ? extra + 1 : 1;
    }
    return out;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Scripts written without spaces: a line may break before or after any of their characters.
bool isCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not start a line, and openers that must not end one.
bool isCloser(char32_t c) {
    static constexpr std::u32string_view kClosers = U",.!?:;)]}%\u3001\u3002\u300D\u300F\u3011\u3009\u300B\u3015"
                                                    U"\uFF0C\uFF0E\uFF01\uFF1F\uFF1A\uFF1B\uFF09\uFF05\u2026\u00B7";
    return kClosers.find(c) != std::u32string_view::npos;
}

bool isOpener(char32_t c) {
    static constexpr std::u32string_view kOpeners = U"([{\u300C\u300E\u3010\u3008\u300A\u3014\uFF08";
    return kOpeners.find(c) != std::u32string_view::npos;
}

// Spaces stay with what precedes them, so a break comes only after the whole run: "ab  cd" splits
// into "ab  " and "cd". The space tests come first, so after a space even a closer may start a
// line.
bool breakAllowedBefore(char32_t previous, char32_t current) {
    if (isSpace(current)) return false;
    if (isSpace(previous)) return true;
    return (isCjk(previous) || isCjk(current)) && !isCloser(current) && !isOpener(previous);
}

std::u32string_view trimTrailingSpaces(std::u32string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Pieces of a paragraph that stay together on one line: a word with the spaces after it, or
// one CJK character.
std::vector<std::u32string_view> breakUnits(std::u32string_view paragraph) {
    std::vector<std::u32string_view> units;
    std::size_t start = 0;
    for (std::size_t i = 1; i < paragraph.size(); ++i) {
        if (breakAllowedBefore(paragraph[i - 1], paragraph[i])) {
            units.push_back(paragraph.substr(start, i - start));
            start = i;
        }
    }
    if (start < paragraph.size()) units.push_back(paragraph.substr(start));
    return units;
}

// Fills lines greedily and appends them to the caller's vector. It keeps references to the font
// and the vector, so both must outlive it; current_ is the line still being filled.
class Wrapper {
public:
    Wrapper(const Font& font, float size, float maxWidth, std::vector<std::u32string>& lines)
        : font_(font), size_(size), maxWidth_(maxWidth), lines_(lines) {}

    void wrap(std::u32string_view paragraph) {
        for (std::u32string_view unit : breakUnits(paragraph)) add(unit);
        // Pushed even when empty, so a blank paragraph keeps its line.
        lines_.push_back(current_);
        current_.clear();
    }

private:
    // Trailing spaces are left out, so a space after the last word never forces a wrap.
    bool fits(const std::u32string& text) const { return font_.measure(trimTrailingSpaces(text), size_) <= maxWidth_; }

    void add(std::u32string_view unit) {
        std::u32string candidate = current_ + std::u32string(unit);
        if (fits(candidate)) {
            current_ = std::move(candidate);
            return;
        }
        // The finished line goes out and the unit is tried alone on a fresh one. Either way
        // splitLongUnit() starts with current_ empty.
        if (!current_.empty()) {
            lines_.push_back(current_);
            current_.clear();
            if (fits(std::u32string(unit))) {
                current_ = unit;
                return;
            }
        }
        splitLongUnit(unit);
    }

    // A word wider than the whole line is cut between characters; each line keeps at least one.
    void splitLongUnit(std::u32string_view unit) {
        for (char32_t c : unit) {
            std::u32string candidate = current_ + c;
            // With characters 10 wide, no kerning and a width of 25, "abcde" gives "ab" and "cd",
            // while "e" stays in current_ for the next unit to join. A space is kept on the
            // current line even if that line holds one character that is itself too wide.
            if (!current_.empty() && !isSpace(c) && !fits(candidate)) {
                lines_.push_back(current_);
                current_.clear();
                candidate = std::u32string(1, c);
            }
            current_ = std::move(candidate);
        }
    }

    const Font& font_;
    float size_;
    float maxWidth_;
    std::vector<std::u32string>& lines_;
    std::u32string current_;
};

std::vector<std::u32string> breakLines(const std::u32string& text, const Font& font, float size, float maxWidth) {
    std::vector<std::u32string> lines;
    // Empty text has no lines at all, whereas "a\n" has two, the second empty.
    if (text.empty()) return lines;
    Wrapper wrapper(font, size, maxWidth, lines);
    std::u32string_view rest(text);
    while (true) {
        const std::size_t end = rest.find(U'\n');
        std::u32string_view paragraph = rest.substr(0, end);
        // Drops the carriage return of a CRLF line end, which would otherwise be laid out as a
        // glyph.
        if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.remove_suffix(1);
        if (maxWidth > 0) {
            wrapper.wrap(paragraph);
        } else {
            lines.emplace_back(paragraph);
        }
        if (end == std::u32string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

// Each pen position is the sum of earlier advances and kernings: with advances of 10 and a kerning
// of -1, the second glyph sits at 9. Trailing spaces keep their glyphs but not their width, so
// they don't shift aligned text.
LabelLine placeGlyphs(std::u32string_view text, const Font& font, float size) {
    LabelLine line;
    float x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) x += font.getKerning(text[i - 1], text[i], size);
        line.glyphs.push_back({text[i], x});
        x += font.getAdvance(text[i], size);
    }
    line.width = font.measure(trimTrailingSpaces(text), size);
    return line;
}

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlign hAlign, TextVAlign vAlign) {
    return createNode<Label>(text, fontFile, fontSize, dimensions, hAlign, vAlign);
}

bool Label::init(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                 TextHAlign hAlign, TextVAlign vAlign) {
    if (!Node::init()) return false;
    font_ = Director::getInstance()->getFontCache().getFont(fontFile);
    // Nothing later in init() or layout() tests font_, so a missing font has to stop here.
    if (!font_) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    text_ = text;
    fontFile_ = fontFile;
    fontSize_ = std::max(fontSize, 0.0f);
    dimensions_ = dimensions;
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    layout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setDimensions(const Size& dimensions) {
    dimensions_ = dimensions;
    layout();
}

void Label::setAlignment(TextHAlign hAlign, TextVAlign vAlign) {
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    layout();
}

void Label::layout() {
    textDirty_ = true;
    lines_.clear();
    metrics_ = font_->getMetrics(fontSize_);
    // A negative width counts as zero and turns wrapping off.
    const float maxWidth = std::max(dimensions_.width, 0.0f);
    float widest = 0;
    for (const std::u32string& text : breakLines(decodeUtf8(text_), *font_, fontSize_, maxWidth)) {
        lines_.push_back(placeGlyphs(text, *font_, fontSize_));
        widest = std::max(widest, lines_.back().width);
    }
    const float textHeight = static_cast<float>(lines_.size()) * metrics_.lineHeight;
    const Size size(dimensions_.width > 0 ? dimensions_.width : widest,
                    dimensions_.height > 0 ? dimensions_.height : textHeight);
    setContentSize(size);

    // Upper edge of the text block, y up. For a height of 100 and 40 of text it is 100 for Top, 70
    // for Center and 40 for Bottom. Text taller than the box sticks out, and rasterise() cuts it
    // off.
    float top = size.height;
    if (vAlign_ == TextVAlign::Center) top = (size.height + textHeight) / 2;
    if (vAlign_ == TextVAlign::Bottom) top = textHeight;
    // Any line gap beyond ascent plus descent is shared above and below the glyphs.
    const float gap = metrics_.lineHeight - (metrics_.ascender - metrics_.descender);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        LabelLine& line = lines_[i];
        // The descender is negative below the baseline. With line height 24, ascender 16 and
        // descender -4 the gap is 4, so from a top of 100 the baselines are 82, 58 and so on.
        line.baseline = top - static_cast<float>(i) * metrics_.lineHeight - gap / 2 - metrics_.ascender;
        if (hAlign_ == TextHAlign::Center) line.x = (size.width - line.width) / 2;
        if (hAlign_ == TextHAlign::Right) line.x = size.width - line.width;
    }
}

// Paints all lines into one transparent bitmap of the content size times `scale`, rounded up and
// at least one pixel each way, as a zero content size is possible.
void Label::rasterise(float scale) {
    const Size& size = getContentSize();
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const std::uint32_t r = textColor_.r, g = textColor_.g, b = textColor_.b, a = textColor_.a;
    GlyphBitmap glyph;
    for (const LabelLine& line : lines_) {
        // Bitmap rows run downwards while layout has y up, so the baseline is flipped: height 100,
        // baseline 82 and scale 2 give row 36.
        const float baseline = (size.height - line.baseline) * scale;
        for (const LabelGlyph& g0 : line.glyphs) {
            // A glyph that can't be rendered leaves its gap, since positions were fixed by
            // layout().
            if (!font_->renderGlyph(g0.codepoint, fontSize_ * scale, glyph)) continue;
            const int left = static_cast<int>(std::lround((line.x + g0.x) * scale)) + glyph.left;
            const int top = static_cast<int>(std::lround(baseline)) - glyph.top;
            for (int y = 0; y < glyph.height; ++y) {
                const int py = top + y;
                // Overhanging glyph parts and overflowing lines can fall outside the bitmap; this
                // test and the one on px keep the writes inside it.
                if (py < 0 || py >= h) continue;
                for (int x = 0; x < glyph.width; ++x) {
                    const int px = left + x;
                    if (px < 0 || px >= w) continue;
                    const std::uint32_t coverage = glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)];
                    if (coverage == 0) continue;
                    std::uint32_t& out = pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)];
                    // Glyphs may overlap a little; keep the stronger coverage.
                    const std::uint32_t alpha = coverage * a / 255;
                    if (alpha <= (out >> 24)) continue;
                    // Colour is stored multiplied by alpha: opaque white at coverage 128 becomes
                    // 0x80808080.
                    out = (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
                }
            }
        }
    }
    textTexture_ = Texture2D::createWithPixels(pixels.data(), w, h);
    textScale_ = scale;
    textDirty_ = false;
}

void Label::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!font_ || lines_.empty() || textColor_.a == 0) return;
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    const AffineTransform toDevice = renderer.designToDevice().after(transform);
    const Rect onTarget = toDevice.apply(Rect(0, 0, size.width, size.height));
    const Size target = renderer.targetSize();
    // Off the target, the label is neither rasterised nor drawn.
    if (!onTarget.intersectsRect(Rect(0, 0, target.width, target.height))) return;
    // Quantised so that a label scaled by an action is not rasterised again every frame.
    const float exact = std::sqrt(std::fabs(toDevice.a * toDevice.d - toDevice.b * toDevice.c));
    // The scale is the square root of the transform's area factor, rounded to eighths: 1.3 becomes
    // 1.25. Eighths are exact in a float, so the comparison with textScale_ below is reliable.
    const float scale = std::clamp(std::round(exact * 8.0f) / 8.0f, 0.125f, 8.0f);
    if (textDirty_ || !textTexture_ || scale != textScale_) rasterise(scale);
    if (!textTexture_) return;
    TextureQuad quad;
    quad.texture = textTexture_.get();
    quad.rect = Rect(0, 0, static_cast<float>(textTexture_->getPixelWidth()), static_cast<float>(textTexture_->getPixelHeight()));
    quad.transform = transform;
    // Taken from the texture, not the content size, because rounding up made it slightly larger:
    // 10.1 units at scale 2 give 21 pixels, drawn 10.5 wide. Using 10.1 would squeeze the glyphs.
    quad.size = Size(static_cast<float>(textTexture_->getPixelWidth()) / scale,
                     static_cast<float>(textTexture_->getPixelHeight()) / scale);
    // The text colour is already in the pixels; node colour and opacity are applied here, so a
    // fade needs no new texture.
    quad.color = getColor();
    quad.opacity = getDisplayedOpacity();
    renderer.drawTexture(quad);
}

}  // namespace engine
