#pragma once

#include <utility>

// Sets a hook (or any global slot) for the life of a scope and puts the old
// value back when the scope ends, also when an ASSERT leaves the test early:
// a hook must not outlive the fixture its lambda points into.
template <class T>
class ScopedHook
{
public:
    ScopedHook(T &slot, T value) : m_slot(slot), m_saved(std::exchange(slot, std::move(value))) {}
    ~ScopedHook() { m_slot = std::move(m_saved); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

private:
    T &m_slot;
    T m_saved;
};
