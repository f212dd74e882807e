/*
 * Holds a picture's pixels, given in memory or read from a PNG file when first needed. A file's
 * picture is kept whole in surface_ or halved in reduced_; decode chooses which, and releasePixels
 * drops them so that a later decode reads the file again. version_ counts changes to the pixels,
 * and once it leaves 0 the file no longer stands for the picture. opaque_ is 1, 0, or negative
 * while unknown. A failed decode leaves a transparent picture and an error text that is logged
 * once.
 */
#include "engine/render/Texture2D.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/base/Logger.h"
#include "engine/render/Image.h"
#include "engine/render/PictureHalver.h"
#include "engine/render/PngRowReader.h"

namespace engine {

namespace {

// The status comes first because cairo's constructors return an error surface instead of null. The
// code below reads pixels directly as 32-bit words with alpha on top, hence the demand for an
// ARGB32 image surface.
bool usable(cairo_surface_t* surface) {
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

bool allOpaque(cairo_surface_t* surface) {
    // Pending cairo drawing must reach memory before the pixels are read directly.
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

bool rowOpaque(const std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        if ((row[x] >> 24) != 0xffu) return false;
    }
    return true;
}

}  // namespace

// Takes over one reference, which the destructor gives back; it adds none itself.
Texture2D::Texture2D(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

Texture2D::Texture2D(const std::string& path, int width, int height)
    : surface_(nullptr), width_(width), height_(height), path_(path), used_(false) {}

Texture2D::~Texture2D() {
    if (surface_) cairo_surface_destroy(surface_);
    if (reduced_) cairo_surface_destroy(reduced_);
}

// Does not touch the file: the size given here stands until a decode compares it with the file's
// own.
Texture2D* Texture2D::createWithPngFile(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* texture = new (std::nothrow) Texture2D(path, width, height);
    if (texture) texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithSurface(cairo_surface_t* surface) {
    if (!usable(surface)) return nullptr;
    // The texture takes a reference of its own, so the caller keeps its own and must still release
    // it, as the two functions below do.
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
        // The source rows are packed tightly while cairo's stride may be wider, so they are copied
        // one by one.
        std::memcpy(data + row * stride, argb + row * width, rowBytes);
    }
    cairo_surface_mark_dirty(surface);
    Texture2D* texture = createWithSurface(surface);
    cairo_surface_destroy(surface);
    return texture;
}

void Texture2D::decode(int halvings) const {
    // A whole picture serves any request, and a reduction serves requests for the same or a
    // coarser one. Held at 1 halving, decode(2) does nothing, while decode(0) reads the whole
    // picture.
    if (surface_ || (reduced_ && reducedHalvings_ <= halvings)) return;
    if (halvings > 0 && !path_.empty()) {
        decodeReduced(halvings);
    } else {
        decodeWhole();
    }
}

void Texture2D::decodeWhole() const {
    // The reduction goes first, so that it does not take memory beside the whole picture.
    if (reduced_) {
        cairo_surface_destroy(std::exchange(reduced_, nullptr));
    }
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
    // Keeps the size the texture was made with, so that sprites sized from it still fit. A new
    // cairo image surface is cleared, hence transparent.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    opaque_ = 0;
}

void Texture2D::decodeReduced(int halvings) const {
    PictureHalver halver(width_, height_, halvings);
    bool opaque = true;
    std::string error = PngRowReader::read(path_, width_, height_, [&](const std::uint32_t* row) {
        // Judged on the full rows, since rounding can hide a translucent pixel in the reduction:
        // alphas 255, 255, 255 and 254 average to (1019 + 2) / 4 = 255.
        opaque = opaque && rowOpaque(row, width_);
        halver.addRow(row);
    });
    // After a read error the halver may hold only part of the picture; it is not asked for it and
    // frees it itself.
    cairo_surface_t* reduced = error.empty() ? halver.finish() : nullptr;
    if (!reduced) {
        decodeError_ = error.empty() ? "out of memory" : std::move(error);
        reduced = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PictureHalver::halvedSide(width_, halvings),
                                             PictureHalver::halvedSide(height_, halvings));
        opaque = false;
    }
    // An older, coarser reduction is replaced only now that the new surface is there.
    if (reduced_) cairo_surface_destroy(reduced_);
    reduced_ = reduced;
    reducedHalvings_ = halvings;
    opaque_ = opaque ? 1 : 0;
}

void Texture2D::decodeForUse() const {
    decode();
    used_ = true;
    logDecodeError();
}

void Texture2D::logDecodeError() const {
    // The flag keeps a picture that is drawn every frame from repeating the line.
    if (decodeError_.empty() || errorLogged_) return;
    errorLogged_ = true;
    warn("Texture2D: cannot decode '%s': %s; it shows as transparent", path_.c_str(), decodeError_.c_str());
}

// The surface is borrowed. Null means no reduction of exactly this size is at hand: the picture
// has no file, was changed, is held whole, or is held finer than asked.
cairo_surface_t* Texture2D::getReducedSurface(int halvings) const {
    if (halvings <= 0 || path_.empty() || version_ != 0) return nullptr;
    // Held coarser, it is read again at this size rather than whole.
    if (!surface_ && (!reduced_ || reducedHalvings_ > halvings)) decode(halvings);
    logDecodeError();
    return !surface_ && reduced_ && reducedHalvings_ == halvings ? reduced_ : nullptr;
}

// Halves while the copy would still be drawn at under half its size, so the copy is never
// enlarged: each step doubles a scale below 0.5. At 0.2, a 200 × 100 picture goes to 0.4 and then
// 0.8, giving 2. A 40 × 40 picture at 0.1 stops after 1, as its sides are then 20. The limit of 6
// also ends the loop for a scale of 0.
int Texture2D::halvingsFor(double texelScale, int width, int height) {
    int halvings = 0;
    while (texelScale < 0.5 && halvings < 6 && width >= 32 && height >= 32) {
        ++halvings;
        texelScale *= 2;
        width /= 2;
        height /= 2;
    }
    return halvings;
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
    // From here on the pixels differ from the file, so reductions and releasePixels are refused
    // and opacity has to be scanned again.
    ++version_;
    opaque_ = -1;
}

bool Texture2D::releasePixels() {
    // Only pixels the file can give back may go. After a failed decode the transparent picture
    // stays, so the file is not tried again.
    if (path_.empty() || version_ != 0 || !decodeError_.empty()) return false;
    bool dropped = false;
    for (cairo_surface_t** pixels : {&surface_, &reduced_}) {
        // A count of 1 means that only this texture holds the surface. One still referenced
        // elsewhere is kept, as dropping it would free no memory; the whole picture and the
        // reduction are judged separately.
        if (*pixels && cairo_surface_get_reference_count(*pixels) == 1) {
            cairo_surface_destroy(std::exchange(*pixels, nullptr));
            dropped = true;
        }
    }
    if (!dropped) return false;
    // opaque_ is left as it is: the file's picture has not changed, so isOpaque can answer without
    // decoding again.
    used_ = surface_ != nullptr;
    released_ = true;
    return true;
}

bool Texture2D::isOpaque(int halvings) const {
    if (!surface_ && !path_.empty()) {
        // Unknown only before the first decode; a reduced decode or a release keeps it.
        if (opaque_ < 0) decode(halvings);
        logDecodeError();
        // Answers from the last decode without bringing the whole picture into memory.
        if (!surface_) return opaque_ == 1;
    }
    cairo_surface_t* surface = getSurface();
    // Reached with opacity unknown for pixels given in memory or changed since; the scan's result
    // is kept until the next markDirty.
    if (opaque_ < 0) opaque_ = allOpaque(surface) ? 1 : 0;
    return opaque_ == 1;
}

}  // namespace engine
