#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/ProgramState.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// A node that shows a rectangle of a texture. Its anchor is its centre and its content size
/// the rectangle's size. Texture rectangles are in pixels with the origin at the top-left of the
/// picture as stored (y grows downwards), unlike scene rectangles. Tint (setColor) and opacity
/// apply to the picture; opacity cascades to children.
class Sprite : public Node {
public:
    /// An empty sprite: no texture, zero size.
    static Sprite* create();
    /// The whole picture of a file (through the texture cache); null when it cannot be loaded.
    static Sprite* create(const std::string& filename);
    /// The whole texture; null for a null texture.
    static Sprite* createWithTexture(Texture2D* texture);
    /// A rectangle of the texture (pixels, y from the top).
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// A frame of the sprite-frame cache; null with a log line when no frame has that name.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    /// Construction steps used by the factories; a subclass that declares its own init brings
    /// these back with `using Sprite::init`.
    bool init() override;
    bool init(const std::string& filename);
    bool init(Texture2D* texture);
    bool init(Texture2D* texture, const Rect& rect);
    bool init(SpriteFrame* frame);

    /// Shows the whole picture of a file; keeps the current picture (the cache logs) when the
    /// file cannot be loaded.
    void setTexture(const std::string& filename);
    /// Shows the whole texture; null leaves the sprite empty.
    void setTexture(Texture2D* texture);
    [[nodiscard]] Texture2D* getTexture() const { return texture_.get(); }
    /// Pixels, y from the top of the picture; parts outside the texture draw nothing. Sets the
    /// content size to the rectangle's size.
    void setTextureRect(const Rect& rect);
    [[nodiscard]] const Rect& getTextureRect() const { return rect_; }
    /// Shows the frame's texture rectangle; null is ignored.
    void setSpriteFrame(SpriteFrame* frame);
    /// Shows a frame of the sprite-frame cache; logs and keeps the picture when none has the name.
    void setSpriteFrame(const std::string& frameName);
    /// The picture shown now as a new frame; null for an empty sprite.
    [[nodiscard]] SpriteFrame* getSpriteFrame() const;
    /// The picture's file name as the game passed it; empty when it came from a texture.
    [[nodiscard]] const std::string& getFileName() const { return fileName_; }
    /// What the sprite shows, named: its file name, or else the name of the texture its rectangle
    /// is cut from (see Texture2D::getName); empty for an empty sprite or an unnamed texture.
    [[nodiscard]] const std::string& getPictureName() const;
    /// The sprite-frame cache's name of the frame shown, when it came from there by name.
    [[nodiscard]] const std::string& getFrameName() const { return frameName_; }

    /// Mirrors the picture left-right / top-bottom around its centre.
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    [[nodiscard]] bool isFlippedX() const { return flippedX_; }
    [[nodiscard]] bool isFlippedY() const { return flippedY_; }

    /// The drawing program's per-node state (fade to white reads "percent"); null for the plain one.
    void setProgramState(ProgramState* state) { programState_ = state; }
    [[nodiscard]] ProgramState* getProgramState() const { return programState_.get(); }

    /// Skips a picture that lies wholly outside the drawing target.
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    Sprite() = default;
    ~Sprite() override;

protected:
    /// Hands the picture to the renderer, wherever it lies.
    void submit(Renderer& renderer, const AffineTransform& transform);

private:
    void show(Texture2D* texture, const Rect& rect, const std::string& fileName);

    RefPtr<Texture2D> texture_;
    Rect rect_;
    std::string fileName_;
    std::string frameName_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    RefPtr<ProgramState> programState_;
};

}  // namespace engine
