#include "engine/render/Texture2D.h"

#include <cstring>
#include <new>

#include "engine/base/Logger.h"
#include "engine/render/Image.h"

namespace engine {

namespace {

bool usable(cairo_surface_t* surface) {
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

bool allOpaque(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return false;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
            if ((pixel >> 24) != 0xffu) return false;
        }
    }
    return true;
}

}  // namespace

Texture2D::Texture2D(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

Texture2D::Texture2D(const std::string& path, int width, int height)
    : surface_(nullptr), width_(width), height_(height), path_(path), used_(false) {}

Texture2D::~Texture2D() {
    if (surface_) cairo_surface_destroy(surface_);
}

Texture2D* Texture2D::createWithPngFile(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* texture = new (std::nothrow) Texture2D(path, width, height);
    if (texture) texture->autorelease();
    return texture;
}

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

void Texture2D::decode() const {
    if (surface_) return;
    Image image = Image::fromPngFile(path_);
    // Sprites were already sized from the header, and reads are bounded by it.
    if (image.isValid() && image.width() == width_ && image.height() == height_) {
        surface_ = image.releaseSurface();
        opaque_ = allOpaque(surface_) ? 1 : 0;
        return;
    }
    decodeError_ = image.isValid() ? "it is now " + std::to_string(image.width()) + " x " +
                                         std::to_string(image.height()) + " pixels, not " + std::to_string(width_) +
                                         " x " + std::to_string(height_)
                                   : image.error();
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    opaque_ = 0;
}

void Texture2D::decodeForUse() const {
    decode();
    used_ = true;
    if (!decodeError_.empty()) {
        warn("Texture2D: cannot decode '%s': %s; it shows as transparent", path_.c_str(), decodeError_.c_str());
    }
}

std::uint32_t Texture2D::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_t* surface = getSurface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return 0;
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
    return pixel;
}

void Texture2D::markDirty() {
    cairo_surface_mark_dirty(getSurface());
    ++version_;
    opaque_ = -1;
}

bool Texture2D::releasePixels() {
    if (path_.empty() || !surface_ || version_ != 0 || !decodeError_.empty() || cairo_surface_get_reference_count(surface_) != 1) {
        return false;
    }
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    used_ = false;
    released_ = true;
    return true;
}

bool Texture2D::isOpaque() const {
    if (opaque_ >= 0 && released_) return opaque_ == 1;
    cairo_surface_t* surface = getSurface();
    if (opaque_ < 0) opaque_ = allOpaque(surface) ? 1 : 0;
    return opaque_ == 1;
}

}  // namespace engine
