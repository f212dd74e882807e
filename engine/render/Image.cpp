/*
 * Decodes PNG files and bytes into ARGB32 cairo surfaces and reads single pixels back from them. A
 * load first checks the size declared in the PNG header, then lets cairo decode, and the
 * constructor converts the resulting surface or keeps cairo's status text as the error. The
 * surface reference is handed along that path: a step returns it, ties it to a new surface or
 * destroys it. A failed load thus ends as an image with a null surface, for which the size and
 * pixel accessors give 0.
 */
#include "engine/render/Image.h"

#include <cstring>
#include <fstream>
#include <utility>

namespace engine {

namespace {

// Cairo tells user data entries apart by the address of the key, so its value does not matter, but
// it needs static storage.
constexpr cairo_user_data_key_t kSharedPixels{};

// Runs when the last reference to the ARGB32 surface goes, and only then drops the RGB24 surface
// that owns the pixels.
void destroySurface(void* surface) { cairo_surface_destroy(static_cast<cairo_surface_t*>(surface)); }

// RGB24 keeps its pixels in ARGB32's layout with the alpha byte unused: set to opaque, the same
// memory serves as ARGB32, without a second picture. The ARGB32 surface keeps the RGB24 one alive.
cairo_surface_t* opaqueInPlace(cairo_surface_t* rgb) {
    const int w = cairo_image_surface_get_width(rgb);
    const int h = cairo_image_surface_get_height(rgb);
    const int stride = cairo_image_surface_get_stride(rgb);
    unsigned char* data = cairo_image_surface_get_data(rgb);
    // The new surface takes over the row layout as it stands, so missing data or another stride
    // sends the caller to the copying path.
    if (!data || stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w)) return nullptr;
    cairo_surface_flush(rgb);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
            // Alpha is the top byte of the native-endian pixel: 0x00204060 becomes 0xff204060. At
            // full alpha the colours already count as premultiplied.
            pixel |= 0xff000000u;
            std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &pixel, sizeof pixel);
        }
    }
    cairo_surface_t* argb = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride);
    // On failure only argb is destroyed; rgb stays with the caller, which still needs it as the
    // source of the copy.
    if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(argb, &kSharedPixels, rgb, destroySurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(argb);
        return nullptr;
    }
    return argb;
}

// Everything downstream reads 32-bit premultiplied pixels, so opaque (RGB24) and grey or
// alpha-only PNGs become ARGB32 surfaces.
cairo_surface_t* toArgb32(cairo_surface_t* surface) {
    // Consumes the caller's reference on each path: returned as it is, held by the new surface, or
    // destroyed after the copy.
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_ARGB32) return surface;
    if (format == CAIRO_FORMAT_RGB24) {
        if (cairo_surface_t* argb = opaqueInPlace(surface)) return argb;
    }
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
    // Compared by subtraction because the offset never passes the size, while offset + length
    // could wrap. A request beyond the end copies nothing and makes the decode fail.
    if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// The decoder allocates the whole surface from the size in the header before it reads a row,
// so a small file could ask for gigabytes. The game's largest picture is about 780 × 1400; 8192
// is the largest texture side of common phone GPUs, and 16 M pixels are 64 MB decoded.
constexpr std::uint32_t kMaxSide = 8192;
// This is 16,777,216, so 8192 × 2048 just passes while 8192 × 2049 is refused although both sides
// are within kMaxSide.
constexpr std::uint64_t kMaxPixels = std::uint64_t{16} << 20;
constexpr std::size_t kHeaderBytes = 24;  // signature, then IHDR's length, type, width, height

// Reading through unsigned char keeps bytes from 0x80 up from being sign-extended. The bytes 00 00
// 03 0c give 780.
std::uint32_t bigEndian32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// The length test comes first and makes the fixed offsets valid; callers rely on a true result
// before they read the width at byte 16 and the height at byte 20.
bool isPngHeader(std::string_view head) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    return head.size() >= kHeaderBytes && head.substr(0, 8) == std::string_view(kSignature, 8) &&
           head.substr(12, 4) == "IHDR";
}

// Why a PNG that declares this header is refused; empty when it is not, and for anything that is
// not a PNG header, which the decoder then refuses with its own reason.
std::string oversize(std::string_view head) {
    if (!isPngHeader(head)) return {};
    const std::uint32_t width = bigEndian32(head.data() + 16);
    const std::uint32_t height = bigEndian32(head.data() + 20);
    if (width <= kMaxSide && height <= kMaxSide && std::uint64_t{width} * height <= kMaxPixels) return {};
    return "declared size " + std::to_string(width) + " x " + std::to_string(height) + " is over the limit of " +
           std::to_string(kMaxSide) + " pixels a side and " + std::to_string(kMaxPixels) + " in all";
}

// Shrinks to the bytes actually read, so a short file gives a short string and one that cannot be
// opened an empty string.
std::string fileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

}  // namespace

Image::Image(cairo_surface_t* surface) {
    if (!surface) return;
    // Cairo reports failure through a surface in an error state, not a null pointer. The text is
    // taken before the surface is destroyed.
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
    // Without this test, assigning an image to itself would destroy the surface it is about to
    // keep.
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

Image::PngSize Image::pngSizeOfFile(const std::string& path) {
    const std::string head = fileHead(path);
    if (!isPngHeader(head)) return {0, 0, head.empty() ? "cannot be read" : "not a PNG picture"};
    if (std::string why = oversize(head); !why.empty()) return {0, 0, std::move(why)};
    // The casts cannot overflow, since oversize has already limited both sides to 8192.
    const auto width = static_cast<int>(bigEndian32(head.data() + 16));
    const auto height = static_cast<int>(bigEndian32(head.data() + 20));
    // A side of 0 passes the upper limits, so it needs a test of its own.
    if (width == 0 || height == 0) return {0, 0, "declares an empty picture"};
    return {width, height, {}};
}

Image Image::fromPngFile(const std::string& path) {
    if (path.empty()) return failed("no file name");
    if (std::string why = oversize(fileHead(path)); !why.empty()) return failed(std::move(why));
    return Image(cairo_image_surface_create_from_png(path.c_str()));
}

Image Image::fromPngData(std::string_view bytes) {
    if (bytes.empty()) return failed("no data");
    if (std::string why = oversize(bytes.substr(0, kHeaderBytes)); !why.empty()) return failed(std::move(why));
    // The cursor can live on the stack because cairo finishes reading the stream before the call
    // returns.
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
    // Drawing that cairo still holds back must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + static_cast<std::ptrdiff_t>(y) * stride();
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
    return pixel;
}

// Leaving null behind keeps the destructor from dropping the reference the caller now owns.
cairo_surface_t* Image::releaseSurface() { return std::exchange(surface_, nullptr); }

bool Image::writePng(const std::string& path) const {
    return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace engine
