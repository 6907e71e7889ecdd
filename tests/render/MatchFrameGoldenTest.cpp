// The 320x200 screen of a seeded match on the bundled TC after a fixed number of frames, in
// classic and modern colours. A change to drawing, to the simulation or to the bundled TC's
// content moves these hashes: the failure message prints the new value, and running with
// TOVAK_DUMP_DIR set writes the two pictures there to look at before taking it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "DrawTestTc.h"
#include "fs/FileSystem.h"
#include "game/SoundPlayer.h"
#include "render/ViewportDraw.h"

namespace {

uint32_t Controls(int frame, int worm)
{
    // Long runs of walking, aiming, firing, jumping and digging, different for the two worms.
    static const uint32_t runs[] = {
        1u << Worm::Right,
        (1u << Worm::FireKey) | (1u << Worm::Up),
        1u << Worm::Left,
        (1u << Worm::Jump) | (1u << Worm::Right),
        1u << Worm::FireKey,
        (1u << Worm::Left) | (1u << Worm::Right),
        (1u << Worm::Down) | (1u << Worm::FireKey),
    };
    return runs[(frame / 37 + worm * 3) % 7];
}

struct SeededMatch {
    std::shared_ptr<Common> common = std::make_shared<Common>();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;

    SeededMatch()
    {
        LoadTc(*common, NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell"));
        settings->worms[0]->name = "ALPHA";
        settings->worms[1]->name = "BETA";
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, 4919u);
        game->level.GenerateRandom(*common, *settings, game->rand);
        if (settings->shadow)
            game->level.ApplyShadows(*common);
        for (int i = 0; i < 2; ++i) {
            auto worm = std::make_shared<Worm>(settings->worms[i], i);
            worm->hudX = i == 0 ? 0 : 218;
            worm->health = settings->worms[i]->health;
            game->AddWorm(worm);
            worm->InitWeapons(*game);
            game->AddViewport(std::make_shared<Viewport>(
                i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i));
        }
        game->ResetWorms();
        game->StartGame();
    }
    void Run(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < game->worms.size(); ++i)
                game->worms[i]->controlStates = Controls(f, static_cast<int>(i));
            game->ProcessFrame();
        }
    }
};

// Writes the screen as a PPM when TOVAK_DUMP_DIR is set, to look at a changed golden frame.
void Dump(const Bitmap& b, const char* name)
{
    const char* dir = std::getenv("TOVAK_DUMP_DIR");
    if (!dir)
        return;
    std::string path = std::string(dir) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6 %d %d 255\n", b.width, b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            uint32_t p = b.At(x, y);
            unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

TEST(MatchFrameGoldenTest, SeededMatchAtFrame700)
{
    SeededMatch m;
    m.Run(700);
    ASSERT_EQ(m.game->frameCount, 700);
    ScreenSurface surface;
    surface.Resize(320, 200);
    m.game->PreparePalettes(surface);

    DrawGame(*m.game, surface, 2, false, false);
    Dump(surface.bitmap, "match700_classic");
    uint64_t classic = drawtest::Fnv1a(surface.bitmap.pixels);

    surface.modern = true;
    DrawGame(*m.game, surface, 2, false, false);
    Dump(surface.bitmap, "match700_modern");
    uint64_t modern = drawtest::Fnv1a(surface.bitmap.pixels);

    EXPECT_NE(classic, modern);
    EXPECT_EQ(classic, 0xa9caaaa6b84ff77bull) << std::hex << classic;
    EXPECT_EQ(modern, 0x665f8862a1dcf934ull) << std::hex << modern;
}

}  // namespace
