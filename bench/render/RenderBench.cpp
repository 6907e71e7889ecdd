// Drawing one match frame with full object pools, the level blit, and presenting a 640x400
// screen into a 1920x1080 staging image.
#include <benchmark/benchmark.h>

#include <vector>

#include <SDL.h>

#include "app/FrontEnd.h"
#include "platform/Video.h"
#include "render/ViewportDraw.h"
#include "tests/render/DrawTestTc.h"

namespace {

using namespace drawtest;

// Every pool slot used and the particle list full, spread over the level.
void FillPools(Match& m)
{
    Game& g = *m.game;
    const Common& c = *m.common;
    uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((uint64_t(seed >> 8) * n) >> 24);
    };
    while (!g.bonuses.IsFull()) {
        BonusObject* o = g.bonuses.Allocate();
        *o = BonusObject{1, next(504) << 16, next(350) << 16, 0, next(2), 100, next(3)};
    }
    while (!g.sobjects.IsFull()) {
        SObject* o = g.sobjects.Allocate();
        *o = SObject{1, next(504), next(350), 0, next(5), 0};
    }
    while (!g.wobjects.IsFull()) {
        const auto* type = &c.weapons[next(3)];
        const int32_t x = next(504) << 16, y = next(350) << 16;
        WObject* o = g.wobjects.Allocate(x, y);
        o->type = type;
        o->frame = next(40);
    }
    while (!g.nobjects.IsFull()) {
        const auto* type = &c.nobjects[next(2)];
        const int32_t x = next(504) << 16, y = next(350) << 16;
        NObject* o = g.nobjects.Allocate(x, y);
        o->type = type;
        o->frame = 2 + next(10);
    }
    g.particles.assign(700, BObject{});
    g.particleCapacity = 700;
    g.particleCount = 700;
    for (BObject& p : g.particles)
        p = BObject{next(504) << 16, next(350) << 16, 0, 0, 80 + next(4)};
}

void BM_DrawMatchFrameFullPools(benchmark::State& state)
{
    Match m;
    FillPools(m);
    m.worms[1]->ninjarope.out = true;
    m.worms[1]->ninjarope.pos = {200 << 16, 40 << 16};
    ScreenSurface surface;
    PrepareSurface(surface, *m.common, state.range(0) != 0);
    for (auto _ : state) {
        DrawGame(*m.game, surface, 2, false, false);
        ++m.game->frameCount;
        benchmark::DoNotOptimize(surface.bitmap.pixels.data());
    }
    state.SetLabel(state.range(0) ? "modern" : "classic");
}
BENCHMARK(BM_DrawMatchFrameFullPools)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawLevelBlit(benchmark::State& state)
{
    Match m;
    ScreenSurface surface;
    PrepareSurface(surface, *m.common, false);
    surface.bitmap.SetClip(0, 0, 158, 158);
    for (auto _ : state) {
        surface.bitmap.DrawLevel(m.game->level, -40, -20);
        benchmark::DoNotOptimize(surface.bitmap.pixels.data());
    }
}
BENCHMARK(BM_DrawLevelBlit)->Unit(benchmark::kMicrosecond);

void BM_CopyScaledFaded640To1080(benchmark::State& state)
{
    std::vector<uint32_t> src(640 * 400, 0xFF336699u);
    std::vector<uint32_t> dst(1920 * 1080);
    ScaleFit fit = IntegerScaleFit(1920, 1080, 640, 400);
    uint32_t* origin = dst.data() + fit.y * 1920 + fit.x;
    int fade = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CopyScaledFaded(src.data(), 640, 400, 640, origin, 1920 * 4, fit.scale, fade);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetLabel(fade >= 32 ? "unfaded" : "faded");
}
BENCHMARK(BM_CopyScaledFaded640To1080)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// A 1920x1080 window with SDL's software renderer on the dummy video driver.
struct Window1080 {
    platform::Window* window = nullptr;
    platform::Renderer* renderer = nullptr;
    Window1080()
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = platform::CreateWindow("bench", 1920, 1080, false);
        renderer = platform::CreateRenderer(window);
        platform::SetLogicalSize(renderer, 1920, 1080);
    }
    ~Window1080()
    {
        platform::DestroyRenderer(renderer);
        platform::DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void Screen640(ScreenSurface& screen, int fade)
{
    screen.Resize(640, 400);
    for (auto& p : screen.bitmap.pixels)
        p = 0xFF336699u;
    screen.fade = fade;
}

// The game's own work per presented frame at 1920x1080, as it was: the 640x400 screen scaled
// and faded into a window-sized staging image, and all of it uploaded.
void BM_PresentWork1080WindowSized(benchmark::State& state)
{
    Window1080 w;
    ScreenSurface screen;
    Screen640(screen, static_cast<int>(state.range(0)));
    platform::Texture* texture = platform::CreateStreamingTexture(w.renderer, 1920, 1080);
    std::vector<uint32_t> staging(1920 * 1080);
    ScaleFit fit = IntegerScaleFit(1920, 1080, 640, 400);
    for (auto _ : state) {
        CopyScaledFaded(screen.bitmap.pixels.data(), 640, 400, screen.bitmap.pitch,
                        staging.data() + fit.y * 1920 + fit.x, 1920 * 4, fit.scale, screen.fade);
        platform::UpdateTexture(texture, nullptr, staging.data(), 1920 * 4);
        benchmark::DoNotOptimize(staging.data());
    }
    state.SetLabel(state.range(0) >= 32 ? "unfaded" : "faded");
}
BENCHMARK(BM_PresentWork1080WindowSized)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// The game's own work per presented frame at 1920x1080 now: the screen uploaded at its own
// size (faded first when it is dark), for the renderer to scale.
void BM_PresentWork1080ScreenSized(benchmark::State& state)
{
    Window1080 w;
    ScreenSurface screen;
    Screen640(screen, static_cast<int>(state.range(0)));
    FramePicture frame;
    std::vector<uint32_t> faded;
    for (auto _ : state) {
        UploadFramePicture(w.renderer, frame, screen, faded);
        benchmark::DoNotOptimize(faded.data());
    }
    state.SetLabel(state.range(0) >= 32 ? "unfaded" : "faded");
}
BENCHMARK(BM_PresentWork1080ScreenSized)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// A whole present at 1920x1080 through the front end, SDL's software scaling included (a GPU
// renderer does that part itself).
void BM_PresentSurface1080WithSoftwareRenderer(benchmark::State& state)
{
    Window1080 w;
    AppFrontEnd fe{FrontEndHooks{}};
    ScreenSurface screen;
    Screen640(screen, static_cast<int>(state.range(0)));
    platform::Texture* canvas = platform::CreateTargetTexture(w.renderer, 1920, 1080);
    FramePicture frame;
    for (auto _ : state)
        fe.PresentSurface(w.renderer, canvas, frame, screen);
    state.SetLabel(state.range(0) >= 32 ? "unfaded" : "faded");
}
BENCHMARK(BM_PresentSurface1080WithSoftwareRenderer)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
