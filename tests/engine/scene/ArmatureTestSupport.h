#pragma once

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fx_test {

inline const std::filesystem::path kFixtures = std::filesystem::path(WHIRLIGO_TEST_DATA_DIR) / "fx";

/// An opaque white PNG of the given size: nothing binary is kept among the fixtures.
inline void writePng(const std::filesystem::path& path, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

/// The fixture "duo" (body 40 × 20, arm 10 × 30) in `folder`; returns the description's path.
inline std::string installDuo(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    writePng(folder / "body.png", 40, 20);
    writePng(folder / "arm.png", 10, 30);
    const std::filesystem::path path = folder / "duo.ExportJson";
    writeText(path, readText(kFixtures / "duo.ExportJson"));
    return path.string();
}

/// `text` with its first `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace fx_test
