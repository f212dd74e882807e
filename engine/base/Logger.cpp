#include "engine/base/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/base/Director.h"

namespace engine {

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        line.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    Director::getInstance()->logger().write(line);
}

void Logger::write(const std::string& line) {
    if (echo_) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (hook_) {
        hook_(line);
    }
}

}  // namespace engine
