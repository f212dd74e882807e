/*
 * Creates autoreleased states, null when memory runs out, and looks uniforms up without inserting
 * a missing name into the map.
 */
#include "engine/render/ProgramState.h"

#include <new>

namespace engine {

ProgramState* ProgramState::create(const std::string& programName) {
    auto* state = new (std::nothrow) ProgramState(programName);
    if (state) state->autorelease();
    return state;
}

float ProgramState::getUniformFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : fallback;
}

}  // namespace engine
