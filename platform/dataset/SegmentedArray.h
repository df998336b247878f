#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// An array that grows at its end without moving what it holds. Its elements
// lie in blocks of 16, 32, 64, ... elements, each twice the one before, so
// that filling a column of a million values neither copies it at every
// doubling nor touches twice its memory, and the place of an element is
// found from its index in a few instructions. At most half of it stands
// empty, as with a vector.
template <typename T>
class SegmentedArray
{
public:
    std::size_t size() const { return m_size; }

    T &operator[](std::size_t i)
    {
        const auto [block, offset] = place(i);
        return m_blocks[block][offset];
    }
    const T &operator[](std::size_t i) const
    {
        const auto [block, offset] = place(i);
        return m_blocks[block][offset];
    }

    void push_back(T value) { next() = std::move(value); }
    // A new last element, as its type makes it by default.
    T &emplace_back()
    {
        T &last = next();
        if constexpr (std::is_trivially_default_constructible_v<T>)
            last = T();
        return last;
    }

    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }

private:
    static constexpr unsigned kFirstShift = 4;

    // The block of element i and its place there.
    static std::pair<std::size_t, std::size_t> place(std::size_t i)
    {
        const std::size_t shifted = i + (std::size_t(1) << kFirstShift);
        const unsigned top = unsigned(std::bit_width(shifted)) - 1;
        return {top - kFirstShift, shifted - (std::size_t(1) << top)};
    }

    // The slot of a new last element; numbers come with whatever the
    // memory held, objects made by default.
    T &next()
    {
        const auto [block, offset] = place(m_size);
        if (block == m_blocks.size()) {
            const std::size_t count = std::size_t(1) << (block + kFirstShift);
            if constexpr (std::is_trivially_default_constructible_v<T>)
                m_blocks.push_back(std::make_unique_for_overwrite<T[]>(count));
            else
                m_blocks.push_back(std::make_unique<T[]>(count));
        }
        ++m_size;
        return m_blocks[block][offset];
    }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};
