/*
 * Pairs a cairo image surface with its context and hands the finished pixels to PngWriter. Drawing
 * errors stay in the context's status until writePng turns them into an exception.
 */
#include "Canvas.h"

#include "PngWriter.h"

#include <stdexcept>
#include <string>

namespace resgen {

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    // cairo_create on a failed surface returns a context carrying that error, so one check covers
    // both.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                                 " picture: " + cairo_status_to_string(cairo_status(cr_)));
    }
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::writePng(const std::filesystem::path& path) const {
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(path.string() + ": drawing failed: " + cairo_status_to_string(cairo_status(cr_)));
    }
    std::filesystem::create_directories(path.parent_path());
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface_);
    PngWriter(cairo_image_surface_get_data(surface_), width_, height_, cairo_image_surface_get_stride(surface_))
        .write(path);
}

}  // namespace resgen
