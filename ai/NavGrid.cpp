/*
 * Turns a level into a coarse grid of movement weights and answers path-cost questions from one
 * start cell, expanding the search only as far as each question needs. Refresh comes first, since
 * it sizes the grid; Seed then starts or keeps a search, and Cost advances it. A weight change the
 * search may have relied on clears the stored start, and Cost has meaning again only after the
 * next Seed.
 */
#include "ai/NavGrid.h"

#include <algorithm>
#include <cstdlib>

#include "game/Level.h"
#include "tc/Common.h"

namespace {

// Per pixel: 1 not background but diggable, 2 neither background nor diggable.
struct PixelKinds {
    uint8_t kind[256];
    PixelKinds()
    {
        for (int m = 0; m < 256; ++m)
            kind[m] = (m & MaterialBackground) ? 0 : ((m & MaterialDirtMask) ? 1 : 2);
    }
};
const PixelKinds kPixelKinds;

// The argument is the OR of the kinds of a cell's pixels, so one undiggable pixel blocks the whole
// cell: kinds 0, 1 and 2 combine to 3 and give -1, while 0 and 1 give 2.
int16_t WeightOfKinds(uint8_t k) { return (k & 2) ? -1 : ((k & 1) ? 2 : 1); }

}  // namespace

void NavGrid::Refresh(const Level& level)
{
    // The ring holds only its last size() writes. Once more than that have happened since the last
    // refresh, some changed pixels are overwritten and only a rebuild finds them all.
    const bool follow = !level.changeRing.empty() && level.contentSerial == levelSerial &&
                        level.width == levelWidth && level.height == levelHeight &&
                        level.changeCount - levelChanges <= level.changeRing.size();
    if (!follow) {
        Rebuild(level);
        return;
    }
    // Masking stands in for a modulo and needs a ring size that is a power of two.
    const size_t mask = level.changeRing.size() - 1;
    for (uint64_t i = levelChanges; i < level.changeCount; ++i) {
        const int32_t index = level.changeRing[size_t(i) & mask];
        const int cell = CellAt(index % level.width, index / level.width);
        // A cell is queued once however many of its pixels changed; the flag drops again as the
        // list is worked off.
        if (cell >= 0 && !pending[size_t(cell)]) {
            pending[size_t(cell)] = 1;
            pendingList.push_back(cell);
        }
    }
    levelChanges = level.changeCount;
    for (int cell : pendingList) {
        pending[size_t(cell)] = 0;
        const int cx = Column(cell), cy = Row(cell);
        if (cx < 1 || cy < 1 || cx > columns - 2 || cy > rows - 2)
            continue;  // the border and the strip of pixels short of a whole cell stay blocked
        const int16_t weight = WeighCell(level, cx, cy);
        Cell& c = cells[size_t(cell)];
        if (weight == c.weight)
            continue;
        if (Looked(cell))
            seeded = -1;
        c.weight = weight;
    }
    pendingList.clear();
}

int16_t NavGrid::WeighCell(const Level& level, int cx, int cy) const
{
    uint8_t k = 0;
    for (int y = (cy - 1) * kCellSize; y < cy * kCellSize; ++y) {
        const uint8_t* m = &level.materials[size_t(y) * size_t(level.width) + size_t(cx - 1) * kCellSize];
        for (int x = 0; x < kCellSize; ++x)
            k |= kPixelKinds.kind[m[x]];
    }
    return WeightOfKinds(k);
}

// A blocked neighbour of a settled cell stays Unvisited although Cost has read its weight, so the
// neighbours' states are checked too. Digging such a cell free could open a shorter path.
bool NavGrid::Looked(int cell) const
{
    if (cells[size_t(cell)].state != Unvisited)
        return true;
    const int cx = Column(cell), cy = Row(cell);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx >= 0 && ny >= 0 && nx < columns && ny < rows &&
                cells[size_t(ny * columns + nx)].state == Settled)
                return true;
        }
    }
    return false;
}

void NavGrid::Rebuild(const Level& level)
{
    // A width of 10 gives 10 / 4 + 2 = 4 columns: two whole cells between the borders. Pixels 8
    // and 9 fall in column 3, the right border, and count as blocked.
    columns = std::max(level.width, 0) / kCellSize + 2;
    rows = std::max(level.height, 0) / kCellSize + 2;
    cells.assign(size_t(columns) * size_t(rows), Cell{});
    pending.assign(cells.size(), 0);
    pendingList.clear();
    seeded = -1;
    levelSerial = level.contentSerial;
    levelChanges = level.changeCount;
    levelWidth = level.width;
    levelHeight = level.height;

    std::vector<uint8_t> seen(size_t(columns), 0);
    for (int cy = 0; cy < rows; ++cy) {
        Cell* row = &cells[size_t(cy) * size_t(columns)];
        if (cy == 0 || cy == rows - 1) {
            for (int cx = 0; cx < columns; ++cx)
                row[cx].weight = -1;
            continue;
        }
        std::fill(seen.begin(), seen.end(), uint8_t(0));
        const int inner = columns - 2;
        for (int y = (cy - 1) * kCellSize; y < cy * kCellSize; ++y) {
            const uint8_t* m = &level.materials[size_t(y) * size_t(level.width)];
            for (int x = 0; x < inner * kCellSize; ++x)
                seen[size_t(x / kCellSize)] |= kPixelKinds.kind[m[x]];
        }
        row[0].weight = -1;
        row[columns - 1].weight = -1;
        for (int cx = 1; cx <= inner; ++cx)
            row[cx].weight = WeightOfKinds(seen[size_t(cx - 1)]);
    }
}

void NavGrid::Push(int cell, int32_t key)
{
    buckets[size_t(key % kBuckets)].push_back(cell);
    ++openEntries;
}

// For dx 5 and dy 2 this gives 256 * 5 + 106 * 2 = 1492, the same as three straight and two
// diagonal steps over free cells.
int32_t NavGrid::Estimate(int cell) const
{
    if (!heading)
        return 0;
    const int32_t dx = std::abs(Column(cell) - towardColumn), dy = std::abs(Row(cell) - towardRow);
    return kStraight * std::max(dx, dy) + (kDiagonal - kStraight) * std::min(dx, dy);
}

void NavGrid::Seed(int cell, int toward)
{
    const bool valid = cell >= 0 && size_t(cell) < cells.size();
    if (valid && cell == seeded)
        return;
    for (Cell& c : cells) {
        c.predecessor = -1;
        c.cost = 0;
        c.state = Unvisited;
    }
    if (buckets.size() != size_t(kBuckets))
        buckets.resize(size_t(kBuckets));
    for (auto& b : buckets)
        b.clear();
    openEntries = 0;
    lowest = 0;
    seeded = -1;
    if (!valid)
        return;
    seeded = cell;
    heading = toward >= 0 && size_t(toward) < cells.size();
    towardColumn = heading ? Column(toward) : 0;
    towardRow = heading ? Row(toward) : 0;
    Cell& c = cells[size_t(cell)];
    c.cost = 0;
    c.state = Open;
    c.predecessor = -1;
    lowest = Estimate(cell);
    Push(cell, lowest);
}

int NavGrid::CellAt(int x, int y) const
{
    if (x < 0 || y < 0)
        return -1;
    const int cx = x / kCellSize + 1, cy = y / kCellSize + 1;
    if (cx >= columns || cy >= rows)
        return -1;
    return cy * columns + cx;
}

int32_t NavGrid::Cost(int cell)
{
    if (cell < 0 || size_t(cell) >= cells.size())
        return -1;
    static constexpr int kDx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    static constexpr int kDy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
    const int offsets[8] = {-1, 1, -columns, columns, -columns - 1, -columns + 1, columns - 1, columns + 1};
    // The count includes stale entries, so while it is above 0 a non-empty bucket lies ahead and
    // the scan of lowest ends. An unreachable cell is answered only once the open set is used up.
    while (cells[size_t(cell)].state != Settled && openEntries > 0) {
        std::vector<int32_t>& bucket = buckets[size_t(lowest % kBuckets)];
        if (bucket.empty()) {
            ++lowest;
            continue;
        }
        const int at = bucket.back();
        bucket.pop_back();
        --openEntries;
        Cell& from = cells[size_t(at)];
        // A cell reached more cheaply later is pushed again and its older entry stays behind; by
        // the time that surfaces the cell is settled.
        if (from.state == Settled || from.cost + Estimate(at) != lowest)
            continue;
        from.state = Settled;
        const int cx = at % columns, cy = at / columns;
        // A start in the border is expanded too, and there the flat offsets would run off the grid
        // or wrap into the next row.
        const bool edge = cx == 0 || cy == 0 || cx == columns - 1 || cy == rows - 1;
        for (int k = 0; k < 8; ++k) {
            if (edge) {
                const int nx = cx + kDx[k], ny = cy + kDy[k];
                if (nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                    continue;
            }
            const int n = at + offsets[k];
            Cell& to = cells[size_t(n)];
            if (to.weight < 0 || to.state == Settled)
                continue;
            // Weight is charged on entering, so the start's own weight does not count and a
            // blocked start can still be left. A diagonal step into a diggable cell costs 2 * 362
            // = 724.
            const int32_t next = from.cost + to.weight * (k < 4 ? kStraight : kDiagonal);
            if (to.state == Unvisited || next < to.cost) {
                to.cost = next;
                to.predecessor = at;
                to.state = Open;
                Push(n, next + Estimate(n));
            }
        }
    }
    const Cell& c = cells[size_t(cell)];
    return c.state == Settled ? c.cost : -1;
}
