#pragma once

// A reference record that many objects of a product carry alike (a bar's
// material and system profile): held once and shared, copied only when one
// holder changes it. A product of a hundred thousand bars of one profile
// keeps one copy of its material instead of a hundred thousand; an empty
// record takes no memory at all.

#include <memory>

template <class T>
class SharedRecord
{
public:
    SharedRecord() = default;
    SharedRecord(const T &value) : m_data(std::make_shared<T>(value)) {}

    const T &get() const { return m_data ? *m_data : empty(); }
    operator const T &() const { return get(); }
    const T *operator->() const { return &get(); }
    const T &operator*() const { return get(); }

    // Equal records, whether shared or not.
    bool operator==(const SharedRecord &other) const { return m_data == other.m_data || get() == other.get(); }
    bool operator==(const T &other) const { return get() == other; }

    // The record to change: this holder's own copy, made first when the
    // record is shared.
    T &edit()
    {
        if (!m_data || m_data.use_count() > 1)
            m_data = std::make_shared<T>(get());
        return *m_data;
    }

private:
    static const T &empty()
    {
        static const T none{};
        return none;
    }

    std::shared_ptr<T> m_data; // null: the empty record
};
