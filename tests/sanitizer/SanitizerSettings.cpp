#include <cstdlib>

// Linked into every test binary of a sanitizer build.
//
// LeakSanitizer's stop of the world at exit now and then crashed, once Mesa's driver was loaded,
// on its records of dynamic thread-local blocks, which it keeps by intercepting
// __tls_get_addr. Without them the blocks are still found, through the thread's own storage.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// Before main and before any child process: Mesa starts no threads of its own, its software GL
// drawing on the test's thread and its shader cache off.
const bool kMesaQuiet = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    return true;
}();

}  // namespace
