#pragma once
// A 16.16 coordinate of a record that an IndexedPool files by position. It reads as an int32_t;
// only the pool writes it (IndexedPool::Allocate and Move), so the index always matches.
#include <cstddef>
#include <cstdint>

template <class T, size_t N> struct IndexedPool;

class FiledCoord {
public:
    constexpr FiledCoord() = default;
    constexpr operator int32_t() const { return value_; }

private:
    template <class T, size_t N> friend struct IndexedPool;

    constexpr FiledCoord& operator=(int32_t value)
    {
        value_ = value;
        return *this;
    }

    int32_t value_ = 0;
};
