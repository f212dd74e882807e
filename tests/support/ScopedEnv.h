#pragma once

#include <optional>
#include <string>

namespace testing_support {

/// Sets (or, given no value, unsets) an environment variable for one test and puts the old
/// value back; the time zone is read again both times, so TZ may be set this way.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace testing_support
