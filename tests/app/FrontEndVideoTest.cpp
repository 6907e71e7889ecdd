// Windows and presentation: the pure helpers as tables, and real windows on SDL's dummy video
// driver with its software renderer, read back with the renderer's pixel read.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <stdlib.h>

#include "app/FrontEnd.h"
#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "platform/Events.h"
#include "platform/Video.h"
#include "tests/app/NullController.h"
#include "ui/GamePlayState.h"

namespace {

TEST(IntegerScaleFit, Table)
{
    struct Case {
        int dw, dh, sw, sh;
        ScaleFit expect;
    };
    const Case cases[] = {
        {640, 400, 320, 200, {2, 0, 0}},
        {320, 200, 640, 400, {0, 160, 100}},  // does not fit once: scale 0
        {800, 600, 320, 200, {2, 80, 100}},
        {641, 401, 320, 200, {2, 0, 0}},  // 320 - 320, 200 - 200
        {700, 400, 320, 200, {2, 30, 0}},
        {320, 200, 320, 200, {1, 0, 0}},
        {321, 201, 320, 200, {1, 0, 0}},
        {960, 500, 320, 200, {2, 160, 50}},
    };
    for (const Case& c : cases) {
        ScaleFit f = IntegerScaleFit(c.dw, c.dh, c.sw, c.sh);
        EXPECT_EQ(f.scale, c.expect.scale) << c.dw << "x" << c.dh << " <- " << c.sw << "x" << c.sh;
        EXPECT_EQ(f.x, c.expect.x) << c.dw << "x" << c.dh;
        EXPECT_EQ(f.y, c.expect.y) << c.dw << "x" << c.dh;
    }
}

TEST(CopyScaledFaded, Table)
{
    struct Case {
        const char* name;
        int scale, fade;
        std::uint32_t expect;  // the copied value of source pixel 0x80FF8041
    };
    const Case cases[] = {
        {"fade 32 copies unchanged, alpha too", 1, 32, 0x80FF8041u},
        {"fade 40 counts as full", 2, 40, 0x80FF8041u},
        {"fade 16 halves, rounded down, opaque", 1, 16, 0xFF7F4020u},
        {"fade 0 is black", 3, 0, 0xFF000000u},
        {"fade 1", 1, 1, 0xFF070402u},
    };
    for (const Case& c : cases) {
        const std::uint32_t src[4] = {0x80FF8041u, 0x80FF8041u, 0x80FF8041u, 0x80FF8041u};
        const int dstW = 2 * c.scale + 1;  // one guard column
        std::vector<std::uint32_t> dst(static_cast<std::size_t>(dstW * (2 * c.scale + 1)), 0x12345678u);
        CopyScaledFaded(src, 2, 2, 2, dst.data(), dstW * 4, c.scale, c.fade);
        for (int y = 0; y <= 2 * c.scale; ++y) {
            for (int x = 0; x < dstW; ++x) {
                bool inside = x < 2 * c.scale && y < 2 * c.scale;
                EXPECT_EQ(dst[static_cast<std::size_t>(y * dstW + x)], inside ? c.expect : 0x12345678u)
                    << c.name << " at " << x << "," << y;
            }
        }
    }
    // Scale 0 writes nothing.
    std::uint32_t src = 0xFFFFFFFFu, dst = 7;
    CopyScaledFaded(&src, 1, 1, 1, &dst, 4, 0, 32);
    EXPECT_EQ(dst, 7u);
}

TEST(CopyScaledFaded, KeepsThePitchesApart)
{
    // Source pitch 3 pixels (one unused), destination pitch 16 bytes for a 2-pixel row.
    const std::uint32_t src[6] = {1, 2, 99, 3, 4, 99};
    std::uint32_t dst[8] = {};
    CopyScaledFaded(src, 2, 2, 3, dst, 16, 1, 32);
    EXPECT_EQ((std::vector<std::uint32_t>(dst, dst + 8)),
              (std::vector<std::uint32_t>{1, 2, 0, 0, 3, 4, 0, 0}));
}

TEST(SpectatorRenderSize, Table)
{
    struct Case {
        int w, h, max, ew, eh;
    };
    const Case cases[] = {
        {800, 600, 600, 800, 600}, {800, 600, 1080, 800, 600}, {800, 600, 300, 400, 300},
        {800, 600, 0, 800, 600},   {800, 600, -5, 800, 600},   {1000, 700, 333, 476, 333},
        {1, 600, 10, 1, 10},  // at least one pixel wide
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        SpectatorRenderSize(c.w, c.h, c.max, w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " max " << c.max;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " max " << c.max;
    }
}

// ---------------------------------------------------------------------------------------------

struct WindowFixture : ::testing::Test {
    std::unique_ptr<AppFrontEnd> fe;

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        fe = std::make_unique<AppFrontEnd>(FrontEndHooks{});
        fe->settings = std::make_shared<Settings>();
        fe->settings->spectatorWindow = false;
        fe->settings->fullscreen = false;
        fe->screen320->Resize(320, 200);
        fe->screen640->Resize(640, 400);
        fe->CreateWindows();
    }
    void TearDown() override
    {
        fe.reset();
        platform::ClearPushedEvents();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static void Fill(ScreenSurface& s, std::uint32_t argb)
    {
        for (auto& p : s.bitmap.pixels)
            p = argb;
    }
    std::vector<std::uint32_t> Read(platform::Renderer* r, int& w, int& h)
    {
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(platform::ReadPixels(r, px, w, h));
        return px;
    }
    void PumpSdl()
    {
        platform::Event e;
        while (platform::PollEvent(e))
            fe->ProcessEvent(e, nullptr);
    }
};

TEST_F(WindowFixture, CreatesTheMainWindowWithDoubleSizeTexture)
{
    ASSERT_NE(fe->mainWindow, nullptr);
    ASSERT_NE(fe->mainRenderer, nullptr);
    ASSERT_NE(fe->mainTexture, nullptr);
    int tw = 0, th = 0;
    platform::GetTextureSize(fe->mainTexture, tw, th);
    EXPECT_EQ(tw, 640);
    EXPECT_EQ(th, 400);
    EXPECT_EQ(fe->spectatorWindowHandle, nullptr);
    const char* title = SDL_GetWindowTitle(SDL_GetWindowFromID(platform::GetWindowId(fe->mainWindow)));
    EXPECT_EQ(std::string(title).rfind("Tovak ", 0), 0u);
}

TEST_F(WindowFixture, PresentsScaledAndFaded)
{
    struct Case {
        int fade;
        std::uint32_t expect;
    };
    const Case cases[] = {{32, 0xFF804020u}, {16, 0xFF402010u}, {0, 0xFF000000u}};
    for (const Case& c : cases) {
        Fill(*fe->screen320, 0xFF804020u);
        fe->screen320->fade = c.fade;
        fe->Flip();
        int w = 0, h = 0;
        auto px = Read(fe->mainRenderer, w, h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 400);
        // Scale 2 fills the whole 640x400 picture.
        for (auto [x, y] : {std::pair{0, 0}, {639, 399}, {320, 200}, {1, 398}})
            EXPECT_EQ(px[static_cast<std::size_t>(y * w + x)], c.expect)
                << "fade " << c.fade << " " << x << "," << y;
    }
}

// The presentation as it was: the screen scaled by a whole factor and faded in software into
// a staging image of the logical size, uploaded whole, and drawn over the whole window.
std::vector<std::uint32_t> PresentedTheOldWay(platform::Renderer* renderer, int lw, int lh,
                                              platform::ScaleMode mode, const ScreenSurface& screen, int& w,
                                              int& h)
{
    platform::Texture* texture = platform::CreateStreamingTexture(renderer, lw, lh);
    platform::SetTextureScaleMode(texture, mode);
    std::vector<std::uint32_t> staging(static_cast<std::size_t>(lw * lh), 0u);
    ScaleFit fit = IntegerScaleFit(lw, lh, screen.requestedWidth, screen.requestedHeight);
    if (fit.scale > 0)
        CopyScaledFaded(screen.bitmap.pixels.data(), screen.requestedWidth, screen.requestedHeight,
                        screen.bitmap.pitch, staging.data() + fit.y * lw + fit.x, lw * 4, fit.scale,
                        screen.fade);
    platform::UpdateTexture(texture, nullptr, staging.data(), lw * 4);
    platform::RenderClear(renderer);
    platform::RenderTexture(renderer, texture, nullptr, nullptr);
    platform::RenderPresent(renderer);
    std::vector<std::uint32_t> px;
    platform::ReadPixels(renderer, px, w, h);
    platform::DestroyTexture(texture);
    return px;
}

void FillPattern(ScreenSurface& s, std::uint32_t seed)
{
    for (auto& p : s.bitmap.pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xFF000000u | (seed >> 8);
    }
}

TEST_F(WindowFixture, ScaledByTheRendererShowsTheSamePixelsAsBefore)
{
    struct Case {
        int windowW, windowH;
        bool large;  // the 640x400 screen, else the 320x200 one
        int fade;
    };
    const Case cases[] = {
        {640, 400, false, 32},  {640, 400, false, 16},   {640, 400, true, 32},
        {640, 400, true, 3},    {1920, 1080, false, 32}, {1920, 1080, true, 32},
        {1920, 1080, true, 20}, {1000, 700, false, 0},   {1001, 401, false, 31},
    };
    SDL_Window* win = SDL_GetWindowFromID(platform::GetWindowId(fe->mainWindow));
    for (const Case& c : cases) {
        SDL_SetWindowSize(win, c.windowW, c.windowH);
        PumpSdl();
        ScreenSurface& screen = c.large ? *fe->screen640 : *fe->screen320;
        FillPattern(screen, static_cast<std::uint32_t>(c.windowW + c.fade));
        screen.fade = c.fade;
        fe->currentScreen = &screen;
        fe->Flip();
        int w = 0, h = 0;
        auto now = Read(fe->mainRenderer, w, h);
        ASSERT_EQ(w, c.windowW);
        ASSERT_EQ(h, c.windowH);
        int ow = 0, oh = 0;
        auto before =
            PresentedTheOldWay(fe->mainRenderer, 640, 400, platform::ScaleMode::Linear, screen, ow, oh);
        ASSERT_EQ(ow, w);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < now.size(); ++i)
            differ += now[i] != before[i];
        EXPECT_EQ(differ, 0u) << c.windowW << "x" << c.windowH << (c.large ? " large" : " small") << " fade "
                              << c.fade;
    }
}

TEST_F(WindowFixture, SpectatorWindowShowsTheSamePixelsAsBefore)
{
    fe->settings->spectatorWindow = true;
    fe->settings->maxSpectatorRenderHeight = 300;  // rendered at 480x300, scaled to the window
    fe->CreateWindows();
    SDL_Window* win = SDL_GetWindowFromID(platform::GetWindowId(fe->spectatorWindowHandle));
    SDL_SetWindowSize(win, 800, 500);
    PumpSdl();
    int lw = 0, lh = 0;
    platform::GetTextureSize(fe->spectatorCanvas, lw, lh);
    ASSERT_EQ(lh, 300);
    fe->screen640->Resize(320, 200);
    for (int fade : {32, 12}) {
        FillPattern(*fe->screen640, static_cast<std::uint32_t>(fade));
        fe->screen640->fade = fade;
        fe->Flip();
        int w = 0, h = 0;
        auto now = Read(fe->spectatorRenderer, w, h);
        int ow = 0, oh = 0;
        auto before = PresentedTheOldWay(fe->spectatorRenderer, lw, lh, platform::ScaleMode::Nearest,
                                         *fe->screen640, ow, oh);
        ASSERT_EQ(now.size(), before.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < now.size(); ++i)
            differ += now[i] != before[i];
        EXPECT_EQ(differ, 0u) << "fade " << fade;
    }
}

TEST_F(WindowFixture, WiderWindowShowsLetterboxBars)
{
    SDL_Window* win = SDL_GetWindowFromID(platform::GetWindowId(fe->mainWindow));
    SDL_SetWindowSize(win, 800, 400);
    PumpSdl();
    Fill(*fe->screen320, 0xFF00FF00u);
    fe->screen320->fade = 32;
    fe->Flip();
    int w = 0, h = 0;
    auto px = Read(fe->mainRenderer, w, h);
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 400);
    EXPECT_EQ(px[static_cast<std::size_t>(200 * w + 10)] & 0xFFFFFFu, 0u);   // left bar
    EXPECT_EQ(px[static_cast<std::size_t>(200 * w + 790)] & 0xFFFFFFu, 0u);  // right bar
    EXPECT_EQ(px[static_cast<std::size_t>(200 * w + 400)], 0xFF00FF00u);     // picture
    EXPECT_EQ(px[static_cast<std::size_t>(200 * w + 81)], 0xFF00FF00u);
}

TEST_F(WindowFixture, LargeScreenInSmallTextureStaysBlack)
{
    fe->SetDoubleSize(false);
    int tw = 0, th = 0;
    platform::GetTextureSize(fe->mainTexture, tw, th);
    EXPECT_EQ(tw, 320);
    Fill(*fe->screen640, 0xFFFFFFFFu);
    fe->screen640->fade = 32;
    fe->currentScreen = fe->screen640;
    fe->Flip();
    int w = 0, h = 0;
    auto px = Read(fe->mainRenderer, w, h);
    ASSERT_FALSE(px.empty());
    for (std::uint32_t p : px)
        ASSERT_EQ(p & 0xFFFFFFu, 0u);
}

TEST_F(WindowFixture, ScaleChangeClearsTheOldPicture)
{
    // 640x400 shown at scale 1, then the 320x200 screen at scale 2 would cover it anyway;
    // use a 300x200 request so the smaller picture leaves a border that must be black.
    Fill(*fe->screen640, 0xFFFFFFFFu);
    fe->screen640->fade = 32;
    fe->currentScreen = fe->screen640;
    fe->Flip();
    fe->screen320->Resize(300, 200);
    Fill(*fe->screen320, 0xFF0000FFu);
    fe->screen320->fade = 32;
    fe->currentScreen = fe->screen320;
    fe->Flip();
    int w = 0, h = 0;
    auto px = Read(fe->mainRenderer, w, h);
    EXPECT_EQ(px[static_cast<std::size_t>(200 * w + 5)] & 0xFFFFFFu, 0u);  // the border left of x 20
    EXPECT_EQ(px[static_cast<std::size_t>(200 * w + 320)], 0xFF0000FFu);
}

TEST_F(WindowFixture, EachWindowClearsOnItsOwnScaleChange)
{
    fe->settings->spectatorWindow = true;
    fe->settings->maxSpectatorRenderHeight = 0;
    fe->CreateWindows();
    ASSERT_NE(fe->spectatorCanvas, nullptr);
    int tw = 0, th = 0;
    platform::GetTextureSize(fe->spectatorCanvas, tw, th);
    ASSERT_EQ(tw, 640);
    Fill(*fe->screen320, 0xFF0000FFu);
    fe->screen320->fade = 32;
    // The spectator window first shows a full 640x400 picture at scale 1 ...
    Fill(*fe->screen640, 0xFFFFFFFFu);
    fe->screen640->fade = 32;
    fe->Flip();
    // ... then a 300x200 one at scale 2, the scale the main window used last frame too.
    fe->screen640->Resize(300, 200);
    Fill(*fe->screen640, 0xFF00FF00u);
    fe->Flip();
    int w = 0, h = 0;
    auto px = Read(fe->spectatorRenderer, w, h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[static_cast<std::size_t>((h / 2) * w + 5)] & 0xFFFFFFu, 0u);  // old white is gone
    EXPECT_EQ(px[static_cast<std::size_t>((h / 2) * w + w / 2)], 0xFF00FF00u);
}

TEST_F(WindowFixture, ResizeEventRecreatesTheTextures)
{
    platform::Event e;
    e.type = platform::EventType::WindowResized;
    e.windowId = platform::GetWindowId(fe->mainWindow);
    e.width = 700;
    e.height = 500;
    fe->ProcessEvent(e, nullptr);
    ASSERT_NE(fe->mainTexture, nullptr);
    int tw = 0, th = 0;
    platform::GetTextureSize(fe->mainTexture, tw, th);
    EXPECT_EQ(tw, 640);  // the texture follows the double size, not the window
    fe->Flip();
}

TEST_F(WindowFixture, FullScreenDoubleSizeAndSpectatorToggles)
{
    // Each step rebuilds windows, renderers and textures; the sanitizers see any double free.
    platform::Event f11 =
        platform::MakeKeyEvent(true, platform::ScancodeF11, 0, false, platform::GetWindowId(fe->mainWindow));
    fe->ProcessEvent(f11, nullptr);
    EXPECT_TRUE(fe->settings->fullscreen);
    EXPECT_TRUE(platform::IsWindowFullscreen(fe->mainWindow));
    fe->ProcessEvent(f11, nullptr);
    EXPECT_FALSE(fe->settings->fullscreen);
    EXPECT_EQ(fe->windowWidth, 640);

    fe->SetFullscreen(true);
    fe->SetFullscreen(true);  // unchanged: nothing
    fe->SetFullscreen(false);
    fe->SetDoubleSize(false);
    EXPECT_EQ(fe->windowWidth, 320);
    fe->SetDoubleSize(true);

    fe->settings->spectatorWindow = true;
    fe->settings->maxSpectatorRenderHeight = 200;
    fe->CreateWindows();
    ASSERT_NE(fe->spectatorWindowHandle, nullptr);
    ASSERT_NE(fe->spectatorTexture, nullptr);
    int tw = 0, th = 0;
    platform::GetTextureSize(fe->spectatorTexture, tw, th);
    EXPECT_EQ(th, 200);  // 640x400 window limited to 200 rows
    EXPECT_EQ(tw, 320);
    EXPECT_EQ(fe->screen640->requestedWidth, 320);
    EXPECT_TRUE(fe->IsSpectatorActive());
    fe->CreateWindows();  // again with the window kept
    // F11 in the spectator window toggles its own full screen.
    platform::Event sf11 = platform::MakeKeyEvent(true, platform::ScancodeF11, 0, false,
                                                  platform::GetWindowId(fe->spectatorWindowHandle));
    fe->ProcessEvent(sf11, nullptr);
    EXPECT_TRUE(fe->spectatorFullscreen);
    EXPECT_FALSE(fe->settings->fullscreen);
    fe->ProcessEvent(sf11, nullptr);
    EXPECT_FALSE(fe->spectatorFullscreen);
    Fill(*fe->screen640, 0xFF112233u);
    fe->screen640->fade = 32;
    fe->Flip();
    int w = 0, h = 0;
    auto px = Read(fe->spectatorRenderer, w, h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[static_cast<std::size_t>((h / 2) * w + w / 2)], 0xFF112233u);

    fe->settings->spectatorWindow = false;
    fe->CreateWindows();
    EXPECT_EQ(fe->spectatorWindowHandle, nullptr);
    EXPECT_EQ(fe->spectatorTexture, nullptr);
    EXPECT_FALSE(fe->IsSpectatorActive());
    fe->Flip();
}

// A match that never ends; counts what it is asked to draw.
class DrawCountingController : public NullController {
public:
    void Draw(ScreenSurface&, bool spectator) override { ++(spectator ? spectatorDraws : mainDraws); }
    bool IsRunning() override { return true; }

    int mainDraws = 0;
    int spectatorDraws = 0;
};

// A match frame draws the spectator screen only for a window that shows it. A close request
// of the spectator window (as SDL sends it with two windows open) closes that window as its
// menu switch does; the main window's ends the program.
TEST_F(WindowFixture, SpectatorScreenIsDrawnOnlyForAWindowAndEachWindowCloses)
{
    auto ctl = std::make_shared<DrawCountingController>();
    fe->controller = ctl;
    fe->PushState(std::make_unique<GamePlayState>(GamePlayNetwork{}));
    std::uint64_t now = fe->lastFrameTicks;
    fe->clock.ticks = [&now] { return now; };
    fe->clock.delay = [&now](std::uint32_t ms) { now += ms; };
    auto frame = [&](int mainDraws, int spectatorDraws) {
        ASSERT_TRUE(fe->RunFrame());
        EXPECT_EQ(ctl->mainDraws, mainDraws);
        EXPECT_EQ(ctl->spectatorDraws, spectatorDraws);
    };
    frame(1, 0);                        // no spectator window: the default
    fe->currentScreen = fe->screen640;  // the single view of a replay shows it in the main window
    frame(2, 1);
    fe->currentScreen = fe->screen320;
    fe->settings->spectatorWindow = true;
    fe->CreateWindows();
    frame(3, 2);

    auto closeRequest = [](platform::Window* window) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = platform::GetWindowId(window);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    closeRequest(fe->spectatorWindowHandle);
    frame(4, 2);
    EXPECT_EQ(fe->spectatorWindowHandle, nullptr);
    EXPECT_EQ(fe->spectatorRenderer, nullptr);
    EXPECT_FALSE(fe->settings->spectatorWindow);
    ASSERT_NE(fe->mainWindow, nullptr);
    frame(5, 2);

    closeRequest(fe->mainWindow);
    EXPECT_FALSE(fe->RunFrame());
    // A request pumped outside the loop marks the program as ending, as a quit event does.
    platform::Event close;
    close.type = platform::EventType::WindowClose;
    close.windowId = platform::GetWindowId(fe->mainWindow);
    fe->ProcessEvent(close, nullptr);
    EXPECT_FALSE(fe->running);
}

TEST_F(WindowFixture, SpectatorLevelLayerUnderTheOverlay)
{
    fe->settings->spectatorWindow = true;
    fe->settings->maxSpectatorRenderHeight = 0;
    fe->CreateWindows();
    ASSERT_NE(fe->spectatorRenderer, nullptr);
    ScreenSurface& s = *fe->screen640;
    // Transparent overlay except one opaque row band at the top.
    Fill(s, 0x00000000u);
    for (int x = 0; x < s.bitmap.width; ++x)
        s.bitmap.pixels[static_cast<std::size_t>(x)] = 0xFFFF0000u;
    s.fade = 32;
    Bitmap level;
    level.Allocate(100, 50);
    for (auto& p : level.pixels)
        p = 0xFF0000FFu;
    s.levelPicture = &level;
    s.levelPictureWidth = 100;
    s.levelPictureHeight = 50;
    s.levelTextureWidth = 128;
    s.levelTextureHeight = 64;
    s.levelDestX = 0;
    s.levelDestY = 0;
    s.levelDestWidth = s.bitmap.width;
    s.levelDestHeight = s.bitmap.height;
    fe->Flip();
    EXPECT_EQ(fe->levelTextureWidth, 128);
    EXPECT_TRUE(fe->spectatorPartialUpload);
    EXPECT_EQ(s.levelPicture, nullptr);  // cleared after presenting
    int w = 0, h = 0;
    auto px = Read(fe->spectatorRenderer, w, h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[static_cast<std::size_t>((h / 2) * w + w / 2)], 0xFF0000FFu);  // level shows through
    EXPECT_EQ(px[static_cast<std::size_t>(0 * w + w / 2)], 0xFFFF0000u);        // overlay row on top

    // A frame without a level picture falls back to the plain presentation.
    fe->Flip();
    EXPECT_FALSE(fe->spectatorPartialUpload);
}

}  // namespace

namespace {

// The program's read root when the user folder is new: an empty user folder over the data
// folder. The icons come from the data layer through the nodes.
TEST_F(WindowFixture, IconsComeFromTheDataLayerUnderAnEmptyUserFolder)
{
    char pattern[] = "/tmp/tovak-icons-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string user = pattern;
    fe.reset();
    fe = std::make_unique<AppFrontEnd>(FrontEndHooks{});
    fe->settings = std::make_shared<Settings>();
    fe->settings->spectatorWindow = true;
    fe->settings->fullscreen = false;
    fe->readRoot =
        FsNode(JoinNodes(NodeFromNativePath(user).GetImp(), NodeFromNativePath(TOVAK_DATA_DIR).GetImp()));
    fe->screen320->Resize(320, 200);
    fe->screen640->Resize(640, 400);
    fe->CreateWindows();
    EXPECT_TRUE(fe->mainIconSet);
    EXPECT_TRUE(fe->spectatorIconSet);
    // A file that is not an image is skipped.
    std::filesystem::create_directories(user + "/Resources");
    std::ofstream(user + "/Resources/icon.png") << "not a picture";
    EXPECT_FALSE(fe->SetIcon(fe->mainWindow, "icon.png"));
    std::filesystem::remove_all(user);
}

}  // namespace
