#pragma once

#include <map>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

/// The per-node state of a drawing program: the program's name and its float uniforms by name.
/// The renderer applies known programs on the CPU (the fade-to-white program reads "percent").
class ProgramState : public Ref {
public:
    static ProgramState* create(const std::string& programName);

    [[nodiscard]] const std::string& getProgramName() const { return programName_; }
    void setUniformFloat(const std::string& name, float value) { floats_[name] = value; }
    /// `fallback` when the uniform was never set.
    [[nodiscard]] float getUniformFloat(const std::string& name, float fallback = 0) const;
    [[nodiscard]] bool hasUniform(const std::string& name) const { return floats_.count(name) > 0; }
    [[nodiscard]] const std::map<std::string, float>& getUniformFloats() const { return floats_; }

private:
    explicit ProgramState(std::string programName) : programName_(std::move(programName)) {}

    std::string programName_;
    std::map<std::string, float> floats_;
};

}  // namespace engine
