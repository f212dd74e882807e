#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/AffineBlit.h"

// The turned-picture blit on a slot spinner's picture (420 x 420, a transparent surround),
// turned 30 degrees and drawn whole into a 640 x 640 target, next to a copy of as many
// pixels. `ns_per_pixel` is per pixel of the picture's area. Each path draws the picture
// prepared, as the renderer does: rows trimmed to the outline of its visible texels, clear
// tiles within jumped over. The `each_sample` cases are the one-by-one paths (sse2 on x86,
// plain on arm64) on the picture unprepared, trimmed to its rectangle only, testing every
// sample; a path the processor lacks is skipped.
namespace {

using Path = engine::AffineBlit::Path;

constexpr int kTarget = 640;

cairo_surface_t* spinner() {
    static cairo_surface_t* picture = [] {
        cairo_surface_t* s = cairo_image_surface_create_from_png(WHIRLIGO_RESOURCE_DIR "/res/spinner/46.png");
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return static_cast<cairo_surface_t*>(nullptr);
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                           cairo_image_surface_get_height(s));
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return argb;
    }();
    return picture;
}

void report(benchmark::State& state, double pixels) {
    // A rate of pixels per nanosecond, inverted.
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TurnedBlit(benchmark::State& state, Path path, bool spans, double alpha, bool additive) {
    cairo_surface_t* picture = spinner();
    if (!picture) return state.SkipWithError("no spinner picture in the resources");
    if (!engine::AffineBlit::supported(path)) return state.SkipWithError("this processor lacks the path");
    cairo_surface_t* copy = cairo_surface_create_similar_image(picture, CAIRO_FORMAT_ARGB32, 420, 420);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (spans) engine::AffineBlit::prepare(copy, 1);
    cairo_matrix_t toPicture;
    cairo_matrix_init_translate(&toPicture, 210, 210);
    cairo_matrix_rotate(&toPicture, 30 * M_PI / 180);
    cairo_matrix_translate(&toPicture, -kTarget / 2.0, -kTarget / 2.0);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTarget, kTarget);
    const engine::AffineBlit blit(copy, toPicture, alpha, additive, path);
    for (auto _ : state) {
        blit.draw(target, 0, engine::PixelRect{0, 0, kTarget, kTarget});
        benchmark::ClobberMemory();
    }
    report(state, 420.0 * 420.0);
    cairo_surface_destroy(target);
    cairo_surface_destroy(copy);
}

void BM_Copy(benchmark::State& state) {
    cairo_surface_t* from = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 420, 420);
    cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTarget, kTarget);
    for (auto _ : state) {
        for (int y = 0; y < 420; ++y) {
            std::memcpy(cairo_image_surface_get_data(to) + y * cairo_image_surface_get_stride(to),
                        cairo_image_surface_get_data(from) + y * cairo_image_surface_get_stride(from), 420 * 4);
        }
        benchmark::ClobberMemory();
    }
    report(state, 420.0 * 420.0);
    cairo_surface_destroy(from);
    cairo_surface_destroy(to);
}

}  // namespace

BENCHMARK(BM_Copy);
BENCHMARK_CAPTURE(BM_TurnedBlit, sse2_each_sample, Path::Sse2, false, 1.0, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, plain_each_sample, Path::Plain, false, 1.0, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, plain, Path::Plain, true, 1.0, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, sse2, Path::Sse2, true, 1.0, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, avx2, Path::Avx2, true, 1.0, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, avx2_faded, Path::Avx2, true, 0.6, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, avx2_additive, Path::Avx2, true, 1.0, true);
BENCHMARK_CAPTURE(BM_TurnedBlit, avx512, Path::Avx512, true, 1.0, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, avx512_faded, Path::Avx512, true, 0.6, false);
BENCHMARK_CAPTURE(BM_TurnedBlit, avx512_additive, Path::Avx512, true, 1.0, true);
BENCHMARK_CAPTURE(BM_TurnedBlit, neon, Path::Neon, true, 1.0, false);
