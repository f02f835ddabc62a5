// The key comparisons of the list sort: numbers, texts and date-times read
// from code page 936 texts, and the insert position search with its end
// tests, halving probes, tolerance and tie rules.

#include "sorted_insert.h"
#include "text_compare.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct NumberCase
{
    const char *text;
    double expected;
};

TEST(ConvertToNumber, ReadsTheLeadingNumber)
{
    const NumberCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  15", 15},
        {"\t\r\n-3.5", -3.5},
        {"+2", 2},
        {"-", 0},
        {".", 0},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1d3", 1000},
        {"2D-2", 0.02},
        {"1e", 1},
        {"1e+", 1},
        {"3ex", 3},
        {"1.5e2kb", 150},
        {"+-5", 0},
        {"12 34", 12},
        {"12中", 12},
        {"中12", 0},
        {"１２３", 123},
        {"\xA1\xA1"
         "7",
         7},
        {"－５", -5},
        {"１．５ｅ２", 150},
        {"４２ＫＢ", 42},
        {"12345678901234567890", 12345678901234567890.0},
        {"-000123", -123},
        {"1e999", DBL_MAX},
        {"-1e999", -DBL_MAX},
        {"1e-999", 0},
    };
    for (const NumberCase &c : cases)
        EXPECT_DOUBLE_EQ(ConvertToNumber(c.text), c.expected) << c.text;
}

struct CompareCase
{
    const char *key;
    const char *other;
    bool caseSensitive;
    int expectedSign;
};

int signOf(int value)
{
    return (value > 0) - (value < 0);
}

TEST(CompareTexts, ComparesUnitsUnsignedWithOrWithoutCase)
{
    const CompareCase cases[] = {
        {"a", "b", true, -1},
        {"b", "a", true, 1},
        {"abc", "abc", true, 0},
        {"B", "a", true, -1}, // capitals before small letters
        {"B", "a", false, 1}, // b after a
        {"A", "a", false, 0},
        {"A", "a", true, -1},
        {"", "a", true, -1}, // a text that ends first sorts first
        {"a", "", true, 1},
        {"", "", false, 0},
        {"ab", "a", true, 1},
        {"中", "z", true, 1},   // double-byte units lie above ASCII
        {"啊", "中", true, -1}, // B0 A1 below D6 D0
        {"_", "A", true, 1},
        {"_", "A", false, -1}, // A compares as a, above the underscore
        {"Ａ", "ａ", true, -1},
        {"Ａ", "ａ", false, 0}, // full-width letters without case
        {"ＡＢ中", "ａｂ中", false, 0},
        {"α", "Α", false, 0},
        {"я", "Я", false, 0},
        {"\xB0", "\xB0\xA1", true, -1}, // a lone lead byte at the end
    };
    for (const CompareCase &c : cases) {
        EXPECT_EQ(signOf(CompareTexts(c.key, c.other, c.caseSensitive)), c.expectedSign)
            << c.key << " vs " << c.other << " case " << c.caseSensitive;
    }
}

struct DateCase
{
    const char *text;
    double expected;
};

constexpr double kOct28 = 43766.0; // 2019-10-28
constexpr double kAt130509 = (13 * 3600 + 5 * 60 + 9) / 86400.0;

TEST(ConvertToDateTime, ReadsDatesAndTimesAsOleDays)
{
    const DateCase cases[] = {
        {"1899-12-30", 0},
        {"1900-01-01", 2},
        {"2019-10-28", kOct28},
        {"2019/10/28", kOct28},
        {"  2019-10-28  ", kOct28},
        {"2019/10/28 13:05:09", kOct28 + kAt130509},
        {"2019-10-28 13:05", kOct28 + (13 * 60 + 5) / 1440.0},
        {"2019年10月28日", kOct28},
        {"2019年10月28日 13:05:09", kOct28 + kAt130509},
        {"2019年10月28日13时05分09秒", kOct28 + kAt130509},
        {"2019年10月28日 13时05分", kOct28 + (13 * 60 + 5) / 1440.0},
        {"２０１９－１０－２８", kOct28},
        {"2020-02-29", 43890},
        {"1899-12-29 06:00", -1.25}, // before day 0 the time counts away from zero
        {"100-01-01", kEarliestDateTime},
        {"9999-12-31", 2958465},
    };
    for (const DateCase &c : cases)
        EXPECT_DOUBLE_EQ(ConvertToDateTime(c.text), c.expected) << c.text;
}

TEST(ConvertToDateTime, GivesTheEarliestDateTimeForOtherTexts)
{
    const char *const notDates[] = {
        "",
        "abc",
        "2019",
        "2019-10",
        "2019-13-01",
        "2019-02-29",
        "2019-10-32",
        "2019-10/28",
        "99-01-01",
        "2019-10-28 25:00",
        "2019-10-28 12:60",
        "2019-10-28x",
        "2019-10-2813:05",
        "2019年10月",
        "12345-01-01",
    };
    for (const char *text : notDates)
        EXPECT_DOUBLE_EQ(ConvertToDateTime(text), kEarliestDateTime) << text;
}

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
        {{}, "5", kInsertKeyNumeric, true, 1},
        {{}, "x", kInsertKeyText, true, 1},
        {{}, "2019-10-28", kInsertKeyDateTime, true, 1},
        // One key: at or above goes after it.
        {{"5"}, "5", kInsertKeyNumeric, true, 2},
        {{"5"}, "4", kInsertKeyNumeric, true, 1},
        // Ties with the ends.
        {{"3", "8"}, "3", kInsertKeyNumeric, true, 1},
        {{"3", "8"}, "8", kInsertKeyNumeric, true, 3},
        {{"3", "8"}, "5", kInsertKeyNumeric, true, 2},
        {{"4", "4"}, "4", kInsertKeyNumeric, true, 3},
        // The halving search.
        {{"1", "5", "9"}, "7", kInsertKeyNumeric, true, 3},
        {{"1", "5", "9"}, "3", kInsertKeyNumeric, true, 2},
        {{"1", "5", "9"}, "5", kInsertKeyNumeric, true, 3},
        {{"1", "5", "5", "9"}, "5", kInsertKeyNumeric, true, 3},
        // The tolerance.
        {{"1", "2"}, "1.00000005", kInsertKeyNumeric, true, 1},
        {{"1", "2"}, "1.0000002", kInsertKeyNumeric, true, 2},
        {{"1", "5"}, "4.99999995", kInsertKeyNumeric, true, 3},
        {{"1", "5", "9"}, "5.00000009", kInsertKeyNumeric, true, 3},
        {{"1", "5", "9"}, "4.99999991", kInsertKeyNumeric, true, 3},
        // Texts that are no numbers count as 0.
        {{"10", "20"}, "abc", kInsertKeyNumeric, true, 1},
        {{"10", "20"}, "", kInsertKeyNumeric, true, 1},
        {{"10", "20"}, "15abc", kInsertKeyNumeric, true, 2},
        {{"10", "20"}, "   15", kInsertKeyNumeric, true, 2},
        {{"9", "10"}, "100", kInsertKeyNumeric, true, 3},
        {{"abc", "xyz"}, "0", kInsertKeyNumeric, true, 3},
        // Texts with and without case.
        {{"B", "a"}, "Z", kInsertKeyText, true, 2},
        {{"B", "a"}, "b", kInsertKeyText, true, 3},
        {{"a", "B"}, "A", kInsertKeyText, false, 1},
        {{"a", "B"}, "b", kInsertKeyText, false, 3},
        {{"a", "b"}, "", kInsertKeyText, true, 1},
        {{"", "", ""}, "", kInsertKeyText, true, 4},
        {{"10", "9"}, "100", kInsertKeyText, true, 2}, // "10" < "100" < "9" as texts
        // Date-times.
        {{"x", "y"}, "2019-10-28", kInsertKeyDateTime, true, 3},
        {{"x", "y"}, "z", kInsertKeyDateTime, true, 3},
        {{"2019-01-01", "2019-12-31"}, "2019/06/01", kInsertKeyDateTime, true, 2},
        {{"2019-01-01", "2019-12-31"}, "2018年1月1日", kInsertKeyDateTime, true, 1},
        {{"2019-10-28", "2019-10-28 13:05:09"}, "2019-10-28 13:05:08", kInsertKeyDateTime, true, 2},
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
    EXPECT_EQ(arrivalOrderAfterInsertion({"5", "5", "3", "3"}, kInsertKeyNumeric),
              (std::vector<int>{3, 2, 0, 1}));
    // Keys equal to the largest so far keep their order.
    EXPECT_EQ(arrivalOrderAfterInsertion({"1", "1", "1"}, kInsertKeyNumeric),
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
    EXPECT_EQ(probedPositions(nine, "10", kInsertKeyNumeric), (std::vector<int>{9}));
    EXPECT_EQ(probedPositions(nine, "0", kInsertKeyNumeric), (std::vector<int>{9, 1}));
    EXPECT_EQ(probedPositions(nine, "6.5", kInsertKeyNumeric), (std::vector<int>{9, 1, 5, 7, 6}));
    EXPECT_EQ(probedPositions(nine, "5", kInsertKeyNumeric), (std::vector<int>{9, 1, 5}));
    EXPECT_TRUE(probedPositions({}, "5", kInsertKeyNumeric).empty());
    // Two keys with the key strictly between them need no probe.
    EXPECT_EQ(probedPositions({"a", "c"}, "b", kInsertKeyText), (std::vector<int>{2, 1}));
}

TEST(FindSortedInsertPosition, AnyOtherKeyTypeComparesTexts)
{
    EXPECT_EQ(FindSortedInsertPosition({"10", "9"}, "100", 7, true), 2);
    EXPECT_EQ(FindSortedInsertPosition({"10", "9"}, "100", kInsertKeyNumeric, true), 3);
}

} // namespace
