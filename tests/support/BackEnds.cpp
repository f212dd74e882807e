/*
 * Names the back-ends and makes their renderers; only the GL one can fail.
 */
#include "support/BackEnds.h"

#include "engine/render/CairoRenderer.h"
#include "engine/render/GlRenderer.h"

namespace testing_support {

std::vector<BackEnd> allBackEnds() { return {BackEnd::Cpu, BackEnd::Gl}; }

std::string nameOf(BackEnd backEnd) { return backEnd == BackEnd::Cpu ? "cpu" : "gl"; }

std::unique_ptr<engine::Renderer> makeRenderer(BackEnd backEnd, std::string& why) {
    if (backEnd == BackEnd::Cpu) return std::make_unique<engine::CairoRenderer>(1);
    std::unique_ptr<engine::GlRenderer> gl = engine::GlRenderer::createHeadless(why);
    // The reason createHeadless left in `why` is kept behind the prefix, and the null pointer is
    // then returned.
    if (!gl) why = "no GL context: " + why;
    return gl;
}

}  // namespace testing_support
