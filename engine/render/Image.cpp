#include "engine/render/Image.h"

#include <cstring>
#include <utility>

namespace engine {

namespace {

// Everything downstream reads 32-bit premultiplied pixels, so opaque (RGB24) and grey or
// alpha-only PNGs are painted once onto an ARGB32 surface.
cairo_surface_t* toArgb32(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) return surface;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_surface_flush(argb);
    return argb;
}

struct ReadCursor {
    std::string_view bytes;
    std::size_t offset = 0;
};

cairo_status_t readFromMemory(void* closure, unsigned char* data, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Image::Image(cairo_surface_t* surface) {
    if (!surface) return;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error_ = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return;
    }
    surface_ = toArgb32(surface);
}

Image::Image(Image&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), error_(std::move(other.error_)) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

Image::~Image() {
    if (surface_) cairo_surface_destroy(surface_);
}

Image Image::failed(std::string why) {
    Image image;
    image.error_ = std::move(why);
    return image;
}

Image Image::fromPngFile(const std::string& path) {
    if (path.empty()) return failed("no file name");
    return Image(cairo_image_surface_create_from_png(path.c_str()));
}

Image Image::fromPngData(std::string_view bytes) {
    if (bytes.empty()) return failed("no data");
    ReadCursor cursor{bytes};
    return Image(cairo_image_surface_create_from_png_stream(readFromMemory, &cursor));
}

Image Image::blank(int width, int height) {
    if (width <= 0 || height <= 0) return failed("empty size");
    return Image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

int Image::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }

int Image::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }

int Image::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_) : 0; }

std::uint32_t Image::pixelAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + static_cast<std::ptrdiff_t>(y) * stride();
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
    return pixel;
}

cairo_surface_t* Image::releaseSurface() { return std::exchange(surface_, nullptr); }

bool Image::writePng(const std::string& path) const {
    return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace engine
