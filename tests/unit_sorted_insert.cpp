// The insert position search of the list sort, with its end tests, halving
// probes, tolerance and tie rules.

#include "sorted_insert.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct InsertCase
{
    std::vector<Text> keys;
    Text key;
    int keyType;
    bool caseSensitive;
    int expected;
};

TEST(FindSortedInsertPosition, PlacesKeysByTheEndTestsAndTheHalvingSearch)
{
    const InsertCase cases[] = {
        // An empty array.
        {{}, "5", kSortKeyNumeric, true, 1},
        {{}, "x", kSortKeyText, true, 1},
        {{}, "2019-10-28", kSortKeyDateTime, true, 1},
        // One key: at or above goes after it.
        {{"5"}, "5", kSortKeyNumeric, true, 2},
        {{"5"}, "4", kSortKeyNumeric, true, 1},
        // Ties with the ends.
        {{"3", "8"}, "3", kSortKeyNumeric, true, 1},
        {{"3", "8"}, "8", kSortKeyNumeric, true, 3},
        {{"3", "8"}, "5", kSortKeyNumeric, true, 2},
        {{"4", "4"}, "4", kSortKeyNumeric, true, 3},
        // The halving search.
        {{"1", "5", "9"}, "7", kSortKeyNumeric, true, 3},
        {{"1", "5", "9"}, "3", kSortKeyNumeric, true, 2},
        {{"1", "5", "9"}, "5", kSortKeyNumeric, true, 3},
        {{"1", "5", "5", "9"}, "5", kSortKeyNumeric, true, 3},
        // The tolerance.
        {{"1", "2"}, "1.00000005", kSortKeyNumeric, true, 1},
        {{"1", "2"}, "1.0000002", kSortKeyNumeric, true, 2},
        {{"1", "5"}, "4.99999995", kSortKeyNumeric, true, 3},
        {{"1", "5", "9"}, "5.00000009", kSortKeyNumeric, true, 3},
        {{"1", "5", "9"}, "4.99999991", kSortKeyNumeric, true, 3},
        // Texts that are no numbers count as 0.
        {{"10", "20"}, "abc", kSortKeyNumeric, true, 1},
        {{"10", "20"}, "", kSortKeyNumeric, true, 1},
        {{"10", "20"}, "15abc", kSortKeyNumeric, true, 2},
        {{"10", "20"}, "   15", kSortKeyNumeric, true, 2},
        {{"9", "10"}, "100", kSortKeyNumeric, true, 3},
        {{"abc", "xyz"}, "0", kSortKeyNumeric, true, 3},
        // Texts with and without case.
        {{"B", "a"}, "Z", kSortKeyText, true, 2},
        {{"B", "a"}, "b", kSortKeyText, true, 3},
        {{"a", "B"}, "A", kSortKeyText, false, 1},
        {{"a", "B"}, "b", kSortKeyText, false, 3},
        {{"a", "b"}, "", kSortKeyText, true, 1},
        {{"", "", ""}, "", kSortKeyText, true, 4},
        {{"10", "9"}, "100", kSortKeyText, true, 2}, // "10" < "100" < "9" as texts
        // Date-times.
        {{"x", "y"}, "2019-10-28", kSortKeyDateTime, true, 3},
        {{"x", "y"}, "z", kSortKeyDateTime, true, 3},
        {{"2019-01-01", "2019-12-31"}, "2019/06/01", kSortKeyDateTime, true, 2},
        {{"2019-01-01", "2019-12-31"}, "2018年1月1日", kSortKeyDateTime, true, 1},
        {{"2019-10-28", "2019-10-28 13:05:09"}, "2019-10-28 13:05:08", kSortKeyDateTime, true, 2},
    };
    for (const InsertCase &c : cases) {
        EXPECT_EQ(FindSortedInsertPosition(c.keys, c.key, c.keyType, c.caseSensitive), c.expected)
            << "key '" << c.key << "' type " << c.keyType << " among " << c.keys.size();
    }
}

// Inserts each key where the routine says; the result lists the arrival
// index of the key at each position.
std::vector<int> arrivalOrderAfterInsertion(const std::vector<Text> &arriving, int keyType)
{
    std::vector<Text> keys;
    std::vector<int> arrivals;
    for (int i = 0; i < static_cast<int>(arriving.size()); ++i) {
        const auto at =
            FindSortedInsertPosition(keys, arriving[static_cast<std::size_t>(i)], keyType, true) -
            1;
        keys.insert(keys.begin() + at, arriving[static_cast<std::size_t>(i)]);
        arrivals.insert(arrivals.begin() + at, i);
    }
    return arrivals;
}

TEST(FindSortedInsertPosition, EqualKeysDoNotKeepTheirOrderOfArrival)
{
    EXPECT_EQ(arrivalOrderAfterInsertion({"5", "5", "3", "3"}, kSortKeyNumeric),
              (std::vector<int>{3, 2, 0, 1}));
    // Keys equal to the largest so far keep their order.
    EXPECT_EQ(arrivalOrderAfterInsertion({"1", "1", "1"}, kSortKeyNumeric),
              (std::vector<int>{0, 1, 2}));
}

// Records which array positions the search reads, in order.
std::vector<int> probedPositions(const std::vector<Text> &keys, const Text &key, int keyType)
{
    std::vector<int> probed;
    FindSortedInsertPosition(
        static_cast<int>(keys.size()),
        [&](int position) -> const Text & {
            probed.push_back(position);
            return keys[static_cast<std::size_t>(position - 1)];
        },
        key, keyType, true);
    return probed;
}

TEST(FindSortedInsertPosition, TestsTheLastThenTheFirstKeyThenHalves)
{
    const std::vector<Text> nine = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    EXPECT_EQ(probedPositions(nine, "10", kSortKeyNumeric), (std::vector<int>{9}));
    EXPECT_EQ(probedPositions(nine, "0", kSortKeyNumeric), (std::vector<int>{9, 1}));
    EXPECT_EQ(probedPositions(nine, "6.5", kSortKeyNumeric), (std::vector<int>{9, 1, 5, 7, 6}));
    EXPECT_EQ(probedPositions(nine, "5", kSortKeyNumeric), (std::vector<int>{9, 1, 5}));
    EXPECT_TRUE(probedPositions({}, "5", kSortKeyNumeric).empty());
    // Two keys with the key strictly between them need no probe.
    EXPECT_EQ(probedPositions({"a", "c"}, "b", kSortKeyText), (std::vector<int>{2, 1}));
}

TEST(FindSortedInsertPosition, AnyOtherKeyTypeComparesTexts)
{
    EXPECT_EQ(FindSortedInsertPosition({"10", "9"}, "100", 7, true), 2);
    EXPECT_EQ(FindSortedInsertPosition({"10", "9"}, "100", kSortKeyNumeric, true), 3);
}

} // namespace
