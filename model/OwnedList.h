#pragma once

// The product and its contours own their parts in vectors of unique_ptr;
// taking one out hands its ownership to the caller.

#include <algorithm>
#include <memory>
#include <vector>

template <typename T> std::unique_ptr<T> TakeOut(std::vector<std::unique_ptr<T>> &list, T *object)
{
    const auto it = std::find_if(list.begin(), list.end(), [object](const std::unique_ptr<T> &p) {
        return p.get() == object;
    });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<T> out = std::move(*it);
    list.erase(it);
    return out;
}
