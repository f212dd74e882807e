#include <emscripten.h>

#include <cstdio>
#include <string>

#include "WebShell.h"

// The page calls these; `shell` is the pointer main handed it.
extern "C" {

EMSCRIPTEN_KEEPALIVE void whirligo_web_frame(WebShell* shell) { shell->frame(); }

EMSCRIPTEN_KEEPALIVE void whirligo_web_lifecycle(WebShell* shell, int visible) {
    if (visible) {
        shell->foreground();
    } else {
        shell->background();
    }
}

EMSCRIPTEN_KEEPALIVE void whirligo_web_network(WebShell* shell, int online) { shell->setNetwork(online != 0); }

EMSCRIPTEN_KEEPALIVE int whirligo_web_start(WebShell* shell) {
    std::string error;
    if (!shell->start(error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return 0;
    }
    return 1;
}
}

int main() {
    // The page starts the shell once the writable directory is read back from IndexedDB.
    auto* shell = new WebShell();
    EM_ASM({ Module.whirligoReady($0); }, shell);
    return 0;
}
