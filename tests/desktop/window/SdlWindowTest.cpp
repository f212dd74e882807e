#include <SDL2/SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SdlWindow.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 160;

// Windows on SDL's offscreen driver: a real window surface in memory, no display needed.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string why;
        window_ = SdlWindow::open("test", kWidth, kHeight, false, why);
        ASSERT_NE(window_, nullptr) << why;
        frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        fill({0, 0, kWidth, kHeight}, 0xff102030u);
    }
    void TearDown() override {
        if (frame_) cairo_surface_destroy(frame_);
        window_.reset();
    }

    void fill(const engine::PixelRect& r, std::uint32_t colour) {
        cairo_surface_flush(frame_);
        auto* data = cairo_image_surface_get_data(frame_);
        const int stride = cairo_image_surface_get_stride(frame_);
        for (int y = std::max(r.y0, 0); y < std::min(r.y1, kHeight); ++y) {
            for (int x = std::max(r.x0, 0); x < std::min(r.x1, kWidth); ++x) {
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = colour;
            }
        }
        cairo_surface_mark_dirty(frame_);
    }
    [[nodiscard]] std::uint32_t framePixel(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(frame_) +
                                                      y * cairo_image_surface_get_stride(frame_))[x];
    }
    // The window's pixel as 0xffRRGGBB, in frame coordinates.
    [[nodiscard]] std::uint32_t shown(int x, int y) const {
        SDL_Surface* s = SDL_GetWindowSurface(window_->handle());
        const SDL_Rect box = window_->box();
        const auto* p = static_cast<const unsigned char*>(s->pixels) + (box.y + y) * s->pitch +
                        (box.x + x) * s->format->BytesPerPixel;
        Uint32 raw = 0;
        std::memcpy(&raw, p, s->format->BytesPerPixel);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
    }
    // Pixels where the window does not show the frame.
    [[nodiscard]] int stale() const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) n += shown(x, y) != framePixel(x, y);
        }
        return n;
    }

    std::unique_ptr<SdlWindow> window_;
    cairo_surface_t* frame_ = nullptr;
};

TEST_F(SdlWindowTest, ShowsTheFirstFrameWholeAndThenNothingUnchanged) {
    window_->present(frame_, {});
    EXPECT_EQ(window_->presented(), 1);
    EXPECT_EQ(stale(), 0);
    window_->present(frame_, {});
    EXPECT_EQ(window_->presented(), 1);
}

// A frame changed only inside its damage, again and again, with rectangles that overlap, touch
// the edges or reach past them: the window always shows the frame.
TEST_F(SdlWindowTest, ChangedRectanglesKeepTheWindowEqualToTheFrame) {
    window_->present(frame_, {});
    std::mt19937 random(11);
    for (int step = 0; step < 60; ++step) {
        std::vector<engine::PixelRect> damage;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(random() % (kWidth + 20)) - 10;
            const int y = static_cast<int>(random() % (kHeight + 20)) - 10;
            const engine::PixelRect r{x, y, x + 1 + static_cast<int>(random() % 40), y + 1 + static_cast<int>(random() % 40)};
            fill(r, 0xff000000u | (random() & 0xffffffu));
            damage.push_back(r);
        }
        window_->present(frame_, damage);
        ASSERT_EQ(stale(), 0) << "step " << step;
    }
    EXPECT_EQ(window_->presented(), 61);
}

// What lies outside the damage is not copied again: a change there stays unseen until it is
// named, and a window that must be repainted takes the frame whole.
TEST_F(SdlWindowTest, CopiesOnlyTheDamage) {
    window_->present(frame_, {});
    fill({0, 0, 10, 10}, 0xffff0000u);
    fill({50, 50, 60, 60}, 0xff00ff00u);
    window_->present(frame_, {{50, 50, 60, 60}});
    EXPECT_EQ(shown(55, 55), 0xff00ff00u);
    EXPECT_EQ(shown(5, 5), 0xff102030u);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(window_->handle());
    SDL_PushEvent(&exposed);
    SdlWindow::Input input;
    window_->poll(input);
    ASSERT_TRUE(window_->needsRepaint());
    window_->present(frame_, {});
    EXPECT_EQ(stale(), 0);
}

}  // namespace
