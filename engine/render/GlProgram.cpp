/*
 * Compiles a vertex and a fragment shader, links them with fixed attribute slots and keeps the
 * program only when all of it succeeds. A failure leaves program_ at 0, which valid() reports, and
 * puts the GL log into the caller's string. Construction needs a current GL context and leaves the
 * new program in use.
 */
#include "engine/render/GlProgram.h"

#include <vector>

namespace engine {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // At least one zeroed byte, so that the text is terminated even when GL reports no log.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (program) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    return text.data();
}

GLuint compile(GLenum stage, const char* source, std::string& why) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        why = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + infoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

const char* const GlProgram::kVertexSource = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_projection;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource, std::string& why) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, why);
    const GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, fragmentSource, why) : 0;
    if (!fragment) {
        if (vertex) glDeleteShader(vertex);
        return;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // A binding takes effect at the next link, so the slots are set before it; one vertex layout
    // then fits each program.
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kTexCoord, "a_texCoord");
    glBindAttribLocation(program, kColor, "a_color");
    glLinkProgram(program);
    // Attached shaders are only flagged for deletion here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        why = "shader program: " + infoLog(program, true);
        glDeleteProgram(program);
        return;
    }
    program_ = program;
    projection_ = glGetUniformLocation(program, "u_projection");
    // glUniform1i writes to the program in use, hence this call first; the sampler then reads
    // texture unit 0.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
}

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

}  // namespace engine
