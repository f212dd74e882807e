#pragma once

#include <string>

#include "engine/base/Geometry.h"

namespace engine {

/// How the design area is fitted to the frame.
enum class ResolutionPolicy {
    /// Scaled uniformly to the frame's width, so nothing is letter-boxed. A frame wider than the
    /// design area crops its top and bottom evenly; a narrower one shows the design area at its
    /// bottom and more height above it (visible origin y 0, visible height over the design's).
    NoBorder,
    /// Scaled uniformly until it fits inside the frame; the rest stays empty.
    ShowAll,
};

/// The drawing surface: frame size in pixels and the mapping of the design area onto it.
class View {
public:
    View(std::string title, Size frameSize);

    [[nodiscard]] const std::string& getTitle() const { return title_; }
    /// Pixels; follows the window.
    void setFrameSize(Size frameSize);
    [[nodiscard]] const Size& getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    [[nodiscard]] const Size& getDesignResolutionSize() const { return designSize_; }
    /// Pixels per design unit.
    [[nodiscard]] float getScale() const { return scale_; }
    /// The part of the design area that the frame shows, in design units.
    [[nodiscard]] Size getVisibleSize() const;
    [[nodiscard]] Vec2 getVisibleOrigin() const;
    /// Frame pixel (origin top left, y down) to design coordinates (y up).
    [[nodiscard]] Vec2 frameToDesign(Vec2 pixel) const;
    [[nodiscard]] Vec2 designToFrame(Vec2 design) const;
    /// Design coordinates to frame pixels, y down: the transform the renderer draws through.
    [[nodiscard]] AffineTransform designToFrameTransform() const;

private:
    void update();

    std::string title_;
    Size frameSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::NoBorder;
    float scale_ = 1;
    Vec2 offset_;  // pixel position of the design origin's lower-left corner, y up
};

}  // namespace engine
