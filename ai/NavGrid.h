#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Level;

// Path costs from a goal over cells of 4x4 pixels with a one-cell border, searched lazily:
// 256 per straight step and 362 per diagonal one, times the entered cell's weight. The search
// heads for the cell most questions come from (A*, the straight-line cost over free cells as
// the estimate, which never overestimates and grows by at most one step's cost per step), so
// every settled cell has its least cost, whatever cell is asked; without a cell to head for
// it is Dijkstra's. The open set is a bucket queue on cost plus estimate: every open key lies
// within one step's largest change of the lowest, so a ring of buckets holds them in order.
class NavGrid {
public:
    static constexpr int kCellSize = 4;
    static constexpr int32_t kStraight = 256;
    static constexpr int32_t kDiagonal = 362;
    enum : uint8_t { Unvisited = 0, Open = 1, Settled = 2 };

    struct Cell {
        int32_t predecessor = -1;
        int32_t cost = 0;
        int16_t weight = 1;  // 1 free, 2 diggable, -1 blocked
        uint8_t state = Unvisited;
    };

    int columns = 0;  // level width / 4 + 2
    int rows = 0;     // level height / 4 + 2
    std::vector<Cell> cells;

    // Weights from the level. A level with its change ring on is followed: only the cells of
    // pixels written since the last refresh are weighed again, and the search so far is kept
    // unless a changed cell was one it had looked at. Otherwise everything is rebuilt.
    void Refresh(const Level& level);
    // A search from `cell` (cost 0, open) heading for `toward` (-1 none): the one in progress
    // when it started from the same cell over the same weights (its costs are the same whatever
    // it headed for), else a new one. No search at all for -1.
    void Seed(int cell, int toward = -1);
    // The cell of a level pixel; -1 outside the grid.
    int CellAt(int x, int y) const;
    // The path cost from the goal, searching only as far as needed; -1 when unreachable.
    int32_t Cost(int cell);
    int Column(int cell) const { return cell % columns; }
    int Row(int cell) const { return cell / columns; }

private:
    // More than the largest change of a key over one step: its cost and the estimate's.
    static constexpr int32_t kBuckets = 3 * kDiagonal + 1;
    void Push(int cell, int32_t key);
    // The estimate of the cost between `cell` and the cell the search heads for.
    int32_t Estimate(int cell) const;
    void Rebuild(const Level& level);
    int16_t WeighCell(const Level& level, int cx, int cy) const;
    // Whether the search has read the weight of `cell`.
    bool Looked(int cell) const;

    std::vector<std::vector<int32_t>> buckets;  // by cost % kBuckets; stale entries skipped
    size_t openEntries = 0;
    int32_t lowest = 0;  // key of the bucket being emptied
    int seeded = -1;     // the start of the search in progress; -1 none
    int towardColumn = 0, towardRow = 0;
    bool heading = false;  // whether the search heads for a cell
    // The level as last seen.
    uint64_t levelSerial = 0;
    uint64_t levelChanges = 0;
    int levelWidth = -1, levelHeight = -1;
    std::vector<uint8_t> pending;  // per cell: queued for weighing again
    std::vector<int32_t> pendingList;
};
