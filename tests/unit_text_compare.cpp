// Reading numbers and date-times from code page 936 texts, and comparing
// texts, as the list sort orders its keys.

#include "text_compare.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

// One reading: the text handed to ConvertToNumber and the value it must give back.
struct NumberCase
{
    const char *text;
    double expected;
};

TEST(ConvertToNumber, ReadsTheLeadingNumber)
{
    // The cases expect leading blanks to be skipped and an exponent after e, E, d or D to be read.
    // An exponent letter with no digits after it is left unread, so "1e+" gives 1. Full-width
    // digits, signs, points and letters read like ASCII ones. Overflow is held at plus or minus
    // DBL_MAX, and 0 comes back where no number leads.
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
    // EXPECT_DOUBLE_EQ allows four units in the last place, so a result such as 0.02 from "2D-2"
    // need not be bit-exact; streaming c.text names the failing case.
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

// CompareTexts is checked only by sign, so any magnitude passes: 7 gives 1 - 0 = 1, and -3 gives 0
// - 1 = -1.
int signOf(int value)
{
    return (value > 0) - (value < 0);
}

TEST(CompareTexts, ComparesUnitsUnsignedWithOrWithoutCase)
{
    // With case, ASCII compares by byte, so 'A' (0x41) < '_' (0x5F) < 'a' (0x61); without case,
    // letters compare in small form, and the order of 'A' and '_' swaps.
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
// 13:05:09 is 46800 + 300 + 9 = 47109 seconds, and 47109 / 86400 ≈ 0.5452 of a day.
constexpr double kAt130509 = (13 * 3600 + 5 * 60 + 9) / 86400.0;

TEST(ConvertToDateTime, ReadsDatesAndTimesAsOleDays)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is 2, and 2020-02-29 is 124 days after 2019-10-28, giving
    // 43766 + 124 = 43890; a time adds its fraction of a day.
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
    // Each text here must be rejected: a missing part, 29 February outside a leap year, mixed
    // separators, a two- or five-digit year, an hour or minute out of range, trailing text, or a
    // dashed date run straight into its time.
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
    // This failure value equals the result for "100-01-01" above, so that date cannot be told
    // apart from a non-date.
    for (const char *text : notDates)
        EXPECT_DOUBLE_EQ(ConvertToDateTime(text), kEarliestDateTime) << text;
}

TEST(EqualIgnoringAsciiCase, FoldsOnlyTheAsciiLetters)
{
    // Pairs that differ by 0x20 outside A-Z, such as '@' and '`' or bytes 0xC4 and 0xE4, check
    // that only letters fold.
    const struct
    {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"Content-Length", "content-length", true},
        {"VADIDA.EXE", "vadida.exe", true},
        {"", "", true},
        {"a", "", false},
        {"ab", "abc", false},
        {"a-z", "A-Z", true},
        {"@[`{", "`{@[", false}, // the bytes beside the letters do not fold
        {"\xC4", "\xE4", false}, // nor do bytes above 0x7F
        {"\xA3\xC1", "\xA3\xE1", false},
        {"\xA3\xC1", "\xA3\xC1", true},
    };
    // Both orders are checked so the result cannot depend on argument order; SCOPED_TRACE tags
    // both checks.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal);
    }
}

} // namespace
