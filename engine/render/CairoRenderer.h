#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DamageRegion.h"
#include "engine/render/SteadySizes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

class BandWorkers;
class Node;
class ProgramState;

/// Software renderer on cairo. Draws a scene through the view into a frame buffer of the frame
/// size, or into a render texture's surface. Nodes draw themselves through the primitives
/// below while the scene is visited. A frame is first recorded as a list of commands on the
/// main thread and compared with the previous frame's list: only the pixels under commands
/// that changed, appeared or went are drawn again, into the kept frame buffer, in horizontal
/// bands of about equal work, by worker threads when the work is worth waking them. A scrolled
/// view's content is kept in a layer of its own, so that a scroll draws only what came into
/// view. Other targets are drawn at once.
class CairoRenderer : public Renderer {
public:
    /// `threads` bands per frame; 0 picks from the processor count (at most 4), or from
    /// WHIRLIGO_RENDER_THREADS when set.
    explicit CairoRenderer(int threads = 0);
    ~CairoRenderer() override;
    CairoRenderer(const CairoRenderer&) = delete;
    CairoRenderer& operator=(const CairoRenderer&) = delete;

    /// Clears the frame buffer to black and draws `root` through the director's view.
    void render(Node& root) override;
    /// The last frame: ARGB32, premultiplied, frame size; null before the first render.
    [[nodiscard]] cairo_surface_t* getFrameSurface() const { return frame_; }
    /// The frame pixel at (x, y), row 0 at the top: premultiplied ARGB in one 32-bit word.
    [[nodiscard]] std::uint32_t framePixel(int x, int y) const override;
    /// Writes the last frame as a PNG file.
    bool saveFrame(const std::string& path) const override;
    /// The frame-buffer rectangles the last render changed; empty when the frame did not change.
    [[nodiscard]] const std::vector<PixelRect>& lastDamage() const { return lastDamage_; }
    /// Pixels of a scrolled view's content the last render drew again, and those it moved.
    [[nodiscard]] long long lastContentDrawn() const { return lastContentDrawn_; }
    [[nodiscard]] long long lastContentMoved() const { return lastContentMoved_; }
    /// Frame pixels the last render copied straight from that content, which is opaque there.
    [[nodiscard]] long long lastContentCopied() const;
    /// The next render draws the whole frame.
    void invalidate() { wholeFrame_ = true; }

    /// Further drawing goes to `surface`, through `designToDevice`, until popTarget.
    void pushTarget(cairo_surface_t* surface, const AffineTransform& designToDevice);
    void popTarget() override;
    void pushTarget(Texture2D& texture, const AffineTransform& designToDevice) override;
    /// The texture's own picture is the one drawn into: nothing else to clear or read.
    void clearTarget(Texture2D&, Color4B) override {}
    bool readTargetPixels(Texture2D&, std::vector<std::uint32_t>&) override { return false; }
    [[nodiscard]] bool hasFrame() const override { return frame_ != nullptr; }
    [[nodiscard]] bool drawsReducedPictures() const override { return true; }

    void drawTexture(const TextureQuad& quad) override;
    /// Fills a rectangle of node space.
    void fillRect(const AffineTransform& transform, const Rect& rect, Color4B color) override;
    /// Drawing is limited to a rectangle of node space until popClip.
    void pushClipRect(const AffineTransform& transform, const Rect& rect) override;
    /// Drawing is limited to a polygon of node space until popClip.
    void pushClipPolygon(const AffineTransform& transform, const std::vector<Vec2>& corners) override;
    void popClip() override;
    /// Draws everything until endMaskedGroup into a group that is then painted only where
    /// `mask` (target size, alpha channel used) is opaque.
    void beginMaskedGroup();
    void endMaskedGroup(cairo_surface_t* mask);
    /// A mask of the current target's size: 255 where `stencil` draws with alpha above
    /// `alphaThreshold` (0–1; 1 or more counts any coverage), 0 elsewhere; the other way round
    /// when inverted. The caller destroys it.
    [[nodiscard]] cairo_surface_t* renderStencilMask(Node& stencil, const AffineTransform& parentTransform,
                                                     float alphaThreshold, bool inverted);
    /// A masked group through the stencil's mask.
    void pushStencil(Node& stencil, const AffineTransform& parentTransform, float alphaThreshold,
                     bool inverted) override;
    void popStencil() override;

    /// Design coordinates to device pixels of the current target.
    [[nodiscard]] const AffineTransform& designToDevice() const override { return targets_.back().toDevice; }
    /// Size of the current target in pixels.
    [[nodiscard]] Size targetSize() const override;

    /// Drops cached copies of textures that nothing else holds any more, and the pixels of
    /// pictures shown only through small copies.
    void trimCaches();

private:
    struct Command {
        enum class Kind { Paint, Fill, ClipRect, ClipPolygon, PopClip, BeginGroup, EndGroup };
        Kind kind = Kind::Paint;
        /// Referenced: the picture (Paint) or the mask (EndGroup).
        cairo_surface_t* surface = nullptr;
        cairo_matrix_t ctm{};
        cairo_matrix_t pattern{};
        cairo_filter_t filter = CAIRO_FILTER_FAST;
        /// In user space; a Paint without `clipped` is bounded by its picture.
        Rect rect;
        bool clipped = false;
        double alpha = 1;
        bool additive = false;
        Color4B color;
        std::vector<Vec2> polygon;
        /// Device pixels the command can touch.
        float left = -1e9f;
        float top = -1e9f;
        float right = 1e9f;
        float bottom = 1e9f;
        /// The picture's version, so that a picture drawn into counts as changed.
        unsigned version = 0;
        /// Everything that decides the command's pixels, its clips and groups included.
        std::uint64_t signature = 0;

        [[nodiscard]] bool draws() const { return kind == Kind::Paint || kind == Kind::Fill || kind == Kind::EndGroup; }
    };
    struct Target {
        cairo_surface_t* surface = nullptr;
        cairo_t* cr = nullptr;
        AffineTransform toDevice;
        /// Set while a stencil is drawn: its commands are collected here instead.
        std::vector<Command>* capture = nullptr;
    };
    /// The clips and groups open while a frame is recorded.
    struct Scope {
        std::uint64_t signature = 0;
        PixelRect box;
    };
    /// The last mask a clipping node's stencil made, kept while the stencil draws the same.
    struct StencilMask {
        std::vector<Command> commands;
        std::uint64_t signature = 0;
        cairo_surface_t* mask = nullptr;
        unsigned lastUsed = 0;
    };
    struct Band {
        int top = 0;
        int bottom = 0;
    };
    // A prepared copy of a texture: tinted, whitened, reduced, resampled to the size it is
    // drawn at, or stored without alpha when opaque, so that steady drawings are plain blits.
    struct VariantKey {
        const Texture2D* texture = nullptr;
        unsigned version = 0;
        std::uint32_t tint = 0xffffffu;
        int whiteStep = 0;
        int halvings = 0;  // with a width, those of the reduction it is resampled from
        int width = 0;  // resampled size; 0 keeps the picture's
        int height = 0;
        bool opaque = false;
        auto operator<=>(const VariantKey&) const = default;
    };
    struct Variant {
        RefPtr<Texture2D> source;
        cairo_surface_t* surface = nullptr;
        unsigned lastUsed = 0;
    };

    cairo_surface_t* variantFor(Texture2D* texture, const VariantKey& key);
    cairo_surface_t* makeVariant(Texture2D* texture, const VariantKey& key);
    void releaseShownSmall();
    /// Tints and whitens `surface` as `key` asks; returns it.
    static cairo_surface_t* recolour(cairo_surface_t* surface, const VariantKey& key);
    void blit(cairo_surface_t* surface, double x, double y, const Rect& source, const TextureQuad& quad);
    void ensureFrame(int width, int height);

    /// Draws at once, or records while the frame itself is the target.
    void submit(Command command);
    void record(Command command);
    void execute(cairo_t* cr, const Command& command) const;
    /// Content under an upright clip whose commands all moved by the same whole pixels since the
    /// last frame (or none), but for those that came into view, left it or changed: commands
    /// [begin, end) now, [prevBegin, prevEnd) then.
    struct Scroll {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t prevBegin = 0;
        std::size_t prevEnd = 0;
        int dx = 0;
        int dy = 0;
        PixelRect clip;
        /// The frame pixels wholly inside the clip.
        PixelRect inner;
        /// Frame pixels of the content drawn otherwise than moved.
        std::vector<PixelRect> changed;
    };
    /// A scrolled view's content drawn alone over transparency, into a picture of the view's
    /// size that wraps around at its edges: a scroll moves its origin and draws only what came
    /// into view, and the frame paints it over what lies under the view. Where it is opaque
    /// the frame copies it instead, and what lies under is not drawn there at all.
    struct ScrollLayer {
        struct Run {
            int x0 = 0;
            int x1 = 0;
        };
        cairo_surface_t* surface = nullptr;
        PixelRect view;
        /// The layer pixel under the view's top-left corner.
        int originX = 0;
        int originY = 0;
        /// The frame whose content it holds.
        unsigned frame = 0;
        /// Per layer row, its longest run of opaque pixels.
        std::vector<Run> opaque;
    };
    [[nodiscard]] std::optional<Scroll> findScroll() const;
    /// Sets the scroll's shift if its content moved as a whole; false otherwise.
    [[nodiscard]] bool findShift(Scroll& scroll) const;
    [[nodiscard]] bool alignedAfterShift(Scroll& scroll) const;
    /// Whether `now` draws what `before` drew, moved by (dx, dy) device pixels.
    [[nodiscard]] static bool movedBy(const Command& before, const Command& now, double dx, double dy);
    void updateLayer(const Scroll& scroll);
    /// Draws the content over `rect` of the view (pixels from its top-left) into the layer.
    void drawIntoLayer(const Scroll& scroll, const PixelRect& rect);
    void paintLayer(cairo_t* cr) const;
    void findOpaqueRuns(int firstRow, int endRow);
    /// Frame rectangles where the layer, as the view shows it now, is opaque.
    [[nodiscard]] std::vector<PixelRect> opaqueRects(const Scroll& scroll) const;
    /// Copies the layer as the view shows it into `rect` of a band's surface.
    void copyLayer(cairo_surface_t* band, int firstRow, const PixelRect& rect) const;
    /// Draws commands [begin, end) within `rects` (in frame pixels), which the context clips to.
    void playRange(cairo_t* cr, cairo_surface_t* surface, int firstRow, const std::vector<PixelRect>& rects,
                   std::size_t begin, std::size_t end) const;
    /// With a scroll, its content counts as unchanged.
    [[nodiscard]] DamageRegion findDamage(const Scroll* scroll) const;
    /// With a scroll, its content counts as painted from the layer.
    [[nodiscard]] std::vector<Band> planBands(const DamageRegion& damage, const Scroll* scroll) const;
    /// With a scroll, its content is painted from the layer.
    void playBack(const Band& band, const DamageRegion& damage, const Scroll* scroll) const;
    /// A whole picture filtered, or copied on whole pixels faded or added: drawn by AffineBlit
    /// outside clips and groups.
    [[nodiscard]] static bool drawnByBlit(const Command& command);
    void setBounds(Command& command, const Rect& userRect) const;
    void dropStaleStencils();
    [[nodiscard]] bool recording() const { return targets_.size() == 1 && targets_.back().surface == frame_; }
    [[nodiscard]] cairo_t* context() const { return targets_.back().cr; }

    cairo_surface_t* frame_ = nullptr;
    /// An opaque whole-pixel picture over the whole frame, outside any clip or group.
    [[nodiscard]] bool coversFrame(const Command& command) const;
    static void release(std::vector<Command>& commands);

    std::vector<Command> commands_;
    /// The last frame's commands; they keep their pictures alive, so that a new picture can
    /// never take the address of one they name.
    std::vector<Command> previous_;
    std::vector<Scope> scopes_;
    bool wholeFrame_ = true;
    std::vector<PixelRect> lastDamage_;
    long long lastContentDrawn_ = 0;
    long long lastContentMoved_ = 0;
    ScrollLayer layer_;
    /// This frame's opaque rectangles of the layer.
    std::vector<PixelRect> layerOpaque_;
    std::map<const Node*, StencilMask> stencils_;
    /// Clips and groups recorded and not yet closed.
    int openScopes_ = 0;
    std::unique_ptr<BandWorkers> workers_;
    std::vector<Target> targets_;
    std::map<VariantKey, Variant> variants_;
    SteadySizes steadySizes_;
    unsigned frameCount_ = 0;
    /// The masks of the stencils pushed and not yet popped.
    std::vector<cairo_surface_t*> stencilMasks_;
};

}  // namespace engine
