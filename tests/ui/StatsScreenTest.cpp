/*
 * Checks the statistics screen from the bottom up: first the free functions that turn series and
 * counters into plotted values and text, then a StatsState living in a real FrontEnd. The fixture
 * tests fill the recorder before calling Open, because the state has its series and weapon lists
 * ready once it is pushed. Keys go in through the front end, Update advances one frame, and
 * results are read from the state's fields or from single pixels. The palette keeps each index in
 * the red channel, so a pixel tells which index was drawn.
 */
#include "ui/StatsScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "platform/InputKeys.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

enum : int { kEscape = 41, kRight = 79, kLeft = 80, kDown = 81, kUp = 82 };

TEST(StatsSeries, ResampleAveragesShrinksAndGrows)
{
    struct Case {
        std::vector<double> input;
        int count;
        std::vector<double> expected;
    };
    // An output also takes in the input that starts the next stretch: 1, 2, 3 give 2, then 3, 4
    // give 3.5. An equal count is therefore no plain copy, and only the last value, which has no
    // neighbour, stays as it was. Empty input still yields `count` zeros.
    const Case cases[] = {
        // Shrinking: the covered inputs and the first of the next stretch.
        {{1, 2, 3, 4}, 2, {2, 3.5}},
        // Growing: repeats, with the mean of two neighbours at the steps.
        {{2, 4}, 4, {2, 3, 4, 4}},
        {{1, 2, 3}, 3, {1.5, 2.5, 3}},
        {{}, 3, {0, 0, 0}},
        {{7}, 1, {7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResampleAverage(c.input, c.count), c.expected) << c.input.size() << " -> " << c.count;
}

TEST(StatsSeries, ScalingKeepsZeroAndUsesTheLargerSide)
{
    std::vector<double> v{-2, 1, 0};
    // With true, the larger magnitude fills half the height: 100 / 2 / 2 = 25 per unit.
    ScaleSeries(v, 100, true);
    EXPECT_EQ(v, (std::vector<double>{-50, 25, 0}));
    std::vector<double> w{-1, 2};
    ScaleSeries(w, 30, false);  // range hi - lo = 3
    EXPECT_EQ(w, (std::vector<double>{-10, 20}));
    std::vector<double> positive{2, 4};
    // 50 / 2 / 4 = 6.25 per unit, so 2 becomes 12.5.
    ScaleSeries(positive, 50, true);  // lo counts as 0
    EXPECT_EQ(positive, (std::vector<double>{12.5, 25}));
    std::vector<double> zeros{0, 0};
    ScaleSeries(zeros, 50, true);
    EXPECT_EQ(zeros, (std::vector<double>{0, 0}));
    // The result is as long as the shorter series; the 7 has no partner and drops out.
    EXPECT_EQ(SubtractSeries({5, 6, 7}, {1, 1}), (std::vector<double>{4, 5}));
}

TEST(StatsText, PercentAndWeaponRows)
{
    EXPECT_EQ(FormatPercent(1, 3), "33.33%");
    EXPECT_EQ(FormatPercent(5, 0), "");

    using Rows = std::vector<std::pair<std::string, std::string>>;
    WeaponStats noShot;
    noShot.totalDamage = 12;
    noShot.firstHitDamage = 12;
    // Damage without a counted shot: zero of zero with empty parentheses.
    EXPECT_EQ(WeaponTableRows(noShot), (Rows{{"hits", "0/0 ()"}}));

    // The two percentages use different pairs: hits over shots, 1/4, and first-hit damage over
    // potential damage, 10/40.
    WeaponStats full;
    full.shots = 4;
    full.hits = 1;
    full.potentialDamage = 40;
    full.firstHitDamage = 10;
    full.totalDamage = 25;
    EXPECT_EQ(WeaponTableRows(full),
              (Rows{{"hits", "1/4 (25.00%)"}, {"damage", "10/40 (25.00%)"}, {"total damage", "25"}}));

    // Shots alone earn a weapon no rows, whereas damage without shots did above.
    WeaponStats unused;
    unused.shots = 3;
    EXPECT_TRUE(WeaponTableRows(unused).empty());
}

TEST(StatsText, FigureRowsByModeAndLifeSpans)
{
    NormalStatsRecorder rec;
    rec.worms[0].aiTime = 2500000;
    rec.worms[0].finalLives = 3;
    rec.worms[0].finalTimer = 75;
    // Spans are begin and end frames, 100 and 50 long. At 14 ms a frame they read 1.40 and 0.70
    // seconds.
    rec.worms[0].lives = {{0, 100}, {200, 250}};
    rec.worms[0].loadingEfficientFrames = 1;
    // Efficiency is the efficient share of both counters, 1 / (1 + 3). Worm 1 has 0 of 0 and gets
    // an empty string.
    rec.worms[0].loadingWastedFrames = 3;
    // An absent label yields a row named "missing", so the same helper can also prove that a row
    // is left out.
    auto find = [](const std::vector<StatsRow>& rows, const std::string& label) {
        for (const StatsRow& r : rows)
            if (r.label == label)
                return r;
        return StatsRow{"missing", "", ""};
    };
    auto kills = WormFigureRows(rec, 0);
    ASSERT_EQ(kills.size(), 9u);
    EXPECT_EQ(kills[0].first, "2ms");
    EXPECT_EQ(find(kills, "lives left").first, "3");
    EXPECT_EQ(find(kills, "shortest life").first, "00.70");  // 50 frames
    EXPECT_EQ(find(kills, "longest life").first, "01.40");
    // A worm with no life span shows zero for both.
    EXPECT_EQ(find(kills, "shortest life").second, "00.00");
    EXPECT_EQ(find(kills, "longest life").second, "00.00");
    EXPECT_EQ(find(kills, "loading efficiency").first, "25.00%");
    EXPECT_EQ(find(kills, "loading efficiency").second, "");
    for (int mode : {1, 2}) {
        auto rows = WormFigureRows(rec, mode);
        EXPECT_EQ(find(rows, "timer").first, "01:15") << mode;
        EXPECT_EQ(find(rows, "lives left").label, "missing") << mode;
    }
}

// A finished two-worm game with a recorder, over a screen whose palette tells indices apart.
struct StatsFixture : ::testing::Test {
    FrontEnd fe;
    ScreenSurface screen;
    std::shared_ptr<Common> common = std::make_shared<Common>();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;
    std::shared_ptr<NormalStatsRecorder> recorder = std::make_shared<NormalStatsRecorder>();
    // Borrowed from fe's stack, which owns the state; it dangles once that stack is cleared.
    StatsState* state = nullptr;
    static inline char sessionToken = 0;

    StatsFixture()
    {
        common->font.assign(250, FontGlyph{});
        // Each glyph has ink only in its first cell, so a letter leaves one pixel at its top left
        // and text positions can be tested exactly.
        for (FontGlyph& g : common->font) {
            g.width = 4;
            g.data[0] = 8;
        }
        for (int i = 0; i < 256; ++i)
            common->classicPalette[i] = {static_cast<uint8_t>(i), 1, 2, 0};
        fe.common = common;
        fe.settings = settings;
        screen.Resize(320, 200);
        screen.palette = common->classicPalette;
        screen.UpdatePalette();
        screen.bitmap.Clear(77);
        fe.screen320 = &screen;
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, 1u);
        for (int i = 0; i < 2; ++i) {
            auto ws = std::make_shared<WormSettings>();
            ws->name = i == 0 ? "Ann" : "Bob";
            game->AddWorm(std::make_shared<Worm>(ws, i));
        }
        game->statsRecorder = recorder;
        // MakeStatsState refuses a recorder at frame 0, so the count has to be above zero.
        recorder->frame = 10;
    }

    // ASSERT macros need a function returning void, so the new state is handed on through the
    // member, taken before the move empties `s`.
    void Open(bool network, StatsNetworkHooks hooks = {})
    {
        auto s = MakeStatsState(*game, network, std::move(hooks));
        ASSERT_NE(s, nullptr);
        state = static_cast<StatsState*>(s.get());
        fe.PushState(std::move(s));
    }

    // Each call counts as a new press, even without a Release in between; the page test steps that
    // way.
    void Hold(int scancode) { fe.SetKey(static_cast<uint32_t>(ScancodeToKey(scancode)), true); }
    void Release(int scancode) { fe.keyState[ScancodeToKey(scancode)] = false; }

    // A session handle for the front end; the screen only tests it for null.
    static std::shared_ptr<NetSession> FakeSession()
    {
        // The deleter does nothing because the pointer leads to a static char, which must be
        // neither deleted nor read as a NetSession.
        return std::shared_ptr<NetSession>(reinterpret_cast<NetSession*>(&sessionToken), [](NetSession*) {});
    }

    int Index(int x, int y) const { return static_cast<int>((screen.bitmap.At(x, y) >> 16) & 0xFF); }
};

TEST_F(StatsFixture, OnlyARecorderWithFramesGivesAScreen)
{
    recorder->frame = 0;
    EXPECT_EQ(MakeStatsState(*game, false), nullptr);
    // A plain StatsRecorder, the base of NormalStatsRecorder, is refused too: having some recorder
    // is not enough.
    game->statsRecorder = std::make_shared<StatsRecorder>();
    EXPECT_EQ(MakeStatsState(*game, false), nullptr);
}

TEST_F(StatsFixture, EnterBuildsScaledSeriesAndSortedWeapons)
{
    // Worm 0 takes 10 damage on every frame; worm 1 none.
    for (int f = 0; f < 560; ++f) {
        // A sample pairs damage with health. Integer division lowers health by one every ten
        // frames, to 45 at f = 559, so the health difference ends at -55, its largest magnitude,
        // and scales to -50.
        recorder->worms[0].healthSeries.push_back({10, 100 - f / 10});
        recorder->worms[1].healthSeries.push_back({0, 100});
    }
    // The last value is the weapon's own index. It has to travel with the entry, because sorting
    // breaks the link between position and weapon.
    recorder->worms[0].weapons[3] = {0, 5, 1, 1, 5, 3};
    recorder->worms[1].weapons[3] = {0, 7, 2, 1, 7, 3};
    recorder->worms[1].weapons[8] = {0, 20, 1, 1, 20, 8};
    Open(false);

    ASSERT_EQ(state->damageSeries[0].size(), 280u);
    EXPECT_DOUBLE_EQ(state->damageSeries[0].back(), 25.0);  // cumulative, scaled to 50 / 2
    EXPECT_LT(state->damageSeries[0].front(), state->damageSeries[0].back());
    for (double v : state->damageSeries[1])
        EXPECT_EQ(v, 0);
    ASSERT_EQ(state->healthDifference.size(), 280u);
    EXPECT_DOUBLE_EQ(state->healthDifference.back(), -50.0);  // the second worm leads at the end

    ASSERT_EQ(state->combinedWeapons.size(), 40u);
    // The largest damage comes first: weapon 8 has 20, weapon 3 has 5 + 7 = 12 from both worms.
    EXPECT_EQ(state->combinedWeapons[0].weaponIndex, 8);
    EXPECT_EQ(state->combinedWeapons[1].weaponIndex, 3);
    EXPECT_EQ(state->combinedWeapons[1].firstHitDamage, 12);
    EXPECT_EQ(state->combinedWeapons[1].shots, 3);
    EXPECT_EQ(state->wormWeapons[0][0].weaponIndex, 3);
    EXPECT_EQ(state->wormWeapons[1][0].weaponIndex, 8);
    // The background is the screen as it was.
    EXPECT_EQ((state->background.At(5, 5) >> 16) & 0xFF, 77u);
}

TEST_F(StatsFixture, ScrollingDownHasNoLimitAndUpStopsAtTheTop)
{
    Open(false);
    // One Hold serves all 100 updates, since scrolling follows the held key and not the press: 10
    // a frame gives -1000.
    Hold(kDown);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(state->Update());
    EXPECT_EQ(state->scrollTarget, -1000);
    EXPECT_LT(state->scrollY, -800);
    Release(kDown);
    Hold(kUp);
    // The top is reached after 100 updates; without the stop, the other 50 would carry the target
    // on to 500.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(state->Update());
    EXPECT_EQ(state->scrollTarget, 0);
    EXPECT_LE(state->scrollY, 0);
}

TEST_F(StatsFixture, PagesSlideElevenPercentOfTheWayEachFrameAndStopAtTheSides)
{
    Open(false);
    Hold(kRight);
    ASSERT_TRUE(state->Update());
    EXPECT_DOUBLE_EQ(state->pageX, 0.11);
    ASSERT_TRUE(state->Update());  // the press was consumed
    EXPECT_DOUBLE_EQ(state->pageTarget, 1);
    EXPECT_DOUBLE_EQ(state->pageX, 0.11 + 0.89 * 0.11);
    Hold(kRight);
    ASSERT_TRUE(state->Update());
    EXPECT_DOUBLE_EQ(state->pageTarget, 1);
    // From 1 the three presses lead to 0, to -1, and then no further.
    for (int i = 0; i < 3; ++i) {
        Hold(kLeft);
        ASSERT_TRUE(state->Update());
    }
    EXPECT_DOUBLE_EQ(state->pageTarget, -1);
}

TEST_F(StatsFixture, LeavingPopsOrGoesToTheLobbyWhileTheSessionLives)
{
    struct Case {
        bool network;
        bool session;
        bool peerStays;
        bool toLobby;
    };
    const Case cases[] = {
        {false, false, true, false},
        {true, true, true, true},
        // The peer leaves while the screen is up: back to the menus.
        {true, true, false, false},
        {true, false, true, false},
    };
    for (const Case& c : cases) {
        fe.netSession = c.session ? FakeSession() : nullptr;
        int polls = 0;
        bool madeLobby = false;
        StatsNetworkHooks hooks;
        hooks.pollSession = [&](FrontEnd&) {
            ++polls;
            return c.peerStays;
        };
        hooks.makeRematch = [&](FrontEnd&, Game& g) -> std::unique_ptr<AppState> {
            EXPECT_EQ(&g, game.get());
            madeLobby = true;
            return std::make_unique<StatsState>(recorder.get(), game.get(), false);
        };
        Open(c.network, hooks);
        // The round before left the screen black, so it is painted again to make the check for
        // clearing meaningful.
        screen.bitmap.Clear(77);
        Hold(kEscape);
        // False asks for the state to be popped. On the way to the lobby Update returns true and
        // the next state waits in pendingState.
        EXPECT_EQ(state->Update(), c.toLobby);
        EXPECT_EQ(madeLobby, c.toLobby);
        EXPECT_EQ(fe.pendingState != nullptr, c.toLobby);
        EXPECT_EQ(polls, c.network && c.session ? 1 : 0);
        EXPECT_EQ(fe.netSession != nullptr, c.session && c.peerStays);
        EXPECT_EQ(Index(10, 10), 0);  // cleared on leaving
        fe.pendingState.reset();
        // The hooks refer to this round's locals, so the state that carries them has to go before
        // the round ends.
        fe.stack.clear();
    }
}

TEST_F(StatsFixture, DrawShowsThePagesOverTheFrozenPicture)
{
    recorder->worms[0].weapons[0] = {0, 5, 1, 1, 5, 0};
    Open(false);
    state->Draw();
    // Outside the page box the frozen picture stays; inside it is black.
    EXPECT_EQ(Index(5, 5), 77);
    EXPECT_EQ(Index(15, 15), 0);
    // The first worm's name right-aligned on 320 / 2 - 80 - 16 at y 22 (3 letters of 4), the
    // second's from 320 / 2 + 80 + 16.
    EXPECT_EQ(Index(64 - 12, 22), 7);
    // Three letters of 4 pixels start at 64 - 12 = 52; black at 48 shows that the text begins no
    // further left.
    EXPECT_EQ(Index(64 - 16, 22), 0);
    EXPECT_EQ(Index(256, 22), 7);
    EXPECT_EQ(Index(176, 22), 0);
    // The working palette is the TC's classic one.
    EXPECT_EQ(screen.palette32[7], 0xFF070102u);

    // Slid fully to the right page, the middle page's box has left the screen's left half.
    state->pageX = 1;
    screen.bitmap.Clear(77);
    state->Draw();
    EXPECT_EQ(Index(15, 15), 0);  // the right page's box
    EXPECT_EQ(Index(5, 5), 77);
    EXPECT_EQ(Index(176, 22), 7);  // its worm's name from 320 / 2 + 16
    EXPECT_EQ(Index(256, 22), 0);
}

}  // namespace
