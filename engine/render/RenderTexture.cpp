/*
 * Keeps a picture that nodes draw into between begin and end, and shows it as a node. Drawing is
 * redirected by pushing the picture onto the renderer's target stack, so begin and end must nest
 * with other pushes. Clearing and reading also involve the renderer, which may hold a copy of the
 * picture.
 */
#include "engine/render/RenderTexture.h"

#include "engine/base/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height) { return createNode<RenderTexture>(width, height); }

bool RenderTexture::init(int width, int height) {
    if (width < 1 || height < 1) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    texture_ = Texture2D::createWithSurface(surface);
    // The local reference is dropped whether or not the texture could be made.
    cairo_surface_destroy(surface);
    if (!texture_) return false;
    setContentSize(texture_->getContentSize());
    return true;
}

void RenderTexture::begin() {
    // A second begin is ignored, so one end always matches one pushed target.
    if (drawing_) return;
    clear(Color4B{0, 0, 0, 0});
    const float h = static_cast<float>(getPixelHeight());
    // Flips y, as surfaces have row 0 at the top: with a height of 100, design y 30 lands at 70.
    Director::getInstance()->getRenderer().pushTarget(*texture_, AffineTransform{1, 0, 0, -1, 0, h});
    drawing_ = true;
}

void RenderTexture::end() {
    if (!drawing_) return;
    Director::getInstance()->getRenderer().popTarget();
    texture_->markDirty();
    drawing_ = false;
}

void RenderTexture::clear(Color4B color) {
    cairo_t* cr = cairo_create(texture_->getSurface());
    // SOURCE replaces the pixels; with cairo's default operator a transparent colour would leave
    // the old picture in place.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    texture_->markDirty();
    Director::getInstance()->getRenderer().clearTarget(*texture_, color);
}

std::vector<std::uint32_t> RenderTexture::readPixels() const {
    const int w = getPixelWidth();
    const int h = getPixelHeight();
    std::vector<std::uint32_t> pixels;
    // The renderer's own pixels take precedence; the surface is read only when it returns false.
    if (Director::getInstance()->getRenderer().readTargetPixels(*texture_, pixels)) return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = texture_->pixelAt(x, y);
            const std::uint32_t a = argb >> 24;
            const std::uint32_t r = (argb >> 16) & 0xffu;
            const std::uint32_t g = (argb >> 8) & 0xffu;
            const std::uint32_t b = argb & 0xffu;
            // Swaps red and blue: 0x80402010 becomes 0x80102040.
            pixels.push_back(r | (g << 8) | (b << 16) | (a << 24));
        }
    }
    return pixels;
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& transform) {
    TextureQuad quad;
    quad.texture = texture_.get();
    quad.rect = Rect(0, 0, static_cast<float>(getPixelWidth()), static_cast<float>(getPixelHeight()));
    quad.transform = transform;
    quad.size = getContentSize();
    quad.opacity = getDisplayedOpacity();
    renderer.drawTexture(quad);
}

}  // namespace engine
