/*
 * Swaps an environment variable for the lifetime of an object, with both directions going through
 * put().
 */
#include "support/ScopedEnv.h"

#include <cstdlib>
#include <ctime>

namespace testing_support {

namespace {

void put(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
    tzset();
}

}  // namespace

// Only the pointer `name` is kept, so its text must outlive this object.
ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // A variable that was unset leaves old_ without a value, so the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    put(name_, value);
}

ScopedEnv::~ScopedEnv() { put(name_, old_); }

}  // namespace testing_support
