#include "engine/render/GlDrawList.h"

#include <cmath>
#include <cstddef>

#include "engine/render/GlProgram.h"

namespace engine {

void GlDrawList::clear(Color4B premultiplied) {
    Op op;
    op.kind = Op::Kind::Clear;
    op.color = premultiplied;
    ops_.push_back(op);
}

void GlDrawList::quad(const GlDrawState& state, const std::array<GlVertex, 4>& corners) {
    const int index = static_cast<int>(vertices_.size() / 4);
    vertices_.insert(vertices_.end(), corners.begin(), corners.end());
    if (!ops_.empty()) {
        Op& last = ops_.back();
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

void GlDrawList::scissor(const std::optional<PixelRect>& box) {
    Op op;
    op.kind = Op::Kind::Scissor;
    op.box = box;
    ops_.push_back(op);
}

void GlDrawList::writeStencil(unsigned bit) {
    Op op;
    op.kind = Op::Kind::WriteStencil;
    op.ref = bit;
    ops_.push_back(op);
}

void GlDrawList::testStencil(unsigned ref, unsigned mask) {
    Op op;
    op.kind = Op::Kind::TestStencil;
    op.ref = ref;
    op.mask = mask;
    ops_.push_back(op);
}

void GlDrawList::drop() {
    ops_.clear();
    vertices_.clear();
}

namespace {

// The GL state a list has set, so that runs of quads change only what differs.
struct Applied {
    const GlProgram* program = nullptr;
    GLuint texture = 0;
    bool nearest = false;
    int blend = -1;
    float percent = -1;
    float textureWidth = -1;
    float textureHeight = -1;
    float limit = -1;
    bool scissor = false;
    std::optional<PixelRect> box;
    unsigned stencilWrite = 0;
};

void scissorBox(const GlPlayTarget& t, const PixelRect& box) {
    const double sx = static_cast<double>(t.width) / t.deviceWidth;
    const double sy = static_cast<double>(t.height) / t.deviceHeight;
    const int x0 = t.x + static_cast<int>(std::lround(box.x0 * sx));
    const int x1 = t.x + static_cast<int>(std::lround(box.x1 * sx));
    const int y0 = static_cast<int>(std::lround((t.window ? t.deviceHeight - box.y1 : box.y0) * sy));
    const int y1 = static_cast<int>(std::lround((t.window ? t.deviceHeight - box.y0 : box.y1) * sy));
    glScissor(x0, t.y + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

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

void GlDrawList::play(const GlPrograms& programs, const GlPlayTarget& target, GLuint vertexBuffer, GLuint indexBuffer) {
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
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (target.window) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glStencilMask(0);

    const float w = static_cast<float>(target.deviceWidth);
    const float h = static_cast<float>(target.deviceHeight);
    const GLint percent = programs.white.uniform("percent");
    const GLint textureSize = programs.white.uniform("u_textureSize");
    const GLint limit = programs.stencil.uniform("u_alphaLimit");
    for (const GlProgram* p : {&programs.plain, &programs.white, &programs.stencil}) {
        glUseProgram(p->name());
        glUniform4f(p->projection(), 2 / w, target.window ? -2 / h : 2 / h, -1, target.window ? 1 : -1);
    }
    Applied applied;
    applied.program = &programs.stencil;
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Op::Kind::Clear:
                // Only the viewport: a texture's border stays transparent. A clear of the
                // whole framebuffer is left unscissored, which GL clears fastest.
                if (target.x == 0 && target.y == 0 && !target.window) {
                    glDisable(GL_SCISSOR_TEST);
                } else {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(target.x, target.y, target.width, target.height);
                }
                glStencilMask(0xff);
                glClearColor(op.color.r / 255.0f, op.color.g / 255.0f, op.color.b / 255.0f, op.color.a / 255.0f);
                glClearStencil(0);
                glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                glStencilMask(applied.stencilWrite);
                if (applied.scissor) {
                    scissorBox(target, *applied.box);
                } else {
                    glDisable(GL_SCISSOR_TEST);
                }
                break;
            case Op::Kind::Scissor:
                applied.scissor = op.box.has_value();
                applied.box = op.box;
                if (op.box) {
                    glEnable(GL_SCISSOR_TEST);
                    scissorBox(target, *op.box);
                } else {
                    glDisable(GL_SCISSOR_TEST);
                }
                break;
            case Op::Kind::WriteStencil:
                applied.stencilWrite = op.ref;
                glEnable(GL_STENCIL_TEST);
                glStencilMask(op.ref);
                glClearStencil(0);
                glClear(GL_STENCIL_BUFFER_BIT);
                glStencilFunc(GL_ALWAYS, static_cast<GLint>(op.ref), op.ref);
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
                    glStencilFunc(GL_EQUAL, static_cast<GLint>(op.ref), op.mask);
                }
                break;
            case Op::Kind::Draw: {
                const GlDrawState& s = op.state;
                const GlProgram* program = s.program == GlDrawState::Program::White     ? &programs.white
                                           : s.program == GlDrawState::Program::Stencil ? &programs.stencil
                                                                                        : &programs.plain;
                if (program != applied.program) {
                    glUseProgram(program->name());
                    applied.program = program;
                }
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
                glVertexAttribPointer(GlProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GlVertex), at(offsetof(GlVertex, r)));
                glDrawElements(GL_TRIANGLES, op.quads * 6, GL_UNSIGNED_SHORT, nullptr);
                break;
            }
        }
    }
    glStencilMask(0xff);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    drop();
}

}  // namespace engine
