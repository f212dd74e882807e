#include "engine/render/Texture2D.h"

#include <cstring>
#include <new>

#include "engine/render/Image.h"

namespace engine {

namespace {

bool usable(cairo_surface_t* surface) {
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

}  // namespace

Texture2D::Texture2D(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

Texture2D::~Texture2D() { cairo_surface_destroy(surface_); }

Texture2D* Texture2D::createWithSurface(cairo_surface_t* surface) {
    if (!usable(surface)) return nullptr;
    auto* texture = new (std::nothrow) Texture2D(cairo_surface_reference(surface));
    if (texture) texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithImage(Image&& image) {
    if (!image.isValid()) return nullptr;
    cairo_surface_t* surface = image.releaseSurface();
    Texture2D* texture = createWithSurface(surface);
    cairo_surface_destroy(surface);
    return texture;
}

Texture2D* Texture2D::createWithPixels(const std::uint32_t* argb, int width, int height) {
    if (!argb || width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const auto row = static_cast<std::ptrdiff_t>(y);
        std::memcpy(data + row * stride, argb + row * width, rowBytes);
    }
    cairo_surface_mark_dirty(surface);
    Texture2D* texture = createWithSurface(surface);
    cairo_surface_destroy(surface);
    return texture;
}

std::uint32_t Texture2D::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) +
                               static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
    return pixel;
}

void Texture2D::markDirty() {
    cairo_surface_mark_dirty(surface_);
    ++version_;
    opaque_ = -1;
}

bool Texture2D::isOpaque() const {
    if (opaque_ < 0) {
        opaque_ = 1;
        for (int y = 0; y < height_ && opaque_ == 1; ++y) {
            for (int x = 0; x < width_; ++x) {
                if ((pixelAt(x, y) >> 24) != 0xffu) {
                    opaque_ = 0;
                    break;
                }
            }
        }
    }
    return opaque_ == 1;
}

}  // namespace engine
