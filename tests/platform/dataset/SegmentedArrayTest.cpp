/*
 * Fills an array of numbers and one of strings to the same length, reads both back, then moves and
 * clears the strings, repeating it all for several lengths.
 */
#include "platform/dataset/SegmentedArray.h"

#include <gtest/gtest.h>

#include <QString>

#include <utility>

namespace {

// Elements across the blocks' edges keep their values and places while more
// come; a moved array takes them whole; a cleared one starts again.
TEST(SegmentedArray, ElementsKeepTheirValuesAndPlacesAsTheArrayGrows)
{
    // The pairs 16 and 17, 48 and 49 differ by a single element, so a slip at such an edge fails
    // one length and not its neighbour; with 0 the loops are never entered.
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(48),
                                     std::size_t(49), std::size_t(5000)}) {
        SCOPED_TRACE(count);
        SegmentedArray<long long> numbers;
        SegmentedArray<QString> texts;
        const QString *first = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            numbers.push_back((long long)(i) * 3 - 7);
            texts.emplace_back() = QString::number(i);
            // The address can be taken only once the first element exists; growth that copied
            // elements into new storage would make it differ from the one read after the loop.
            if (i == 0)
                first = &texts[0];
        }
        ASSERT_EQ(numbers.size(), count);
        ASSERT_EQ(texts.size(), count);
        if (count > 0) {
            EXPECT_EQ(&texts[0], first) << "what is held does not move";
        }
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(numbers[i], (long long)(i) * 3 - 7) << i;
            ASSERT_EQ(texts[i], QString::number(i)) << i;
        }
        SegmentedArray<QString> moved(std::move(texts));
        EXPECT_EQ(moved.size(), count);
        EXPECT_EQ(texts.size(), 0u);
        if (count > 0) {
            EXPECT_EQ(moved[count - 1], QString::number(count - 1));
        }
        moved.clear();
        EXPECT_EQ(moved.size(), 0u);
        moved.push_back(QStringLiteral("again"));
        EXPECT_EQ(moved[0], QStringLiteral("again"));
    }
}

} // namespace
