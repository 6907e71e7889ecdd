#pragma once
// The statistics screen after a match: a middle page comparing both worms and one page per
// worm to its left and right, drawn over the last picture of the match.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/Stats.h"
#include "render/Bitmap.h"
#include "ui/AppState.h"

class Font;
class Game;
struct Common;

// A UTF-8 text with an alignment (0 left, 1 centred, 2 right).
struct AlignedText {
    enum : int { Left = 0, Centre = 1, Right = 2 };

    explicit AlignedText(int alignment = Left) : alignment(alignment) {}
    AlignedText& operator<<(const char* s)
    {
        text += s;
        return *this;
    }
    AlignedText& operator<<(const std::string& s)
    {
        text += s;
        return *this;
    }
    AlignedText& operator<<(long long v)
    {
        text += std::to_string(v);
        return *this;
    }
    AlignedText& operator<<(int v)
    {
        text += std::to_string(v);
        return *this;
    }
    AlignedText& operator<<(unsigned long long v)
    {
        text += std::to_string(v);
        return *this;
    }

    std::string text;
    int alignment;
};

// Draws at x (left), x - width / 2 (centred) or x - width (right); nothing for an empty text.
void DrawAlignedText(const Font& font, Bitmap& bitmap, const AlignedText& text, int x, int y, int colour);
// a * 100 / b as "%.2f%%"; empty when b is 0.
std::string FormatPercent(double a, double b);

// Series steps.
// The `member`-th field (0 damage, 1 total health) of every sample.
std::vector<int> ExtractIntField(const std::vector<HealthSample>& samples, int member);
std::vector<double> ToDoubles(const std::vector<int>& values);
// n values to `count` values: shrinking averages the covered inputs with the first of the next
// stretch, growing repeats values with the mean of two neighbours at the steps.
std::vector<double> ResampleAverage(std::span<const double> input, int count);
// Every value becomes a * v / range; range 2 * max(|hi|, |lo|) when symmetric, else hi - lo
// (hi at least 0, lo at most 0). A zero range leaves the values.
void ScaleSeries(std::vector<double>& values, double a, bool symmetric);
// a - b element by element over the shorter length.
std::vector<double> SubtractSeries(const std::vector<double>& a, const std::vector<double>& b);

// One label row of the middle page: the label and each worm's value.
struct StatsRow {
    std::string label, first, second;
};
// The figure rows of the middle page, in order (the timer row in game modes 1 and 2, else the
// lives row).
std::vector<StatsRow> WormFigureRows(const NormalStatsRecorder& recorder, int gameMode);
// The rows of one weapon of a weapon table: "hits" always, "damage" with potential damage,
// "total damage" when it differs from the hit damage. Label and value; no rows for a weapon
// without damage.
std::vector<std::pair<std::string, std::string>> WeaponTableRows(const WeaponStats& weapon);

// What the screen needs of the network session, which lives above this layer.
struct StatsNetworkHooks {
    // Polls the session once; false when the peer disconnected or the session failed.
    std::function<bool(FrontEnd&)> pollSession;
    // The rematch lobby for the finished game.
    std::function<std::unique_ptr<AppState>(FrontEnd&, Game&)> makeRematch;
};

class StatsState : public AppState {
public:
    StatsState(NormalStatsRecorder* recorder, Game* game, bool network, StatsNetworkHooks hooks = {});

    void Enter() override;
    bool Update() override;
    void Draw() override;

    NormalStatsRecorder* recorder;
    Game* game;
    bool network;
    Bitmap background;
    double scrollY = 0, scrollTarget = 0;
    double pageX = 0, pageTarget = 0;
    std::vector<WeaponStats> combinedWeapons;
    std::vector<WeaponStats> wormWeapons[2];
    std::vector<double> damageSeries[2];
    std::vector<double> healthDifference;
    StatsNetworkHooks hooks;

private:
    void Leave();
};

// The statistics screen for a finished game, or null when its recorder keeps no statistics
// (not a NormalStatsRecorder, or no frame recorded).
std::unique_ptr<AppState> MakeStatsState(Game& game, bool network, StatsNetworkHooks hooks = {});
