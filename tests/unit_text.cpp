// The text routines on code page 936 byte strings.

#include "gbk.h"
#include "test_names.h"
#include "text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Positions are 1-based and -1 means no match; an empty needle matches at 1 first and at the
// text's length last.
struct SearchCase
{
    const char *name;
    Text text;
    Text what;
    int first;
    int last;
};

// Test names and failure messages show the case by its name.
void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

// "中" is D6 D0; "\xB0" alone is a lead byte that swallows the byte after it.
const SearchCase kSearchCases[] = {
    {"plain", "a.b.c", ".", 2, 4},
    {"none", "abc", ".", -1, -1},
    {"empty text", "", ".", -1, -1},
    {"empty what in text", "abc", "", 1, 3},
    {"double-byte before dot", "x\xD6\xD0.jpg", ".", 4, 4},
    {"odd high run swallows dot", "a.b\xB0\xB1\xB2.jpg", ".", 2, 2},
    {"even high run keeps dot", "a.b\xB0\xB1.jpg", ".", 2, 6},
    {"trail byte is no match start", "\xD6\x2E.", ".", 3, 3},
    {"lead byte at the end ends the walk", "a.\xB0", ".", 2, 2},
    {"longer needle", "abcabc", "bc", 2, 5},
};

class TextSearch : public testing::TestWithParam<SearchCase>
{
};

// In "a.b\xB0\xB1\xB2.jpg" the bytes B0 B1 form one character and B2 then leads a character ending
// in the dot, so the last dot found is the one at 2.
TEST_P(TextSearch, FindsOnlyAtCharacterStarts)
{
    const SearchCase &c = GetParam();
    EXPECT_EQ(FindTextFirst(c.text, c.what), c.first);
    EXPECT_EQ(FindTextLast(c.text, c.what), c.last);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextSearch, testing::ValuesIn(kSearchCases), ByCaseName());

// The third argument is a 1-based start, and FindTextLast searches backwards from it; std::nullopt
// searches the whole text, and true as the fourth argument ignores case.
TEST(TextSearch, StartAndCaseFlag)
{
    EXPECT_EQ(FindTextFirst("a.b.c", ".", 3), 4);
    EXPECT_EQ(FindTextFirst("a.b.c", ".", 5), -1);
    EXPECT_EQ(FindTextLast("a.b.c", ".", 3), 2);
    EXPECT_EQ(FindTextFirst("ABC", "b"), -1);
    EXPECT_EQ(FindTextFirst("ABC", "b", std::nullopt, true), 2);
}

// Positions are 1-based: a start of 0 or past the end, or a length of 0, gives empty, and a length
// beyond the end is cut short; lengths count bytes, so "\xD6\xD0" counts 2.
TEST(TextPieces, MiddleLeftRight)
{
    EXPECT_EQ(GetTextMiddle("abcdef", 2, 3), "bcd");
    EXPECT_EQ(GetTextMiddle("abcdef", 5, 10), "ef");
    EXPECT_EQ(GetTextMiddle("abcdef", 0, 3), "");
    EXPECT_EQ(GetTextMiddle("abcdef", 7, 1), "");
    EXPECT_EQ(GetTextMiddle("abcdef", 2, 0), "");
    EXPECT_EQ(GetTextLeft("abc", 2), "ab");
    EXPECT_EQ(GetTextLeft("abc", 9), "abc");
    EXPECT_EQ(GetTextRight("abc", 2), "bc");
    EXPECT_EQ(GetTextRight("abc", 9), "abc");
    EXPECT_EQ(GetTextRight("abc", 0), "");
    EXPECT_EQ(GetTextLength("\xD6\xD0x"), 3);
}

// Only the ASCII space and the double-byte space A1 A1 are removed; tabs, CR and LF stay, and an
// all-space text becomes empty.
TEST(TextTrim, AsciiAndWideSpacesOnly)
{
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\xA1\xA1 a \xA1\xA1"), "a");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimSpaces("a\r\n"), "a\r\n");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces("\xD6\xD0"), "\xD6\xD0");
}

// Matches are replaced left to right without overlap, so "aaa" gives "ba"; the colon right after
// D6 is that character's trail byte and is skipped, and an empty needle changes nothing.
TEST(TextReplace, EveryOccurrenceAtCharacterStarts)
{
    EXPECT_EQ(ReplaceSubText("a:xa:y", "a:", ""), "xy");
    EXPECT_EQ(ReplaceSubText("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceSubText("\xD6\x3A\x3A", ":", ""), "\xD6\x3A");
    EXPECT_EQ(ReplaceSubText("abc", "", "x"), "abc");
}

// Converting bytes to text stops at the first zero byte, while CR and LF are kept; a negative
// count of spaces gives an empty text.
TEST(TextConvert, BytesNumbersSpaces)
{
    EXPECT_EQ(ConvertToText(ByteBlock{'m', 'p', '4', 0, 'f', 'l', 'v'}), "mp4");
    EXPECT_EQ(ConvertToText(ByteBlock{'a', '\r', '\n'}), "a\r\n");
    EXPECT_EQ(ConvertToBytes("ab"), (ByteBlock{'a', 'b'}));
    EXPECT_EQ(GetBytesLength(ByteBlock(12105)), 12105);
    EXPECT_EQ(ConvertToText(std::int64_t{3221225472}), "3221225472");
    EXPECT_EQ(ConvertToText(std::int64_t{-5}), "-5");
    EXPECT_EQ(MakeSpaceText(3), "   ");
    EXPECT_EQ(MakeSpaceText(0), "");
    EXPECT_EQ(MakeSpaceText(-1), "");
}

TEST(TextConvert, Int64)
{
    EXPECT_EQ(ConvertToInt64("1234"), 1234);
    EXPECT_EQ(ConvertToInt64(" \t\r\n 42"), 42);
    EXPECT_EQ(ConvertToInt64("-5"), -5);
    EXPECT_EQ(ConvertToInt64("+7"), 7);
    EXPECT_EQ(ConvertToInt64("12abc"), 12);
    EXPECT_EQ(ConvertToInt64("5000000000"), 5000000000);
    EXPECT_EQ(ConvertToInt64("abc"), 0);
    EXPECT_EQ(ConvertToInt64("- 5"), 0);
    EXPECT_EQ(ConvertToInt64(""), 0);
}

struct Int64Case
{
    const char *name;
    Text text;
    std::int64_t expected;
};

void PrintTo(const Int64Case &c, std::ostream *os)
{
    *os << c.name;
}

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

// Beyond the 64-bit range the value stops at its end, as strtoll does.
const Int64Case kInt64Cases[] = {
    {"plain", "1234", 1234},
    {"white space first", " \t\n\v\f\r42", 42},
    {"minus", "-5", -5},
    {"plus", "+7", 7},
    {"digits up to another byte", "12abc", 12},
    {"above 32 bits", "5000000000", 5000000000},
    {"no digit", "abc", 0},
    {"space after the sign", "- 5", 0},
    {"two signs", "+-5", 0},
    {"empty", "", 0},
    {"minus zero", "-0", 0},
    {"leading zeros", "000000000000000000000000000001", 1},
    {"largest", "9223372036854775807", kLargest},
    {"2 to the 63", "9223372036854775808", kLargest},
    {"2 to the 64 plus 5", "18446744073709551621", kLargest},
    {"10 to the 30", "1000000000000000000000000000000", kLargest},
    {"plus beyond", "+9223372036854775808", kLargest},
    {"beyond then another byte", "99999999999999999999x5", kLargest},
    {"minus 2 to the 63", "-9223372036854775808", kSmallest},
    {"minus 2 to the 63 plus 1", "-9223372036854775809", kSmallest},
    {"minus 2 to the 64 plus 5", "-18446744073709551621", kSmallest},
    {"minus 10 to the 30", "-1000000000000000000000000000000", kSmallest},
};

class TextToInt64 : public testing::TestWithParam<Int64Case>
{
};

// Running strtoll on the same table checks that the expected values really are what strtoll
// returns.
TEST_P(TextToInt64, ReadsLikeStrtoll)
{
    const Int64Case &c = GetParam();
    EXPECT_EQ(ConvertToInt64(c.text), c.expected);
    EXPECT_EQ(std::strtoll(c.text.c_str(), nullptr, 10), c.expected); // the table itself
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToInt64, testing::ValuesIn(kInt64Cases), ByCaseName());

// Only ASCII and full-width capitals (A3 C1 to A3 E1) are lowered; a trail byte such as 41 after
// the lead B0 belongs to a double-byte character and stays.
TEST(TextLower, AsciiAndFullWidthCapitals)
{
    Text text = "ABC.JPG\xA3\xC1\xD6\xD0";
    CharLowerInPlace(text);
    EXPECT_EQ(text, "abc.jpg\xA3\xE1\xD6\xD0");
    Text trail = "\xB0\x41"; // a trail byte that looks like "A" stays
    CharLowerInPlace(trail);
    EXPECT_EQ(trail, "\xB0\x41");
}

TEST(ScreenText, RoundTripAndMissingCharacters)
{
    EXPECT_EQ(GbkToUtf8("\xCD\xF8\xD6\xB7"), "\xE7\xBD\x91\xE5\x9D\x80"); // 网址
    EXPECT_EQ(Utf8ToGbk("\xE7\xBD\x91\xE5\x9D\x80"), "\xCD\xF8\xD6\xB7");
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80z"), "a?z"); // an emoji is not in the code page
    EXPECT_EQ(Text("网址"), "\xCD\xF8\xD6\xB7");       // literals are code page 936
}

// Bytes the code page does not define show as U+FFFD, one for an undefined
// pair, one for a byte that cannot lead; an ASCII byte is always itself.
TEST(ScreenText, UndefinedBytesBecomeReplacementCharacters)
{
    const Text kReplacement = "\xEF\xBF\xBD";
    // Byte 80 alone becomes the euro sign, not a replacement, while FF and a final 81 each become
    // one; in A1 40 the undefined pair is replaced but its ASCII trail survives as "@".
    const struct
    {
        const char *name;
        Text gbk;
        std::string utf8;
    } cases[] = {
        {"stray bytes between letters", "\x61\xFF\x62\x80\x63\x81",
         "a" + kReplacement +
             "b\xE2\x82\xAC"
             "c" +
             kReplacement},
        {"undefined pair with an ASCII trail", "\xA1\x40z", kReplacement + "@z"},
        {"undefined pair", "\xAA\xA1z", kReplacement + "z"},
        {"lead byte at the end", "jpg\xB0", "jpg" + kReplacement},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.name;
}

} // namespace
