/*
 * Records drawing commands as ops over one shared vertex array, then replays them with OpenGL ES 2
 * or compares them with another list. quad() joins neighbouring quads of equal state into runs, so
 * the order of calls decides both the picture and the number of draw calls. play() uploads the
 * vertices, sets what the whole list shares and calls run(), once for each rectangle when it is
 * limited to some. changedSince() has drawn() expand both lists into single quads with the clear,
 * scissor and stencil state they are drawn under, and leaves the pairing to
 * DamageRegion::between().
 */
#include "engine/render/GlDrawList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/render/GlProgram.h"
#include "engine/render/SignatureMix.h"

namespace engine {

void GlDrawList::clear(Color4B premultiplied) {
    Op op;
    op.kind = Op::Kind::Clear;
    op.color = premultiplied;
    ops_.push_back(op);
}

void GlDrawList::quad(const GlDrawState& state, const std::array<GlVertex, 4>& corners) {
    // Counted before the insertion: with 12 vertices stored, the new quad is number 3.
    const int index = static_cast<int>(vertices_.size() / 4);
    vertices_.insert(vertices_.end(), corners.begin(), corners.end());
    if (!ops_.empty()) {
        Op& last = ops_.back();
        // Any other op in between ends a run, since the quad must be drawn under the new state.
        // Within a run the vertices lie back to back, so raising the count is enough to include
        // the new four.
        if (last.kind == Op::Kind::Draw && last.state == state && last.quads < kMaxQuads) {
            ++last.quads;
            return;
        }
    }
    Op op;
    op.state = state;
    op.firstQuad = index;
    op.quads = 1;
    ops_.push_back(op);
}

// Holds until the next scissor op; no box lifts the limit.
void GlDrawList::scissor(const std::optional<PixelRect>& box) {
    Op op;
    op.kind = Op::Kind::Scissor;
    op.box = box;
    ops_.push_back(op);
}

// The quads that follow go into this stencil bit instead of the picture, until testStencil() is
// recorded.
void GlDrawList::writeStencil(unsigned bit) {
    Op op;
    op.kind = Op::Kind::WriteStencil;
    op.ref = bit;
    ops_.push_back(op);
}

// Ends stencil writing; later quads draw where the bits in `mask` equal those of `ref`. A mask of
// 0 turns the test off.
void GlDrawList::testStencil(unsigned ref, unsigned mask) {
    Op op;
    op.kind = Op::Kind::TestStencil;
    op.ref = ref;
    op.mask = mask;
    ops_.push_back(op);
}

// Both go together, because draw ops refer to vertices by quad number. Items from drawn() point
// into both and are invalid afterwards.
void GlDrawList::drop() {
    ops_.clear();
    vertices_.clear();
}

namespace {

// The GL state a list has set, so that runs of quads change only what differs.
struct Applied {
    // Null at first, so the first draw of a pass selects its program whichever was in use before.
    const GlProgram* program = nullptr;
    GLuint texture = 0;
    bool nearest = false;
    int blend = -1;
    float percent = -1;
    float textureWidth = -1;
    float textureHeight = -1;
    float limit = -1;
    std::optional<PixelRect> box;
    // The mask a Clear puts back after opening it fully.
    unsigned stencilWrite = 0;
};

// Scales a device box to the target, turning y over for a window, whose origin is at the bottom.
// With 100 device rows on 200 window rows, y from 10 to 30 becomes 140 to 180. Edges are rounded
// rather than sizes, so boxes that share an edge still meet without a gap.
void scissorBox(const GlPlayTarget& t, const PixelRect& box) {
    const double sx = static_cast<double>(t.width) / t.deviceWidth;
    const double sy = static_cast<double>(t.height) / t.deviceHeight;
    const int x0 = t.x + static_cast<int>(std::lround(box.x0 * sx));
    const int x1 = t.x + static_cast<int>(std::lround(box.x1 * sx));
    const int y0 = static_cast<int>(std::lround((t.window ? t.deviceHeight - box.y1 : box.y0) * sy));
    const int y1 = static_cast<int>(std::lround((t.window ? t.deviceHeight - box.y0 : box.y1) * sy));
    // An empty intersection can give x1 < x0. GL rejects a negative size and would keep the former
    // scissor, while a size of 0 lets nothing through.
    glScissor(x0, t.y + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Drawing limited to `box` and to `only`, device pixels, whichever are given.
void limitTo(const GlPlayTarget& t, const std::optional<PixelRect>& box, const std::optional<PixelRect>& only) {
    if (!box && !only) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    scissorBox(t, box && only ? box->intersect(*only) : box ? *box : *only);
}

// Add leaves the picture below at full weight, other blending fades it by the source alpha: a
// premultiplied 0.5 at alpha 0.5 over 0.8 gives 1.3, capped at 1 in an 8-bit target, or 0.9.
void blend(Applied& applied, GlDrawState::Blend mode) {
    if (applied.blend == static_cast<int>(mode)) return;
    applied.blend = static_cast<int>(mode);
    if (mode == GlDrawState::Blend::None) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Pictures hold premultiplied alpha.
    glBlendFunc(GL_ONE, mode == GlDrawState::Blend::Add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// Gives one item per quad, not per run, so a single changed quad does not mark its whole run.
// Clears, boxes and stencil ops yield no item; they show in the context of the quads after them.
// The items point into ops_ and vertices_, so the list must stay unchanged while they are used.
std::vector<GlDrawList::Drawn> GlDrawList::drawn() const {
    std::vector<Drawn> items;
    items.reserve(vertices_.size() / 4);
    Context context;
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Op::Kind::Clear: context.clear = op.color; break;
            case Op::Kind::Scissor: context.box = op.box; break;
            case Op::Kind::WriteStencil: context.writing = op.ref; break;
            case Op::Kind::TestStencil:
                context.writing = 0;
                context.ref = op.ref;
                context.mask = op.mask;
                break;
            case Op::Kind::Draw:
                for (int q = op.firstQuad; q < op.firstQuad + op.quads; ++q) {
                    items.push_back(Drawn{&op.state, context, &vertices_[static_cast<std::size_t>(q) * 4]});
                }
                break;
        }
    }
    return items;
}

// Leaves out some fields, such as the clear colour, two edges of the box and the colours of three
// corners. That is allowed because changedSince() confirms equal hashes with operator==; an
// omission costs a comparison, not a missed change.
std::uint64_t GlDrawList::Drawn::hash() const {
    std::uint64_t h = mixSignature(state->texture, (static_cast<std::uint64_t>(state->program) << 8) | static_cast<std::uint64_t>(state->blend));
    h = mixSignature(h, (bitsOf(state->value) << 32) | state->version);
    h = mixSignature(h, (bitsOf(state->textureWidth) << 32) | bitsOf(state->textureHeight));
    // Each value has its own bits: writing 4, ref 3 and mask 3 pack to 0x400030003, and `nearest`
    // adds bit 48.
    h = mixSignature(h, (static_cast<std::uint64_t>(context.writing) << 32) | (context.ref << 16) | context.mask | (state->nearest ? 1ull << 48 : 0));
    if (context.box) h = mixSignature(mixSignature(h, static_cast<std::uint32_t>(context.box->x0)), static_cast<std::uint32_t>(context.box->y1));
    for (int i = 0; i < 4; ++i) h = mixSignature(mixSignature(h, (bitsOf(corners[i].x) << 32) | bitsOf(corners[i].y)), (bitsOf(corners[i].u) << 32) | bitsOf(corners[i].v));
    return mixSignature(h, (std::uint64_t{corners[0].r} << 24) | (corners[0].g << 16) | (corners[0].b << 8) | corners[0].a);
}

// States are compared by value, as the two items usually point into different lists. Corners are
// compared as raw bytes, so even 0.0 turning into -0.0 counts as a change.
bool GlDrawList::Drawn::operator==(const Drawn& o) const {
    return *state == *o.state && context == o.context && std::memcmp(corners, o.corners, 4 * sizeof(GlVertex)) == 0;
}

DamageRegion GlDrawList::changedSince(const GlDrawList& before, int width, int height) const {
    const std::vector<Drawn> now = drawn();
    const std::vector<Drawn> then = before.drawn();
    // Makes one mark per item at the same index, which lets the comparison passed to between() use
    // mark indices on `then` and `now`.
    const auto marks = [](const std::vector<Drawn>& items) {
        std::vector<DamageMark> out;
        out.reserve(items.size());
        for (const Drawn& d : items) {
            // Corners may come in any order or be rotated, so the bounds are taken over all four.
            float x0 = d.corners[0].x, y0 = d.corners[0].y, x1 = x0, y1 = y0;
            for (int c = 1; c < 4; ++c) {
                x0 = std::min(x0, d.corners[c].x);
                y0 = std::min(y0, d.corners[c].y);
                x1 = std::max(x1, d.corners[c].x);
                y1 = std::max(y1, d.corners[c].y);
            }
            // A pixel of margin for filtering at the edges; a stencil drawn otherwise changes
            // everything drawn through it.
            out.push_back(DamageMark{d.hash(), x0 - 1, y0 - 1, x1 + 1, y1 + 1, d.context.writing != 0});
        }
        return out;
    };
    return DamageRegion::between(width, height, marks(then), marks(now),
                                 [&](std::size_t b, std::size_t n) { return then[b] == now[n]; });
}

void GlDrawList::play(const GlPrograms& programs, const GlPlayTarget& target, GLuint vertexBuffer, GLuint indexBuffer,
                      const std::vector<PixelRect>& only) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(target.x, target.y, target.width, target.height);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(GlVertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(GlProgram::kPosition);
    glEnableVertexAttribArray(GlProgram::kTexCoord);
    glEnableVertexAttribArray(GlProgram::kColor);
    glActiveTexture(GL_TEXTURE0);
    // glClear() obeys the colour mask, so it must be open before the window is cleared.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (target.window) {
        // Clearing ignores the viewport but obeys the scissor, which would otherwise spare the
        // area around the box.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const float w = static_cast<float>(target.deviceWidth);
    const float h = static_cast<float>(target.deviceHeight);
    for (const GlProgram* p : {&programs.plain, &programs.white, &programs.stencil}) {
        glUseProgram(p->name());
        // Scale and offset from device pixels to clip space: at width 800, x = 0 gives -1 and x =
        // 800 gives 1. For a window y = 0 maps to 1, the top; otherwise to -1, so the picture's
        // first row is the framebuffer's lowest. Uniforms are kept per program, hence the loop.
        glUniform4f(p->projection(), 2 / w, target.window ? -2 / h : 2 / h, -1, target.window ? 1 : -1);
    }
    if (only.empty()) {
        run(programs, target, std::nullopt);
    } else {
        // Every part replays the full list under its own scissor, stencil steps included.
        for (const PixelRect& part : only) run(programs, target, part);
    }
    // These masks also govern later clears, so they are left open.
    glStencilMask(0xff);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlDrawList::run(const GlPrograms& programs, const GlPlayTarget& target, const std::optional<PixelRect>& only) const {
    // The pass before may have ended with the stencil test on or colour writes off, so each pass
    // sets its own start.
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    limitTo(target, std::nullopt, only);
    const GLint percent = programs.white.uniform("percent");
    const GLint textureSize = programs.white.uniform("u_textureSize");
    const GLint limit = programs.stencil.uniform("u_alphaLimit");
    Applied applied;
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Op::Kind::Clear:
                // Only the viewport: a texture's border stays transparent. A clear of the
                // whole framebuffer is left unscissored, which GL clears fastest.
                if (only) {
                    limitTo(target, std::nullopt, only);
                } else if (target.x == 0 && target.y == 0 && !target.window) {
                    glDisable(GL_SCISSOR_TEST);
                } else {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(target.x, target.y, target.width, target.height);
                }
                // The stencil mask is 0 outside stencil writing, and glClear() would then leave
                // the stencil as it was.
                glStencilMask(0xff);
                glClearColor(op.color.r / 255.0f, op.color.g / 255.0f, op.color.b / 255.0f, op.color.a / 255.0f);
                glClearStencil(0);
                glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                // Puts back the write mask and the recorded box, neither of which limited the
                // clear.
                glStencilMask(applied.stencilWrite);
                limitTo(target, applied.box, only);
                break;
            case Op::Kind::Scissor:
                applied.box = op.box;
                limitTo(target, op.box, only);
                break;
            case Op::Kind::WriteStencil:
                applied.stencilWrite = op.ref;
                glEnable(GL_STENCIL_TEST);
                // Set before the clear, so that only this bit is erased and the bits of enclosing
                // stencils stay.
                glStencilMask(op.ref);
                glClearStencil(0);
                glClear(GL_STENCIL_BUFFER_BIT);
                glStencilFunc(GL_ALWAYS, static_cast<GLint>(op.ref), op.ref);
                // Fragments that get through write the bit, whatever was there: writing bit 2 over
                // a stored 1 gives 3. Fragments the shader discards write nothing.
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                break;
            case Op::Kind::TestStencil:
                applied.stencilWrite = 0;
                glStencilMask(0);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                if (op.mask == 0) {
                    glDisable(GL_STENCIL_TEST);
                } else {
                    glEnable(GL_STENCIL_TEST);
                    // With ref 1 and mask 3, a pixel passes where bit 1 is set and bit 2 is not;
                    // with ref 3, where both are.
                    glStencilFunc(GL_EQUAL, static_cast<GLint>(op.ref), op.mask);
                }
                break;
            case Op::Kind::Draw: {
                const GlDrawState& s = op.state;
                const GlProgram* program = s.program == GlDrawState::Program::White     ? &programs.white
                                           : s.program == GlDrawState::Program::Stencil ? &programs.stencil
                                                                                        : &programs.plain;
                // The program is switched before its uniforms are set, because glUniform calls act
                // on the program in use.
                if (program != applied.program) {
                    glUseProgram(program->name());
                    applied.program = program;
                }
                // A program keeps its uniforms while another is in use, so the remembered values
                // stay valid across switches.
                if (s.program == GlDrawState::Program::White && s.value != applied.percent) {
                    glUniform1f(percent, s.value);
                    applied.percent = s.value;
                }
                if (s.program == GlDrawState::Program::White &&
                    (s.textureWidth != applied.textureWidth || s.textureHeight != applied.textureHeight)) {
                    glUniform2f(textureSize, s.textureWidth, s.textureHeight);
                    applied.textureWidth = s.textureWidth;
                    applied.textureHeight = s.textureHeight;
                }
                if (s.program == GlDrawState::Program::Stencil && s.value != applied.limit) {
                    glUniform1f(limit, s.value);
                    applied.limit = s.value;
                }
                blend(applied, s.blend);
                // A change of filter alone also enters here, since one texture may be drawn both
                // ways in a list.
                if (s.texture != applied.texture || s.nearest != applied.nearest) {
                    glBindTexture(GL_TEXTURE_2D, s.texture);
                    // The filter belongs to the texture: set for each run that binds it.
                    const GLint filter = s.nearest ? GL_NEAREST : GL_LINEAR;
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                    applied.texture = s.texture;
                    applied.nearest = s.nearest;
                }
                // GLES 2 has no base vertex: the attributes start at the run's first corner instead.
                const auto first = static_cast<std::size_t>(op.firstQuad) * 4 * sizeof(GlVertex);
                const auto at = [first](std::size_t offset) { return reinterpret_cast<const void*>(first + offset); };
                glVertexAttribPointer(GlProgram::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(offsetof(GlVertex, x)));
                glVertexAttribPointer(GlProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(offsetof(GlVertex, u)));
                // Normalised, so a byte of 255 reaches the shader as 1.0.
                glVertexAttribPointer(GlProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GlVertex), at(offsetof(GlVertex, r)));
                // Six indices make the two triangles of a quad, read from the start of the index
                // buffer for every run. Indices of 16 bits reach 65536 vertices, or 16384 quads,
                // which is why quad() must limit the length of a run.
                glDrawElements(GL_TRIANGLES, op.quads * 6, GL_UNSIGNED_SHORT, nullptr);
                break;
            }
        }
    }
}

}  // namespace engine
