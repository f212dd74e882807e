#pragma once

#include <GLES2/gl2.h>

#include <string>

namespace engine {

/// A linked GLES 2 shader program over the quad vertex layout: attributes `a_position`
/// (device pixels), `a_texCoord` and `a_color` (tint and opacity, 0–1), and the uniforms
/// `u_projection` (device pixels to clip space: scale in x, y, offset in z, w) and `u_texture`.
class GlProgram {
public:
    static constexpr GLuint kPosition = 0;
    static constexpr GLuint kTexCoord = 1;
    static constexpr GLuint kColor = 2;

    /// Compiles and links the sources (GLSL ES 1.00); invalid, with `why` set, when that fails.
    GlProgram(const char* vertexSource, const char* fragmentSource, std::string& why);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    [[nodiscard]] bool valid() const { return program_ != 0; }
    [[nodiscard]] GLuint name() const { return program_; }
    /// -1 for a uniform the program does not have.
    [[nodiscard]] GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }
    [[nodiscard]] GLint projection() const { return projection_; }

    /// The vertex stage every program here shares.
    static const char* const kVertexSource;

private:
    GLuint program_ = 0;
    GLint projection_ = -1;
};

}  // namespace engine
