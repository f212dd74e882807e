#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;

/// A picture ready to draw: a cairo image surface, ARGB32 with premultiplied alpha in
/// native-endian 32-bit pixels, row 0 at the top of the picture as stored. One pixel is one
/// design unit at scale 1. A texture of a PNG file knows its size from the file's header and
/// decodes its pixels when they are first needed (drawn, read or tested for opacity).
class Texture2D : public Ref {
public:
    /// The picture of the PNG file at `path` (absolute), which declares `width` × `height`
    /// pixels; nothing is decoded yet. Null for an empty size.
    static Texture2D* createWithPngFile(const std::string& path, int width, int height);
    /// Shares `surface` (one reference is taken); null when it is not a usable image surface.
    static Texture2D* createWithSurface(cairo_surface_t* surface);
    /// Takes the image's surface; null for an invalid image.
    static Texture2D* createWithImage(Image&& image);
    /// Copies `width` × `height` premultiplied ARGB pixels, rows top first, `width` pixels a row.
    static Texture2D* createWithPixels(const std::uint32_t* argb, int width, int height);
    ~Texture2D() override;

    /// Pixels.
    [[nodiscard]] int getPixelWidth() const { return width_; }
    [[nodiscard]] int getPixelHeight() const { return height_; }
    /// The pixel size in design units.
    [[nodiscard]] Size getContentSize() const {
        return Size(static_cast<float>(width_), static_cast<float>(height_));
    }
    /// Borrowed; lives as long as the texture. Decodes the whole picture first when it is not yet.
    [[nodiscard]] cairo_surface_t* getSurface() const {
        if (!used_) decodeForUse();
        return surface_;
    }
    /// True once pixels are there, whole or reduced for small drawings.
    [[nodiscard]] bool isDecoded() const { return surface_ != nullptr || reduced_ != nullptr; }
    /// True once the whole picture's pixels are there.
    [[nodiscard]] bool isDecodedWhole() const { return surface_ != nullptr; }
    /// Decodes the picture now unless it holds its whole pixels or a reduction by at most
    /// `halvings`: whole for 0, else reduced by `halvings` halvings (PictureHalver) as its rows
    /// are read, so that the whole picture is never held. A file that does not decode gives
    /// transparent pixels of the size asked for; its log line follows on the texture's first use.
    /// Textures of different files may decode on different threads at once while nothing else
    /// touches them.
    void decode(int halvings = 0) const;
    /// The picture halved exactly `halvings` (1 or more) times when the texture holds it so
    /// reduced and not whole, decoding it so first when it holds no pixels or a coarser
    /// reduction; null otherwise.
    /// Borrowed, until the texture decodes or lets go of its pixels.
    [[nodiscard]] cairo_surface_t* getReducedSurface(int halvings) const;
    /// How many times a picture of `width` × `height` pixels drawn at `texelScale` device pixels
    /// per texel is halved before it is drawn: until the scale is 1/2 or more, at most 6 times,
    /// and only while both sides are 32 pixels or more.
    [[nodiscard]] static int halvingsFor(double texelScale, int width, int height);
    /// The halvings of the reduction a copy resampled to `texelScale` is made from: one at least
    /// 4/3 the copy's size, where cairo's good filter averages texels instead of interpolating
    /// between them. Never more than halvingsFor.
    [[nodiscard]] static int halvingsToResample(double texelScale, int width, int height) {
        return halvingsFor(texelScale * 4 / 3, width, height);
    }
    /// Premultiplied ARGB of pixel (x, y), row 0 at the top; 0 outside the picture.
    [[nodiscard]] std::uint32_t pixelAt(int x, int y) const;
    /// Alpha (0–255) of pixel (x, y), row 0 at the top; 0 outside the picture.
    [[nodiscard]] std::uint8_t alphaAt(int x, int y) const { return static_cast<std::uint8_t>(pixelAt(x, y) >> 24); }
    /// The resolved file the texture was loaded from; empty for made textures.
    [[nodiscard]] const std::string& getPath() const { return path_; }
    /// The name the game knows the picture by: the file name the cache first loaded it under,
    /// as the game gave it, or the key a made texture is kept under; empty for a texture no
    /// cache holds.
    [[nodiscard]] const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    /// Call after drawing into the surface so that cached copies are refreshed.
    void markDirty();
    /// Drops the decoded pixels, whole or reduced, of a file's picture that nothing drew into and
    /// nothing else holds (the renderer keeps its reduced copies), so that a picture only ever
    /// shown small does not keep them; its next use decodes it again. False when it drops none.
    bool releasePixels();
    /// True once releasePixels dropped the pixels, until they are decoded again.
    [[nodiscard]] bool isReleased() const { return released_ && !isDecoded(); }
    /// True when every pixel is fully opaque (checked once per change). A file's picture holding
    /// no pixels yet is decoded to tell, reduced by `halvings` for a drawing that small.
    [[nodiscard]] bool isOpaque(int halvings = 0) const;
    /// Counts markDirty calls, so that copies made from the picture can tell they are stale.
    [[nodiscard]] unsigned getVersion() const { return version_; }

protected:
    explicit Texture2D(cairo_surface_t* surface);
    Texture2D(const std::string& path, int width, int height);

private:
    /// decode(), then the log line of a file that did not decode.
    void decodeForUse() const;
    void decodeWhole() const;
    void decodeReduced(int halvings) const;
    /// The log line of a file that did not decode, once.
    void logDecodeError() const;

    // Null until a lazily decoded picture is needed whole.
    mutable cairo_surface_t* surface_;
    // The picture reduced by reducedHalvings_ when it was decoded for small drawings.
    mutable cairo_surface_t* reduced_ = nullptr;
    mutable int reducedHalvings_ = 0;
    int width_;
    int height_;
    std::string path_;
    std::string name_;
    unsigned version_ = 0;
    mutable int opaque_ = -1;  // unknown until asked
    // Why the file did not decode, logged on the texture's first use.
    mutable std::string decodeError_;
    // False for the picture of a file until its first use whole.
    mutable bool used_ = true;
    mutable bool errorLogged_ = false;
    bool released_ = false;
};

}  // namespace engine
