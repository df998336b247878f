#pragma once

#include <bit>
#include <cstddef>
#include <new>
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
    SegmentedArray() = default;
    SegmentedArray(SegmentedArray &&other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_size(std::exchange(other.m_size, 0))
    {
    }
    SegmentedArray &operator=(SegmentedArray &&other) noexcept
    {
        if (this != &other) {
            clear();
            m_blocks = std::move(other.m_blocks);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    SegmentedArray(const SegmentedArray &) = delete;
    SegmentedArray &operator=(const SegmentedArray &) = delete;
    ~SegmentedArray() { clear(); }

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

    void push_back(T value)
    {
        new (next()) T(std::move(value));
        ++m_size;
    }
    // A new last element, as its type makes it by default.
    T &emplace_back()
    {
        T *last = new (next()) T();
        ++m_size;
        return *last;
    }

    void clear()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (std::size_t i = 0; i < m_size; ++i)
                (*this)[i].~T();
        for (T *block : m_blocks)
            ::operator delete(block, std::align_val_t(alignof(T)));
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

    // The memory of a new last element, not made yet: each element is
    // written once, when it comes.
    void *next()
    {
        const auto [block, offset] = place(m_size);
        if (block == m_blocks.size()) {
            const std::size_t count = std::size_t(1) << (block + kFirstShift);
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.push_back(static_cast<T *>(::operator new(count * sizeof(T), std::align_val_t(alignof(T)))));
        }
        return m_blocks[block] + offset;
    }

    std::vector<T *> m_blocks;
    std::size_t m_size = 0;
};
