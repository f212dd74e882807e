#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Font.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// Where lines sit across the label's width.
enum class TextHAlign { Left, Center, Right };
/// Where the block of lines sits in the label's height.
enum class TextVAlign { Top, Center, Bottom };

/// One glyph of a laid-out line.
struct LabelGlyph {
    char32_t codepoint = 0;
    /// Pen position from the line's left edge, design units.
    float x = 0;
};

/// One laid-out line, in the label's own space (origin at the lower-left corner, y up).
struct LabelLine {
    std::vector<LabelGlyph> glyphs;
    /// Advance width of the line without trailing spaces, design units.
    float width = 0;
    /// The line's left edge after alignment.
    float x = 0;
    /// The line's baseline.
    float baseline = 0;
};

/// A TrueType/OpenType text node. Text is UTF-8; lines break at '\n' and, when a width is
/// given, wrap between words (and between any two CJK characters). Without dimensions the
/// content size is the widest line by the number of lines times the line height; a dimension
/// that is given (non-zero) replaces the measured one. Anchor at the centre; opacity cascades.
class Label : public Node {
public:
    /// `fontFile` is found through FileUtils; `fontSize` in design units (pixels at scale 1).
    /// Null with a log line when the font cannot be loaded.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(0, 0), TextHAlign hAlign = TextHAlign::Left,
                                TextVAlign vAlign = TextVAlign::Top);

    using Node::init;
    bool init(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
              TextHAlign hAlign, TextVAlign vAlign);

    void setString(const std::string& text);
    [[nodiscard]] const std::string& getString() const { return text_; }
    /// The font file name as the game passed it.
    [[nodiscard]] const std::string& getFontFile() const { return fontFile_; }
    [[nodiscard]] float getFontSize() const { return fontSize_; }
    [[nodiscard]] Font* getFont() const { return font_.get(); }
    /// Default white, opaque; multiplied with the node's colour and displayed opacity.
    void setTextColor(const Color4B& color) {
        textColor_ = color;
        textDirty_ = true;
    }
    [[nodiscard]] const Color4B& getTextColor() const { return textColor_; }
    /// Zero width: no wrapping; zero height: measured height.
    void setDimensions(const Size& dimensions);
    [[nodiscard]] const Size& getDimensions() const { return dimensions_; }
    void setAlignment(TextHAlign hAlign, TextVAlign vAlign);
    [[nodiscard]] TextHAlign getHorizontalAlignment() const { return hAlign_; }
    [[nodiscard]] TextVAlign getVerticalAlignment() const { return vAlign_; }

    /// The laid-out lines, top line first.
    [[nodiscard]] const std::vector<LabelLine>& getLines() const { return lines_; }
    /// Baseline to baseline, design units.
    [[nodiscard]] float getLineHeight() const { return metrics_.lineHeight; }
    [[nodiscard]] const FontMetrics& getFontMetrics() const { return metrics_; }

    Label() = default;

    /// Draws the text, rasterised at the scale it appears on the target and kept until the
    /// text, its colour or that scale changes.
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    void layout();
    void rasterise(float scale);

    std::string text_;
    std::string fontFile_;
    float fontSize_ = 0;
    Size dimensions_;
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    Color4B textColor_{255, 255, 255, 255};
    RefPtr<Font> font_;
    FontMetrics metrics_;
    std::vector<LabelLine> lines_;
    RefPtr<Texture2D> textTexture_;
    float textScale_ = 0;
    bool textDirty_ = true;
};

}  // namespace engine
