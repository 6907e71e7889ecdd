// Windows and presentation of the application object.
#include <cmath>
#include <cstring>

#include "app/FrontEnd.h"
#include "config/Settings.h"
#include "io/Stream.h"
#include "io/Strings.h"
#include "platform/Video.h"

// Keeps the two windows with their renderers and textures, and shows the screens' pixels in them.
// Flip presents and then waits for the frame deadline. A plain screen becomes a texture of its own
// size, enlarged by a whole factor onto the window's canvas; a match with a level picture is put
// together in the spectator window from a level texture and an overlay. Changes of mode go through
// CreateWindows, which makes new renderers, while a resize needs only RecreateWindowTextures.
// Textures die with their renderer, so their pointers are cleared along with it.
ScaleFit IntegerScaleFit(int dstW, int dstH, int srcW, int srcH)
{
    ScaleFit fit;
    if (srcW <= 0 || srcH <= 0)
        return fit;
    // The tighter direction decides. For 320x200 in 1000x700 both give 3, so x is 500 - 480 = 20
    // and y is 350 - 300 = 50. A source larger than the target gives 0, which callers take as
    // nothing to draw.
    int k = std::min(dstW / srcW, dstH / srcH);
    if (k < 0)
        k = 0;
    fit.scale = k;
    fit.x = dstW / 2 - srcW * k / 2;
    fit.y = dstH / 2 - srcH * k / 2;
    return fit;
}

void CopyScaledFaded(const std::uint32_t* src, int w, int h, int srcPitch, std::uint32_t* dst, int dstPitch,
                     int scale, int fade)
{
    if (scale <= 0 || w <= 0 || h <= 0)
        return;
    auto* dstBytes = reinterpret_cast<unsigned char*>(dst);
    // At full brightness and scale 1 the rows are copied whole, with their alpha bytes as they
    // are; the darkening paths below write alpha 255 instead.
    if (scale == 1 && fade >= 32) {
        for (int y = 0; y < h; ++y)
            std::memcpy(dstBytes + static_cast<std::ptrdiff_t>(y) * dstPitch,
                        src + static_cast<std::ptrdiff_t>(y) * srcPitch, static_cast<std::size_t>(w) * 4);
        return;
    }
    // A negative fade counts as 0 and gives black.
    std::uint32_t f = fade < 0 ? 0u : static_cast<std::uint32_t>(fade);
    if (scale == 1) {
        // One pixel for one: a plain loop over each row, which the compiler vectorises.
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* srow = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
            auto* drow =
                reinterpret_cast<std::uint32_t*>(dstBytes + static_cast<std::ptrdiff_t>(y) * dstPitch);
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = srow[x];
                // Each channel is multiplied by f/32 and rounded down: 200 at fade 16 is 3200 >> 5
                // = 100. Fade is below 32 here, so a channel cannot spill into its neighbour.
                std::uint32_t r = (((p >> 16) & 0xFFu) * f) >> 5;
                std::uint32_t g = (((p >> 8) & 0xFFu) * f) >> 5;
                std::uint32_t b = ((p & 0xFFu) * f) >> 5;
                drow[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
        return;
    }
    // Each source pixel fills a block: at scale 3, source row 2 is written to rows 6 to 8 and
    // column 2 to columns 6 to 8.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* srow = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
        for (int sy = 0; sy < scale; ++sy) {
            auto* drow = reinterpret_cast<std::uint32_t*>(
                dstBytes + static_cast<std::ptrdiff_t>(y * scale + sy) * dstPitch);
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = srow[x];
                if (fade < 32) {
                    std::uint32_t r = (((p >> 16) & 0xFF) * f) >> 5;
                    std::uint32_t g = (((p >> 8) & 0xFF) * f) >> 5;
                    std::uint32_t b = ((p & 0xFF) * f) >> 5;
                    p = 0xFF000000u | r << 16 | g << 8 | b;
                }
                std::uint32_t* d = drow + static_cast<std::ptrdiff_t>(x) * scale;
                for (int sx = 0; sx < scale; ++sx)
                    d[sx] = p;
            }
        }
    }
}

void SpectatorRenderSize(int windowW, int windowH, int maxHeight, int& outW, int& outH)
{
    // Without a limit, or with one the window does not exceed, the window size is used. Past this
    // test windowH is greater than zero, so the division below is defined.
    if (maxHeight <= 0 || maxHeight >= windowH) {
        outW = windowW;
        outH = windowH;
        return;
    }
    outH = maxHeight;
    // The width keeps the window's proportions: 1920x1080 with a limit of 540 gives 960x540. A
    // very narrow window still gets a width of 1.
    long w = std::lroundf(static_cast<float>(maxHeight) / static_cast<float>(windowH) *
                          static_cast<float>(windowW));
    outW = w < 1 ? 1 : static_cast<int>(w);
}

bool AppFrontEnd::SetIcon(platform::Window* window, const char* file)
{
    if (!window || readRoot.IsEmpty())
        return false;
    // Through the node's reader: in a combined read root the icon may be in any layer.
    std::unique_ptr<io::Reader> reader = readRoot.GetChild("Resources").GetChild(file).TryToReader();
    // A missing icon is passed over silently, while one that fails during reading is logged. In
    // both cases the window stays usable without it.
    if (!reader)
        return false;
    try {
        std::string bytes = io::ReadWholeStream(*reader);
        return platform::SetWindowIconFromBytes(window, bytes);
    } catch (const std::exception& e) {
        LogWarning(std::string("Could not load the window icon ") + file + ": " + e.what());
        return false;
    }
}

// Brings the windows into line with the settings, both at first creation and after a change.
// Windows that exist are kept and only switched between modes, but renderers are made anew each
// time, and with them all textures.
void AppFrontEnd::CreateWindows()
{
    bool wantSpectator = settings && settings->spectatorWindow;
    bool fullscreen = settings && settings->fullscreen;
    if (spectatorRenderer) {
        // The renderer takes its textures with it.
        platform::DestroyRenderer(spectatorRenderer);
        spectatorRenderer = nullptr;
        spectatorTexture = nullptr;
        spectatorCanvas = nullptr;
        spectatorFrame = FramePicture{};
        levelTexture = nullptr;
        levelTextureWidth = levelTextureHeight = 0;
    }
    if (wantSpectator) {
        if (spectatorWindowHandle) {
            platform::SetWindowFullscreen(spectatorWindowHandle, spectatorFullscreen);
        } else {
            spectatorWindowHandle = platform::CreateWindow("Tovak Spectator Window - " + buildId, windowWidth,
                                                           windowHeight, spectatorFullscreen);
        }
        spectatorRenderer = platform::CreateRenderer(spectatorWindowHandle);
        // Needs the new renderer and the window handle, because the textures are made by the one
        // and the window is recognised by the id of the other.
        RecreateWindowTextures(platform::GetWindowId(spectatorWindowHandle));
    } else {
        // The renderer was destroyed above, so the window goes after the renderer that drew into
        // it.
        platform::DestroyWindow(spectatorWindowHandle);
        spectatorWindowHandle = nullptr;
    }
    if (mainWindow) {
        platform::SetWindowFullscreen(mainWindow, fullscreen);
    } else {
        mainWindow = platform::CreateWindow("Tovak " + buildId, windowWidth, windowHeight, fullscreen);
        mainIconSet = SetIcon(mainWindow, "icon.png");
    }
    if (mainRenderer) {
        platform::DestroyRenderer(mainRenderer);
        mainRenderer = nullptr;
        mainTexture = nullptr;
        mainFrame = FramePicture{};
    }
    mainRenderer = platform::CreateRenderer(mainWindow);
    RecreateWindowTextures(platform::GetWindowId(mainWindow));
    // The spectator icon is set on every call, the main one only when its window is made.
    if (spectatorWindowHandle)
        spectatorIconSet = SetIcon(spectatorWindowHandle, "spectator_icon.png");
}

// Rebuilds the textures of the window with this id; other ids are ignored. The main canvas has one
// of two fixed sizes, whatever the window measures, while the spectator's textures follow its
// window.
void AppFrontEnd::RecreateWindowTextures(std::uint32_t windowId)
{
    if (mainWindow && windowId == platform::GetWindowId(mainWindow)) {
        platform::DestroyTexture(mainTexture);
        platform::DestroyTexture(mainFrame.texture);
        mainFrame = FramePicture{};
        int w = doubleSize ? 640 : 320;
        int h = doubleSize ? 400 : 200;
        mainTexture = platform::CreateTargetTexture(mainRenderer, w, h);
        // The canvas is stretched to any window size, so it is smoothed; the picture drawn into it
        // grows by whole factors and stays sharp.
        platform::SetTextureScaleMode(mainTexture, platform::ScaleMode::Linear);
        platform::SetTextureBlendMode(mainTexture, platform::BlendMode::None);
        platform::SetLogicalSize(mainRenderer, w, h);
        return;
    }
    if (!spectatorWindowHandle || windowId != platform::GetWindowId(spectatorWindowHandle))
        return;
    platform::DestroyTexture(spectatorTexture);
    spectatorTexture = nullptr;
    platform::DestroyTexture(spectatorCanvas);
    spectatorCanvas = nullptr;
    platform::DestroyTexture(spectatorFrame.texture);
    spectatorFrame = FramePicture{};
    // The old textures are already released and their pointers null, so returning here leaves
    // nothing stale behind.
    if (!settings || !settings->spectatorWindow)
        return;
    int ww = 0, wh = 0;
    platform::GetWindowSize(spectatorWindowHandle, ww, wh);
    int w = 0, h = 0;
    SpectatorRenderSize(ww, wh, settings->maxSpectatorRenderHeight, w, h);
    spectatorTexture = platform::CreateStreamingTexture(spectatorRenderer, w, h);
    // The overlay is drawn over the level picture, so it must blend to let the level show through.
    platform::SetTextureBlendMode(spectatorTexture, platform::BlendMode::Blend);
    platform::SetTextureScaleMode(spectatorTexture, platform::ScaleMode::Nearest);
    spectatorCanvas = platform::CreateTargetTexture(spectatorRenderer, w, h);
    platform::SetTextureBlendMode(spectatorCanvas, platform::BlendMode::None);
    platform::SetTextureScaleMode(spectatorCanvas, platform::ScaleMode::Nearest);
    platform::SetLogicalSize(spectatorRenderer, w, h);
    // While the main window itself shows the large screen, its size must not follow the spectator
    // window.
    if (currentScreen != screen640 && w > 0 && h > 0)
        screen640->Resize(w, h);
}

// Renderers go before their windows, and each pointer is cleared so that later tests see that
// nothing is there.
void AppFrontEnd::DestroyWindows()
{
    platform::DestroyRenderer(spectatorRenderer);
    spectatorRenderer = nullptr;
    spectatorTexture = nullptr;
    spectatorCanvas = nullptr;
    spectatorFrame = FramePicture{};
    levelTexture = nullptr;
    platform::DestroyRenderer(mainRenderer);
    mainRenderer = nullptr;
    mainTexture = nullptr;
    mainFrame = FramePicture{};
    platform::DestroyWindow(spectatorWindowHandle);
    spectatorWindowHandle = nullptr;
    platform::DestroyWindow(mainWindow);
    mainWindow = nullptr;
}

void AppFrontEnd::SetFullscreen(bool on)
{
    if (!settings || settings->fullscreen == on)
        return;
    settings->fullscreen = on;
    // Leaving full screen returns the stored window size to the one that matches doubleSize.
    if (!on) {
        windowWidth = doubleSize ? 640 : 320;
        windowHeight = doubleSize ? 400 : 200;
    }
    CreateWindows();
    RefreshHiddenMenu();
}

void AppFrontEnd::SetDoubleSize(bool on)
{
    if (doubleSize == on)
        return;
    // The flag must be set before CreateWindows, because the size of the main canvas is taken from
    // it.
    doubleSize = on;
    windowWidth = doubleSize ? 640 : 320;
    windowHeight = doubleSize ? 400 : 200;
    CreateWindows();
    RefreshHiddenMenu();
}

// An id that is not the spectator window's, 0 included, means the main window. The spectator's
// state is kept outside the settings, so toggling it needs no refresh of the hidden menu.
void AppFrontEnd::ToggleFullscreenOf(std::uint32_t windowId)
{
    bool spectator =
        spectatorWindowHandle && windowId != 0 && windowId == platform::GetWindowId(spectatorWindowHandle);
    bool leaving = false;
    if (spectator) {
        spectatorFullscreen = !spectatorFullscreen;
        leaving = !spectatorFullscreen;
    } else {
        if (!settings)
            return;
        settings->fullscreen = !settings->fullscreen;
        leaving = !settings->fullscreen;
    }
    if (leaving) {
        windowWidth = doubleSize ? 640 : 320;
        windowHeight = doubleSize ? 400 : 200;
    }
    CreateWindows();
    if (!spectator)
        RefreshHiddenMenu();
}

bool AppFrontEnd::CloseWindowOf(std::uint32_t windowId)
{
    if (windowId == 0)
        return true;
    if (spectatorWindowHandle && windowId == platform::GetWindowId(spectatorWindowHandle)) {
        // With the setting turned off first, CreateWindows destroys the window; otherwise it would
        // build it again.
        if (settings)
            settings->spectatorWindow = false;
        CreateWindows();
        RefreshHiddenMenu();
        return true;
    }
    // False, the sign to end the program, comes back only for the main window's own id.
    return !mainWindow || windowId != platform::GetWindowId(mainWindow);
}

// True only when the overlay can really be drawn. SpectatorScreenShown asks for less: it also
// holds while the main window shows the large screen, and does not look at renderer or texture.
bool AppFrontEnd::IsSpectatorActive() const
{
    return settings && settings->spectatorWindow && spectatorRenderer && spectatorTexture &&
           currentScreen != screen640;
}

bool AppFrontEnd::SpectatorScreenShown() const
{
    return currentScreen == screen640 || (spectatorWindowHandle && settings && settings->spectatorWindow);
}

// Full uses a fixed 640x400; otherwise the screen takes the window's size under the height limit.
// Nothing happens while the main window shows this screen.
void AppFrontEnd::UpdateSpectatorScreenSize(bool full)
{
    if (currentScreen == screen640 || !spectatorWindowHandle || !settings || !settings->spectatorWindow)
        return;
    int w = 640, h = 400;
    if (!full) {
        int ww = 0, wh = 0;
        platform::GetWindowSize(spectatorWindowHandle, ww, wh);
        SpectatorRenderSize(ww, wh, settings->maxSpectatorRenderHeight, w, h);
    }
    // Resizing only on a real change avoids needless work each time this is called, and a window
    // without area leaves the screen as it was.
    if (w > 0 && h > 0 && (w != screen640->requestedWidth || h != screen640->requestedHeight))
        screen640->Resize(w, h);
}

bool UploadFramePicture(platform::Renderer* renderer, FramePicture& frame, const ScreenSurface& screen,
                        std::vector<std::uint32_t>& faded)
{
    // Never read past the pixels the screen has.
    int w = std::min(screen.requestedWidth, screen.bitmap.width);
    int h = std::min(screen.requestedHeight, screen.bitmap.height);
    if (!renderer || w <= 0 || h <= 0 || screen.bitmap.pixels.empty())
        return false;
    // The texture is reused from frame to frame until the size changes.
    if (!frame.texture || frame.width != w || frame.height != h) {
        platform::DestroyTexture(frame.texture);
        frame.texture = platform::CreateStreamingTexture(renderer, w, h);
        // If creation failed the size is stored as 0 and the texture stays null, so the next frame
        // tries again.
        frame.width = frame.texture ? w : 0;
        frame.height = frame.texture ? h : 0;
        if (!frame.texture)
            return false;
        platform::SetTextureScaleMode(frame.texture, platform::ScaleMode::Nearest);
        platform::SetTextureBlendMode(frame.texture, platform::BlendMode::Blend);
    }
    platform::Rect rect{0, 0, w, h};
    if (screen.fade >= 32) {
        // The bitmap's pitch counts pixels and the platform wants bytes, hence the factor 4.
        platform::UpdateTexture(frame.texture, &rect, screen.bitmap.pixels.data(), screen.bitmap.pitch * 4);
    } else {
        // The darkened copy is packed without gaps, so its pitch is w * 4. The screen's own pixels
        // stay untouched and can be shown again at another fade level.
        faded.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        CopyScaledFaded(screen.bitmap.pixels.data(), w, h, screen.bitmap.pitch, faded.data(), w * 4, 1,
                        screen.fade);
        platform::UpdateTexture(frame.texture, &rect, faded.data(), w * 4);
    }
    return true;
}

void AppFrontEnd::PresentSurface(platform::Renderer* renderer, platform::Texture* canvas, FramePicture& frame,
                                 ScreenSurface& screen)
{
    if (!renderer)
        return;
    int lw = 0, lh = 0;
    platform::GetLogicalSize(renderer, lw, lh);
    // The canvas size takes precedence over the logical size, since the picture is placed on the
    // canvas.
    if (canvas)
        platform::GetTextureSize(canvas, lw, lh);
    ScaleFit fit = IntegerScaleFit(lw, lh, screen.requestedWidth, screen.requestedHeight);
    // At scale 0 the upload is skipped and the window is only cleared.
    bool picture = fit.scale > 0 && UploadFramePicture(renderer, frame, screen, fadedPixels);
    // A window of another size than its logical one is scaled as a whole, from the canvas
    // (a renderer without target textures scales the picture itself).
    int ow = 0, oh = 0;
    platform::GetOutputSize(renderer, ow, oh);
    bool direct = !canvas || (ow == lw && oh == lh);
    // In the two-step case the clear and the picture go to the canvas. A 320x200 screen on a
    // 640x400 canvas is drawn at scale 2 from 0,0, and the whole canvas is then fitted to the
    // window.
    if (!direct)
        platform::SetRenderTarget(renderer, canvas);
    platform::RenderClear(renderer);
    if (picture) {
        platform::Rect src{0, 0, frame.width, frame.height};
        platform::FRect dst{static_cast<float>(fit.x), static_cast<float>(fit.y),
                            static_cast<float>(frame.width * fit.scale),
                            static_cast<float>(frame.height * fit.scale)};
        platform::RenderTexture(renderer, frame.texture, &src, &dst);
    }
    if (!direct) {
        // The target must go back to the window before the canvas can serve as a source.
        platform::SetRenderTarget(renderer, nullptr);
        platform::RenderClear(renderer);
        platform::RenderTexture(renderer, canvas, nullptr, nullptr);
    }
    platform::RenderPresent(renderer);
}

void AppFrontEnd::PresentSpectator(ScreenSurface& screen)
{
    if (spectatorRenderer && screen.levelTextureWidth > 0 && screen.levelTextureHeight > 0) {
        // The level texture only grows. A smaller level uses its upper left part, which saves
        // making a new texture for each change of level.
        if (!levelTexture || levelTextureWidth < screen.levelTextureWidth ||
            levelTextureHeight < screen.levelTextureHeight) {
            platform::DestroyTexture(levelTexture);
            levelTexture = platform::CreateStreamingTexture(spectatorRenderer, screen.levelTextureWidth,
                                                            screen.levelTextureHeight);
            levelTextureWidth = levelTexture ? screen.levelTextureWidth : 0;
            levelTextureHeight = levelTexture ? screen.levelTextureHeight : 0;
            platform::SetTextureScaleMode(levelTexture, platform::ScaleMode::Linear);
            platform::SetTextureBlendMode(levelTexture, platform::BlendMode::None);
        }
    }
    if (!levelTexture || !screen.levelPicture || !spectatorTexture) {
        // Without a level layer the screen is shown as a plain picture through spectatorFrame. The
        // overlay texture misses this frame, so clearing the flag makes its next upload a full
        // one.
        PresentSurface(spectatorRenderer, spectatorCanvas, spectatorFrame, screen);
        spectatorPartialUpload = false;
        return;
    }
    const Bitmap& picture = *screen.levelPicture;
    // The smallest of the stated size, the bitmap and the texture sets the copy, so neither end is
    // overrun.
    int pw = std::min({screen.levelPictureWidth, picture.width, levelTextureWidth});
    int ph = std::min({screen.levelPictureHeight, picture.height, levelTextureHeight});
    if (pw > 0 && ph > 0 && !picture.pixels.empty()) {
        platform::Rect r{0, 0, pw, ph};
        platform::UpdateTexture(levelTexture, &r, picture.pixels.data(), picture.pitch * 4);
    }
    int tw = 0, th = 0;
    platform::GetTextureSize(spectatorTexture, tw, th);
    int ow = std::min({screen.requestedWidth, screen.bitmap.width, tw});
    int oh = std::min({screen.requestedHeight, screen.bitmap.height, th});
    if (ow > 0 && oh > 0 && !screen.bitmap.pixels.empty()) {
        int pitch = screen.bitmap.pitch * 4;
        // Sending only changed rows is right only if the overlay texture already holds the
        // previous frame; otherwise everything is sent.
        if (screen.fullUpload || !spectatorPartialUpload) {
            platform::Rect r{0, 0, ow, oh};
            platform::UpdateTexture(spectatorTexture, &r, screen.bitmap.pixels.data(), pitch);
        } else {
            int ranges = std::min(screen.dirtyRangeCount, 3);
            for (int i = 0; i < ranges; ++i) {
                int first = std::max(0, screen.dirtyRowStart[i]);
                // A range running past the bottom is cut: with 400 rows, 20 rows from row 390
                // become 10.
                int count = std::min(screen.dirtyRowCount[i], oh - first);
                if (count <= 0)
                    continue;
                platform::Rect r{0, first, ow, count};
                platform::UpdateTexture(spectatorTexture, &r,
                                        screen.bitmap.pixels.data() +
                                            static_cast<std::ptrdiff_t>(first) * screen.bitmap.pitch,
                                        pitch);
            }
        }
    }
    // The fade becomes a colour factor for the renderer: 16 gives 4080 >> 5 = 127, and 32 or more
    // gives 255. The uploaded pixels stay at full brightness, so unchanged rows need not be sent
    // again while fading.
    std::uint8_t c =
        screen.fade < 32 ? static_cast<std::uint8_t>((std::max(screen.fade, 0) * 255) >> 5) : 255;
    platform::SetTextureColorMod(levelTexture, c, c, c);
    platform::SetTextureColorMod(spectatorTexture, c, c, c);
    platform::RenderClear(spectatorRenderer);
    platform::Rect src{0, 0, pw, ph};
    platform::FRect dst{static_cast<float>(screen.levelDestX), static_cast<float>(screen.levelDestY),
                        static_cast<float>(screen.levelDestWidth),
                        static_cast<float>(screen.levelDestHeight)};
    // The level is drawn first and the overlay over it; the other way round, the opaque level
    // would cover the overlay.
    platform::RenderTexture(spectatorRenderer, levelTexture, &src, &dst);
    platform::RenderTexture(spectatorRenderer, spectatorTexture, nullptr, nullptr);
    platform::RenderPresent(spectatorRenderer);
    // The factors are put back so that the darkening does not stay on the textures after this
    // frame.
    platform::SetTextureColorMod(levelTexture, 255, 255, 255);
    platform::SetTextureColorMod(spectatorTexture, 255, 255, 255);
    spectatorPartialUpload = true;
}

void AppFrontEnd::PresentWindows()
{
    // currentScreen must be set by now, as it is dereferenced without a test.
    PresentSurface(mainRenderer, mainTexture, mainFrame, *currentScreen);
    if (settings && settings->spectatorWindow) {
        if (screen640->levelPicture) {
            PresentSpectator(*screen640);
        } else {
            PresentSurface(spectatorRenderer, spectatorCanvas, spectatorFrame, *screen640);
            spectatorPartialUpload = false;
        }
    }
    // The level picture counts for one frame only. Drawing must set it again each time, or the
    // next frame takes the plain path.
    screen640->levelPicture = nullptr;
}

void AppFrontEnd::Flip()
{
    PresentWindows();
    // The deadline is stored, not the time of waking, so small delays do not add up: after
    // deadline 1000 the next is 1014, and a frame presented by 1009 waits the remaining 5 ms.
    lastFrameTicks = PaceFrame(lastFrameTicks, clock);
}
