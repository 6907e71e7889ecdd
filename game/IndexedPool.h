#pragma once
// An object pool whose used slots are also filed by position (ObjectGrid.h). Records have `x`
// and `y` of type FiledCoord, which only the pool writes: Allocate takes the new object's
// position and Move changes it, so every used slot is filed where its record is, whatever
// writes it. A copy (a snapshot, a look-ahead game) copies the index with the records.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "game/FiledCoord.h"
#include "game/ObjectGrid.h"
#include "game/ObjectPool.h"

template <class T, size_t N> struct IndexedPool : ObjectPool<T, N>, private ObjectGrid<N> {
    using Base = ObjectPool<T, N>;
    using Grid = ObjectGrid<N>;
    using Base::IndexOf;
    using Base::slots;
    using Grid::DropThrough;
    using Grid::InPixels;
    using Grid::Near;
    using Grid::PopLowest;
    using typename Grid::SlotSet;

    void Clear()
    {
        Base::Clear();
        Grid::Clear();
    }

    // As ObjectPool::Allocate, the new object at (x, y). A full pool hands out slot N-1 again,
    // moved to (x, y).
    T* Allocate(int32_t x, int32_t y)
    {
        T* object = Base::Allocate();
        if (object)
            Move(*object, x, y);
        return object;
    }

    // The one way to change a used record's position.
    void Move(T& object, int32_t x, int32_t y)
    {
        assert(object.used);
        object.x = x;
        object.y = y;
        Grid::File(IndexOf(&object), x, y);
    }

    void Free(size_t index)
    {
        if (index < N && slots[index].used)
            Grid::Remove(index);
        Base::Free(index);
    }
    void Free(const T* object) { Free(IndexOf(object)); }

    // Every used slot filed under its position and no free one.
    bool IndexMatches() const { return Grid::Matches(slots); }
};
