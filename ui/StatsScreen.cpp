/*
 * Turns the figures recorded during a match into three pages that scroll vertically and slide
 * sideways. MakeStatsState decides whether there is anything to show. StatsState::Enter then
 * computes the graph series and the sorted weapon tables once, and must run before Draw, which
 * only reads them. Draw repaints the saved background and builds a StatsPage for each page in
 * view, whose running y the row, table, graph and heatmap helpers push down. Update eases the
 * position toward its targets and decides whether closing leads to the rematch lobby or ends the
 * screen.
 */
#include "ui/StatsScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Worm.h"
#include "platform/InputKeys.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "render/Sprites.h"
#include "tc/Common.h"
#include "ui/GamePlayState.h"
#include "ui/MenuKeys.h"

using namespace menukeys;

namespace {

constexpr int kRowHeight = 11;
constexpr int kHeaderHeight = 20;
constexpr int kTextColour = 7;
constexpr int kWeaponNameColour = 3;
constexpr int kWormColour[2] = {88, 120};
constexpr int kWormSpriteFrame[2] = {23, 44};
// Share of the old position kept on each update; the rest comes from the target. Moving from 0
// toward 1 gives 0.11, then 0.2079, so the motion slows as it arrives.
constexpr double kSmoothing = 0.89;

const char* MatchTime(long long frames)
{
    // A frame counts as 14 ms, so 1000 frames give 14000 ms. The product is clamped while still 64
    // bits wide, so the cast to int below cannot overflow; the upper limit is one millisecond
    // short of 1000 minutes.
    long long ms = std::clamp(frames * 14, 0LL, 59999999LL);
    return FormatTimeMs(static_cast<int>(ms), false, false);
}

std::string Fraction(int a, int b)
{
    // For 3 and 4 this gives "3/4 (75.00%)". With b at 0 the brackets stay empty, because
    // FormatPercent returns no text.
    return std::to_string(a) + "/" + std::to_string(b) + " (" + FormatPercent(a, b) + ")";
}

// The drawing context of one page; `y` is the running row position.
struct StatsPage {
    // The references are borrowed from the screen and the game, so a page must not outlive the
    // Draw call that builds it.
    Bitmap& bitmap;
    const Game& game;
    const NormalStatsRecorder& recorder;
    const Common& common;
    Font font;
    int W;
    int x;
    int y;

    // True when at least one pixel row of the block lies inside the bitmap: a row of height 11
    // still counts at y = -10 but not at y = -11. Only the vertical position is tested.
    bool Visible(int height) const { return y < bitmap.height && y + height > 0; }

    void Text(const AlignedText& text, int tx, int ty, int colour = kTextColour)
    {
        DrawAlignedText(font, bitmap, text, tx, ty, colour);
    }

    std::string WormName(int k) const
    {
        // The worm slot may be absent, null or without settings, so each is checked before the
        // name is read.
        if (static_cast<size_t>(k) < game.worms.size() && game.worms[static_cast<size_t>(k)] &&
            game.worms[static_cast<size_t>(k)]->settings)
            return game.worms[static_cast<size_t>(k)]->settings->name;
        return std::string();
    }

    void WormSprite(int k, int sx, int sy)
    {
        bitmap.DrawSprite(SpriteOf(common.wormSprites, kWormSpriteFrame[k]), sx, sy);
    }

    // A label centred on the page with each worm's value beside it.
    void LabelRow(const std::string& label, const std::string& first, const std::string& second)
    {
        if (Visible(kRowHeight)) {
            Text(AlignedText(AlignedText::Centre) << label, W / 2 + x, y);
            Text(AlignedText(AlignedText::Right) << first, W / 2 + x - 40, y);
            Text(AlignedText(AlignedText::Left) << second, W / 2 + x + 40, y);
        }
        // The position advances even when nothing was drawn. Otherwise the rows below would jump
        // up as soon as this one scrolled out of view.
        y += kRowHeight;
    }

    void Caption(const char* text)
    {
        if (Visible(kRowHeight))
            Text(AlignedText() << text, x + 20, y);
        y += kRowHeight;
    }

    void Graph(const std::vector<double>& values, int height, int colourUp, int colourDown, bool centred)
    {
        bitmap.DrawGraph(values, height, x + 20, y + 2, colourUp, colourDown, centred);
        // Two pixels of the extra 7 lie above the graph, the other five separate it from what
        // follows.
        y += height + 7;
    }

    void HeatmapImage(const Heatmap& map)
    {
        int P = W - 20;
        // P / 2 + 10 is the middle of the page, so the map is centred: with W = 320, P is 300 and
        // the centre falls at x + 160.
        bitmap.DrawHeatmap(x + P / 2 - map.cellsW / 2 + 10, y + 2, map);
        y += map.cellsH + 7;
    }

    void WeaponTable(const std::vector<WeaponStats>& table)
    {
        for (const WeaponStats& w : table) {
            std::vector<std::pair<std::string, std::string>> rows = WeaponTableRows(w);
            // Weapons without damage yield no rows and are skipped before the gap below is added,
            // so they leave no hole in the table.
            if (rows.empty())
                continue;
            for (size_t r = 0; r < rows.size(); ++r) {
                if (Visible(kRowHeight)) {
                    if (r == 0) {
                        // The name appears only beside the weapon's first row. An index outside
                        // the weapon list gives an empty name, while the figures are still drawn.
                        std::string name =
                            w.weaponIndex >= 0 && static_cast<size_t>(w.weaponIndex) < common.weapons.size()
                                ? common.weapons[static_cast<size_t>(w.weaponIndex)].name
                                : std::string();
                        Text(AlignedText() << name, x + 40, y, kWeaponNameColour);
                    }
                    Text(AlignedText(AlignedText::Right) << rows[r].first, W / 2 + x, y);
                    Text(AlignedText() << rows[r].second, W / 2 + x + 10, y);
                }
                y += kRowHeight;
            }
            y += 5;
        }
    }
};

// Finds the shortest and longest life in frames; both stay 0 for a worm with no recorded lives.
// Spans 100 to 400 and 500 to 600 give 100 and 300.
void LifeExtremes(const WormStats& w, int& shortest, int& longest)
{
    shortest = longest = 0;
    bool any = false;
    for (const LifeSpan& span : w.lives) {
        int length = span.end - span.start;
        // The first span sets both results directly. Comparing it with the initial 0 would leave
        // the shortest life at 0 for good.
        shortest = any ? std::min(shortest, length) : length;
        longest = any ? std::max(longest, length) : length;
        any = true;
    }
}

std::string LifeText(const WormStats& w, bool longest)
{
    int s, l;
    LifeExtremes(w, s, l);
    return MatchTime(longest ? l : s);
}

void DrawMiddlePage(StatsPage& page, const StatsState& state)
{
    const NormalStatsRecorder& rec = page.recorder;
    const int W = page.W;
    if (page.Visible(kHeaderHeight)) {
        for (int i = 0; i < 2; ++i) {
            // Centre of each worm's heading, a quarter of the width either side of the middle: 80
            // and 240 on a page 320 wide. The names grow outward from there, away from the match
            // time.
            int b = page.x + W / 2 + (i == 0 ? -W / 4 : W / 4);
            page.WormSprite(i, b - 8, page.y);
            if (i == 0)
                page.Text(AlignedText(AlignedText::Right) << page.WormName(0), b - 16, page.y + 2);
            else
                page.Text(AlignedText() << page.WormName(1), b + 16, page.y + 2);
        }
        // Without settings the mode counts as 0. A mode outside 0 to 3 shows no name, which keeps
        // the lookup inside the name table.
        int mode = page.game.settings ? page.game.settings->gameMode : 0;
        std::string modeName = mode >= 0 && mode < 4 ? page.common.gameModeNames[mode] : std::string();
        page.Text(AlignedText(AlignedText::Right) << modeName, W / 2 + page.x, page.y);
        page.Text(AlignedText() << MatchTime(rec.finalFrame), W / 2 + page.x + 10, page.y);
    }
    page.y += kHeaderHeight;

    int mode = page.game.settings ? page.game.settings->gameMode : 0;
    // These rows are built on every draw, unlike the tables and series below, which Enter has
    // prepared.
    for (const StatsRow& row : WormFigureRows(rec, mode))
        page.LabelRow(row.label, row.first, row.second);

    page.y += 5;
    page.WeaponTable(state.combinedWeapons);
    page.Caption("Total health difference");
    page.Graph(state.healthDifference, 100, kWormColour[0], kWormColour[1], true);
    page.Caption("Presence");
    page.HeatmapImage(rec.gameHeatmap);
}

// Draws the page of worm k, which must be 0 or 1 because it indexes the colour and sprite tables
// as well as the per-worm arrays of the state.
void DrawSidePage(StatsPage& page, const StatsState& state, int k)
{
    const int W = page.W;
    if (page.Visible(kHeaderHeight)) {
        page.WormSprite(k, W / 2 + page.x - 8, page.y);
        if (k == 0)
            page.Text(AlignedText(AlignedText::Right) << page.WormName(0), W / 2 + page.x - 16, page.y + 2);
        else
            page.Text(AlignedText() << page.WormName(1), W / 2 + page.x + 16, page.y + 2);
    } else {
        // Once the heading has scrolled away, the sprite is pinned near the top left corner, so
        // the reader can still tell whose page this is.
        page.WormSprite(k, page.x + 10, 10);
    }
    page.y += kHeaderHeight;

    const WormStats& w = page.recorder.worms[static_cast<size_t>(k)];
    page.WeaponTable(state.wormWeapons[k]);
    page.Caption("Damage over time");
    page.Graph(state.damageSeries[k], 50, kWormColour[k], kWormColour[k], false);
    page.Caption("Presence");
    page.HeatmapImage(w.presenceHeatmap);
    page.Caption("Damage");
    page.HeatmapImage(w.damageHeatmap);
}

}  // namespace

// ---- helpers

void DrawAlignedText(const Font& font, Bitmap& bitmap, const AlignedText& text, int x, int y, int colour)
{
    if (text.text.empty())
        return;
    // The width is measured with the same font that draws the text. A text 30 wide at x = 160
    // starts at 145 when centred and at 130 when right-aligned.
    int width = font.MeasureText(text.text);
    if (text.alignment == AlignedText::Centre)
        x -= width / 2;
    else if (text.alignment == AlignedText::Right)
        x -= width;
    font.DrawText(bitmap, text.text, x, y, colour);
}

std::vector<StatsRow> WormFigureRows(const NormalStatsRecorder& rec, int gameMode)
{
    const WormStats& a = rec.worms[0];
    const WormStats& b = rec.worms[1];
    std::vector<StatsRow> rows;
    // Runs one getter on both worms, so the two columns of a row cannot show different figures.
    auto row = [&](const char* label, auto value) { rows.push_back({label, value(a), value(b)}); };
    row("ai processing", [](const WormStats& w) { return std::to_string(w.aiTime / 1000000) + "ms"; });
    if (gameMode == 1 || gameMode == 2)
        row("timer", [](const WormStats& w) { return std::string(FormatMinutesSeconds(w.finalTimer)); });
    else
        row("lives left", [](const WormStats& w) { return std::to_string(w.finalLives); });
    row("kills", [](const WormStats& w) { return std::to_string(w.finalKills); });
    row("damage dealt", [](const WormStats& w) { return std::to_string(w.damageDealt); });
    row("damage received", [](const WormStats& w) { return std::to_string(w.damageReceived); });
    row("damage to self", [](const WormStats& w) { return std::to_string(w.damageToSelf); });
    row("shortest life", [](const WormStats& w) { return LifeText(w, false); });
    row("longest life", [](const WormStats& w) { return LifeText(w, true); });
    // Efficient frames as a share of all loading frames. The sum is formed in double, and a worm
    // with neither kind of frame gets an empty value.
    row("loading efficiency", [](const WormStats& w) {
        return FormatPercent(w.loadingEfficientFrames,
                             static_cast<double>(w.loadingEfficientFrames) + w.loadingWastedFrames);
    });
    return rows;
}

std::vector<std::pair<std::string, std::string>> WeaponTableRows(const WeaponStats& w)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // This test also decides whether WeaponTable shows the weapon at all: one with shots but no
    // damage is left out.
    if (w.totalDamage <= 0)
        return rows;
    rows.emplace_back("hits", Fraction(w.hits, w.shots));
    if (w.potentialDamage > 0)
        rows.emplace_back("damage", Fraction(w.firstHitDamage, w.potentialDamage));
    if (w.firstHitDamage != w.totalDamage)
        rows.emplace_back("total damage", std::to_string(w.totalDamage));
    return rows;
}

std::string FormatPercent(double a, double b)
{
    // Avoids a division by zero, which would print as inf or nan.
    if (b == 0)
        return std::string();
    char buffer[64];
    // 1 of 3 gives "33.33%". snprintf cuts off text that exceeds the buffer instead of writing
    // past it.
    std::snprintf(buffer, sizeof buffer, "%.2f%%", a * 100 / b);
    return buffer;
}

std::vector<int> ExtractIntField(const std::vector<HealthSample>& samples, int member)
{
    std::vector<int> out;
    out.reserve(samples.size());
    // Any member other than 0 selects the total health.
    for (const HealthSample& s : samples)
        out.push_back(member == 0 ? s.damage : s.totalHealth);
    return out;
}

std::vector<double> ToDoubles(const std::vector<int>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

// Spreads the input over count outputs with integer steps: each output adds n to the accumulator
// and each consumed input takes count away, so no rounding error builds up. Growing {10, 20} to 4
// values gives {10, 15, 20, 20}; shrinking {1, 2, 3, 4} to 2 gives {2, 3.5}.
std::vector<double> ResampleAverage(std::span<const double> input, int count)
{
    std::vector<double> out;
    if (count <= 0)
        return out;
    out.reserve(static_cast<size_t>(count));
    const long long n = static_cast<long long>(input.size());
    long long accumulator = 0;
    long long i = 0;
    for (int j = 0; j < count; ++j) {
        accumulator += n;
        // Taken for an empty input, which therefore yields count zeros instead of an empty series.
        if (i >= n) {
            out.push_back(0);
            continue;
        }
        double total = 0;
        int items = 0;
        double item = 0;
        for (;;) {
            item = input[static_cast<size_t>(i)];
            // The item just read is not consumed here. It counts toward this output and is read
            // again for the next one, which blends neighbouring outputs.
            if (accumulator < count)
                break;
            ++i;
            accumulator -= count;
            // The last input must not enter the total, since the division below adds item once
            // more. Leaving here also prevents a read past the end.
            if (i == n)
                break;
            total += item;
            ++items;
        }
        // The current item is always included, so the divisor is at least 1.
        out.push_back((total + item) / (items + 1));
    }
    return out;
}

void ScaleSeries(std::vector<double>& values, double a, bool symmetric)
{
    if (values.empty())
        return;
    auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    // Zero always belongs to the range, so a series entirely above or below it keeps its distance
    // from the zero line.
    double hi = std::max(*highest, 0.0);
    double lo = std::min(*lowest, 0.0);
    // For {-10, 30} and a = 100 the symmetric range is 60, giving about -16.7 and 50; the other
    // range is 40, giving -25 and 75.
    double range = symmetric ? 2 * std::max(hi, -lo) : hi - lo;
    // Written as a negation so that a NaN range is refused along with zero.
    if (!(range > 0))
        return;
    for (double& v : values)
        v = a * v / range;
}

std::vector<double> SubtractSeries(const std::vector<double>& a, const std::vector<double>& b)
{
    size_t n = std::min(a.size(), b.size());
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
    return out;
}

// ---- the screen

StatsState::StatsState(NormalStatsRecorder* recorder, Game* game, bool network, StatsNetworkHooks hooks)
    : recorder(recorder),
      game(game),
      network(network),
      hooks(std::move(hooks))
{}

void StatsState::Enter()
{
    FrontEnd& fe = *frontEnd;
    fe.ClearInput();
    // Saved before the first Draw paints over the screen. Each Draw starts from this copy, so
    // moving pages leave no trails.
    background.CopyFrom(fe.screen320->bitmap);
    if (!recorder)
        return;
    // Both graphs start 20 pixels into the page; on a screen 320 wide this gives 280 points.
    const int points = std::max(fe.screen320->Width() - 40, 0);

    for (int k = 0; k < 2; ++k) {
        std::vector<double> damage =
            ToDoubles(ExtractIntField(recorder->worms[static_cast<size_t>(k)].healthSeries, 0));
        std::vector<double> series = ResampleAverage(damage, points);
        double sum = 0;
        // Replaces each value by the running total, so {2, 0, 3} becomes {2, 2, 5}. This has to
        // precede the scaling, which depends on the largest total.
        for (double& v : series)
            v = sum += v;
        ScaleSeries(series, 50, true);
        damageSeries[k] = std::move(series);
    }
    std::vector<double> health0 = ToDoubles(ExtractIntField(recorder->worms[0].healthSeries, 1));
    std::vector<double> health1 = ToDoubles(ExtractIntField(recorder->worms[1].healthSeries, 1));
    // Positive values mean that worm 0 had more health. The symmetric scaling keeps the result
    // within -50 to 50, which fits the centred graph of height 100.
    healthDifference = ResampleAverage(SubtractSeries(health0, health1), points);
    ScaleSeries(healthDifference, 100, true);

    // The tables are filled by appending, so entering again without clearing them would list every
    // weapon twice.
    combinedWeapons.clear();
    wormWeapons[0].clear();
    wormWeapons[1].clear();
    for (int i = 0; i < WormStats::kWeaponCount; ++i) {
        const WeaponStats& a = recorder->worms[0].weapons[static_cast<size_t>(i)];
        const WeaponStats& b = recorder->worms[1].weapons[static_cast<size_t>(i)];
        // Both worms' entries at the same array position are added together, with the weapon index
        // taken from worm 0.
        WeaponStats sum;
        sum.potentialDamage = a.potentialDamage + b.potentialDamage;
        sum.firstHitDamage = a.firstHitDamage + b.firstHitDamage;
        sum.shots = a.shots + b.shots;
        sum.hits = a.hits + b.hits;
        sum.totalDamage = a.totalDamage + b.totalDamage;
        sum.weaponIndex = a.weaponIndex;
        combinedWeapons.push_back(sum);
        wormWeapons[0].push_back(a);
        wormWeapons[1].push_back(b);
    }
    // Largest hit damage first. The comparison is strict, as the sort requires, and the stable
    // sort keeps equal weapons in their recorded order.
    auto byHitDamage = [](const WeaponStats& l, const WeaponStats& r) {
        return l.firstHitDamage > r.firstHitDamage;
    };
    std::stable_sort(combinedWeapons.begin(), combinedWeapons.end(), byHitDamage);
    std::stable_sort(wormWeapons[0].begin(), wormWeapons[0].end(), byHitDamage);
    std::stable_sort(wormWeapons[1].begin(), wormWeapons[1].end(), byHitDamage);
}

void StatsState::Leave()
{
    FrontEnd& fe = *frontEnd;
    fe.screen320->bitmap.Clear(0);
    fe.ClearInput();
}

bool StatsState::Update()
{
    FrontEnd& fe = *frontEnd;
    // When polling reports the end of the session, the session is dropped and the flag cleared.
    // The statistics stay on screen, but closing them no longer opens the lobby.
    if (network && fe.netSession && hooks.pollSession && !hooks.pollSession(fe)) {
        fe.netSession.reset();
        network = false;
    }

    // One chain, so an update performs a single action and scrolling wins over changing the page
    // or closing. Scrolling repeats while held; the others need a fresh press. Offsets run from 0
    // at the top downward into negative values.
    if (fe.ScancodeHeld(kScanDown) || fe.ControlHeld(kControlDown) || fe.GamepadButtonHeld(kPadDown))
        scrollTarget -= 10;
    else if (fe.ScancodeHeld(kScanUp) || fe.ControlHeld(kControlUp) || fe.GamepadButtonHeld(kPadUp))
        scrollTarget = std::min(scrollTarget + 10, 0.0);
    else if (fe.ScancodePressed(kScanRight) || fe.ControlPressed(kControlRight) ||
             fe.GamepadDirectionPressed(kPadRight))
        pageTarget = std::min(pageTarget + 1, 1.0);
    else if (fe.ScancodePressed(kScanLeft) || fe.ControlPressed(kControlLeft) ||
             fe.GamepadDirectionPressed(kPadLeft))
        pageTarget = std::max(pageTarget - 1, -1.0);
    else if (fe.ScancodePressed(kScanEnter) || fe.ScancodePressed(kScanEscape) ||
             fe.ControlPressed(kControlFire) || fe.ControlPressed(kControlJump) ||
             fe.GamepadButtonPressed(kPadA) || fe.GamepadButtonPressed(kPadB)) {
        Leave();
        // The lobby needs a live session, a hook to build it and the game. If one is missing,
        // returning false ends this screen.
        if (!network || !fe.netSession || !hooks.makeRematch || !game)
            return false;
        // No member is used after this call, since the state is being replaced; keep it the last
        // step before the return.
        fe.ReplaceState(hooks.makeRematch(fe, *game));
        return true;
    }

    pageX = pageX * kSmoothing + pageTarget * (1 - kSmoothing);
    // The position is limited to 0 as well as the target, so the page cannot slide below its top
    // position.
    scrollY = std::min(scrollY * kSmoothing + scrollTarget * (1 - kSmoothing), 0.0);
    return true;
}

void StatsState::Draw()
{
    FrontEnd& fe = *frontEnd;
    ScreenSurface& surface = *fe.screen320;
    if (!game || !recorder)
        return;
    // The match's own data is preferred, with the front end's as the fallback.
    const Common& common = game->common ? *game->common : *fe.common;
    surface.palette = common.classicPalette;
    surface.UpdatePalette();
    // A spectator window goes on showing the last picture of the match.
    DrawSpectatorScreen(fe);
    // The match fades out before this screen; the figures are shown at full brightness.
    surface.fade = 32;
    if (fe.screen640)
        fe.screen640->fade = 32;
    Bitmap& screen = surface.bitmap;
    screen.CopyFrom(background);
    // Assigned after UpdatePalette and after the copy, so the bitmap ends up with the colours of
    // the palette set above.
    screen.colours = surface.palette32;
    screen.ResetClip();

    const int W = screen.width;
    const int P = W - 20;
    // The middle page sits at x0, with worm 0 one width to the left and worm 1 one width to the
    // right. At pageX = 0.5 and W = 320, x0 is -160: the middle page and worm 1 share the screen
    // and worm 0 is skipped.
    const int x0 = static_cast<int>(std::floor(-W * pageX));
    const int y0 = static_cast<int>(scrollY);
    auto page = [&](int x, int kind) {
        if (x < -W || x >= W)
            return;
        // The backdrop moves with the scroll offset, and the content starts 10 pixels below its
        // top edge.
        screen.DrawBox(x + 10, y0 + 10, 0, 2000, P);
        StatsPage p{screen, *game, *recorder, common, Font(common), W, x, y0 + 20};
        if (kind < 0)
            DrawMiddlePage(p, *this);
        else
            DrawSidePage(p, *this, kind);
    };
    page(x0, -1);
    page(x0 - W, 0);
    page(x0 + W, 1);
}

std::unique_ptr<AppState> MakeStatsState(Game& game, bool network, StatsNetworkHooks hooks)
{
    // The cast gives null both for a missing recorder and for one of another type. The caller must
    // then cope with getting no screen.
    auto* recorder = dynamic_cast<NormalStatsRecorder*>(game.statsRecorder.get());
    if (!recorder || recorder->frame == 0)
        return nullptr;
    // The state keeps plain pointers to the game and its recorder, so the game has to outlive it.
    return std::make_unique<StatsState>(recorder, &game, network, std::move(hooks));
}
