#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Generator.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: resgen --assets DIR --out DIR [--jobs N]   (N > 1 is faster but may abort in cairo)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets;
    std::string out;
    // One job unless asked: threads drawing text at once race in cairo's process-wide scaled-font
    // cache (it aborts in cairo_scaled_font_destroy in about one run in five), whatever faces
    // they use. One job takes about 3.5 s.
    int jobs = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--assets") == 0) {
            assets = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out") == 0) {
            out = argv[i + 1];
        } else if (std::strcmp(argv[i], "--jobs") == 0) {
            jobs = std::atoi(argv[i + 1]);
        } else {
            return usage();
        }
    }
    if (assets.empty() || out.empty() || argc % 2 == 0) return usage();
    try {
        resgen::Generator generator(assets, out, jobs);
        generator.run();
        std::printf("resgen: wrote %s\n%s", out.c_str(), generator.summary().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "resgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
