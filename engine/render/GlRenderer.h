#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/DamageRegion.h"
#include "engine/render/SteadySizes.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlDrawList.h"
#include "engine/render/Renderer.h"

namespace engine {

class GlFramebuffer;
class GlProgram;
class GlTextureCache;

/// The renderer on OpenGL ES 2 (nothing newer, so that the same code runs on a phone). Draws
/// the same frames as CairoRenderer, the reference: pictures are textures uploaded once,
/// tints, opacity and the fade-to-white program are shaders, clipping nodes and polygons clip
/// through the stencil buffer, rectangles through the scissor, and textures drawn into are
/// framebuffer objects. Each target's drawing is recorded while the scene is visited and
/// played when it ends; what an opaque picture over the whole target hides is never drawn.
/// A frame of the renderer's own is drawn again only where it changed; a window's, whose
/// back buffer holds nothing known after a swap, whole, and not at all when nothing changed.
class GlRenderer : public Renderer {
public:
    /// Draws with `context`; null, with `why` set, when its GL lacks what is needed.
    static std::unique_ptr<GlRenderer> create(std::unique_ptr<GlContext> context, std::string& why);
    /// Without a window, on EGL's surfaceless platform; null, with `why` set, when there is no
    /// GL context to be had.
    static std::unique_ptr<GlRenderer> createHeadless(std::string& why);
    ~GlRenderer() override;

    void render(Node& root) override;
    [[nodiscard]] bool hasFrame() const override { return frameCount_ > 0; }
    /// Read back from the GPU once per frame, when first asked. In a window: of the window's
    /// box, which has the frame's size unless the window was resized.
    [[nodiscard]] std::uint32_t framePixel(int x, int y) const override;
    bool saveFrame(const std::string& path) const override;

    void pushTarget(Texture2D& texture, const AffineTransform& designToDevice) override;
    void popTarget() override;
    void clearTarget(Texture2D& texture, Color4B color) override;
    bool readTargetPixels(Texture2D& texture, std::vector<std::uint32_t>& pixels) override;

    void drawTexture(const TextureQuad& quad) override;
    void fillRect(const AffineTransform& transform, const Rect& rect, Color4B color) override;
    void pushClipRect(const AffineTransform& transform, const Rect& rect) override;
    void pushClipPolygon(const AffineTransform& transform, const std::vector<Vec2>& corners) override;
    void popClip() override;
    void pushStencil(Node& stencil, const AffineTransform& parentTransform, float alphaThreshold,
                     bool inverted) override;
    void popStencil() override;

    [[nodiscard]] const AffineTransform& designToDevice() const override { return targets_.back().toDevice; }
    [[nodiscard]] Size targetSize() const override;

    /// Waits until the GPU has drawn everything played so far (a window's swap waits itself).
    void finish();
    /// False when the last render found the frame as it was and drew nothing: a window then
    /// keeps showing the frame it has, and needs no swap.
    [[nodiscard]] bool drewLastFrame() const { return drewLastFrame_; }
    /// The next frame is drawn whole, as a window needs after it was uncovered or resized, or
    /// before its frame is read.
    void invalidate() { invalidated_ = true; }
    /// True when no GPU draws: the GL is a software rasteriser (Mesa's llvmpipe or softpipe).
    [[nodiscard]] bool isSoftware() const;

private:
    struct Clip {
        enum class Kind { Scissor, Stencil, Ignored };
        Kind kind = Kind::Scissor;
        std::optional<PixelRect> scissorBefore;
    };
    struct Target {
        /// Null for the frame.
        Texture2D* texture = nullptr;
        GlPlayTarget play;
        AffineTransform toDevice;
        GlDrawList list;
        std::optional<PixelRect> scissor;
        std::vector<Clip> clips;
        /// One stencil bit per level, set where the level lets drawing through unless inverted.
        std::vector<bool> invertedLevels;
    };

    explicit GlRenderer(std::unique_ptr<GlContext> context);
    bool setUp(std::string& why);
    [[nodiscard]] GlPrograms programs() const;
    [[nodiscard]] GlPlayTarget frameTarget(int width, int height);
    void play(Target& target);
    [[nodiscard]] Target* targetOf(const Texture2D& texture);

    /// Records a quad of device corners, dropping what it hides when it covers the target.
    void emit(const GlDrawState& state, const std::array<GlVertex, 4>& corners, bool opaque);
    /// Sets the clip's stencil bit where `draw` draws, then draws through every level.
    template <typename Draw>
    void pushStencilLevel(bool inverted, float alphaLimit, Draw draw);
    void testStencilLevels();
    void readFrame() const;

    // Declared first, so that it is destroyed last: the GL objects below go while it lives.
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<GlProgram> plain_;
    std::unique_ptr<GlProgram> white_;
    std::unique_ptr<GlProgram> stencil_;
    std::unique_ptr<GlTextureCache> textures_;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    /// Without a window, frames are drawn into this texture.
    GLuint frameTexture_ = 0;
    std::unique_ptr<GlFramebuffer> frameBuffer_;

    std::vector<Target> targets_;
    /// While a stencil draws: the alpha (0–255) its pixels must exceed; negative otherwise.
    float stencilLimit_ = -1;
    bool warnedDeepClips_ = false;
    unsigned frameCount_ = 0;
    SteadySizes steadySizes_;

    mutable std::vector<std::uint32_t> framePixels_;
    mutable int readWidth_ = 0;
    mutable int readHeight_ = 0;
    mutable bool frameRead_ = false;
    GlPlayTarget lastFrame_;
    /// What the last frame drew, to tell what changed since.
    GlDrawList lastDrawing_;
    bool drewLastFrame_ = false;
    bool invalidated_ = false;
};

}  // namespace engine
