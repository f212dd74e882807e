#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/DamageRegion.h"

namespace engine {

class GlProgram;

/// One corner of a quad.
struct GlVertex {
    /// Device pixels of the target, y down.
    float x = 0;
    float y = 0;
    /// Texture coordinates, 0–1, row 0 of the picture at v 0.
    float u = 0;
    float v = 0;
    /// The tint (red, green, blue) and the opacity.
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
};

/// How a run of quads is drawn.
struct GlDrawState {
    enum class Program : std::uint8_t { Plain, White, Stencil };
    enum class Blend : std::uint8_t { None, Over, Add };
    GLuint texture = 0;
    Program program = Program::Plain;
    Blend blend = Blend::Over;
    /// "percent" of the fade-to-white program; the alpha (0–255) a stencil fragment must exceed.
    float value = 0;
    /// The fade-to-white program's texture size in texels, its border included.
    float textureWidth = 0;
    float textureHeight = 0;
    /// Texel centres fall on pixel centres: no filtering needed, and none is cheaper.
    bool nearest = false;
    /// The picture's version: a picture changed in place draws otherwise.
    unsigned version = 0;
    bool operator==(const GlDrawState&) const = default;
};

/// The programs a list is played with.
struct GlPrograms {
    const GlProgram& plain;
    const GlProgram& white;
    const GlProgram& stencil;
};

/// Where a list is played: a framebuffer and the part of it the target's device pixels cover.
struct GlPlayTarget {
    GLuint framebuffer = 0;
    /// The viewport, framebuffer pixels from the bottom left.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    /// The target's size in device pixels, which the viewport is stretched over.
    int deviceWidth = 0;
    int deviceHeight = 0;
    /// A window: device row 0 at the framebuffer's top rather than at its row 0, and the
    /// framebuffer around the viewport cleared to black.
    bool window = false;
};

/// The drawing of one target, recorded while a scene is visited and played at its end with
/// one upload of the vertices and as few draw calls as the state changes allow. Quads are
/// two triangles, corners 0-1-2 and 2-1-3.
class GlDrawList {
public:
    /// Fills the whole target (its viewport), outside any scissor, and empties its stencil buffer.
    void clear(Color4B premultiplied);
    void quad(const GlDrawState& state, const std::array<GlVertex, 4>& corners);
    /// Limits drawing to a box of device pixels; none lifts the limit.
    void scissor(const std::optional<PixelRect>& box);
    /// Empties the stencil bit; the next quads set it where they draw, and draw no colour.
    void writeStencil(unsigned bit);
    /// Draws colour where the stencil bits under `mask` equal `ref`; a mask of 0 tests nothing.
    void testStencil(unsigned ref, unsigned mask);
    /// Forgets everything recorded: what comes next hides it.
    void drop();

    /// Where this list, on a `width` × `height` target, draws otherwise than `before` did:
    /// around the quads that either draws and the other does not, or all of it when a stencil
    /// is drawn otherwise. Empty when they draw alike.
    [[nodiscard]] DamageRegion changedSince(const GlDrawList& before, int width, int height) const;
    /// Plays the list into `target`, only within the rectangles `only` (device pixels) unless
    /// there are none. `vertexBuffer` is filled here; `indexBuffer` holds the indices of
    /// kMaxQuads quads.
    void play(const GlPrograms& programs, const GlPlayTarget& target, GLuint vertexBuffer, GLuint indexBuffer,
              const std::vector<PixelRect>& only = {});

    /// Quads one draw call can take with 16-bit indices.
    static constexpr int kMaxQuads = 16384;

private:
    struct Op {
        enum class Kind { Clear, Draw, Scissor, WriteStencil, TestStencil };
        Kind kind = Kind::Draw;
        GlDrawState state;
        int firstQuad = 0;
        int quads = 0;
        std::optional<PixelRect> box;
        Color4B color;
        unsigned ref = 0;
        unsigned mask = 0;
    };

    /// Under what clips and after what clear a quad is drawn.
    struct Context {
        Color4B clear;
        std::optional<PixelRect> box;
        unsigned writing = 0;
        unsigned ref = 0;
        unsigned mask = 0;
        bool operator==(const Context&) const = default;
    };
    struct Drawn {
        const GlDrawState* state;
        Context context;
        const GlVertex* corners;
        [[nodiscard]] std::uint64_t hash() const;
        bool operator==(const Drawn& other) const;
    };
    /// Every quad, in order, with how it is drawn.
    [[nodiscard]] std::vector<Drawn> drawn() const;
    /// The ops, drawing only within `only` when given.
    void run(const GlPrograms& programs, const GlPlayTarget& target, const std::optional<PixelRect>& only) const;

    std::vector<Op> ops_;
    std::vector<GlVertex> vertices_;
};

}  // namespace engine
