/*
 * Byte-level operations on code page 936 texts. A shared walker yields the offset of each
 * character start, and the searches and the replace test for a match only at those offsets, using
 * a byte comparison. Positions taken in and handed out are 1-based, so offsets are shifted by one
 * on the way in and out. Slicing, trimming, number reading and lower-casing work on bytes
 * directly, stepping over double-byte characters only where a character boundary matters.
 */
#include "text.h"

#include <algorithm>
#include <limits>

namespace {

bool isLeadByte(unsigned char byte)
{
    return byte >= 0x80;
}

// Calls `visit` with the 0-based offset of every character start of `text`.
// A lead byte directly before the end of the text ends the walk.
template <typename Visit> void walkCharacters(const Text &text, Visit visit)
{
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        const bool lead = isLeadByte(static_cast<unsigned char>(text[i]));
        // A lone lead byte in the last position is no character, so no search can match at it.
        if (lead && i + 1 >= length)
            return;
        if (!visit(i))
            return;
        // A lead byte takes its trail byte with it, so a trail byte is never offered as a start.
        i += lead ? 2 : 1;
    }
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesAt(const Text &text, std::size_t at, const Text &what, bool ignoreCase)
{
    // Checked first so the loop never reads past the end of `text`; an empty `what` matches at any
    // offset.
    if (at + what.size() > text.size())
        return false;
    for (std::size_t k = 0; k < what.size(); ++k) {
        char a = text[at + k];
        char b = what[k];
        if (ignoreCase) {
            a = asciiLower(a);
            b = asciiLower(b);
        }
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

int GetTextLength(const Text &text)
{
    return static_cast<int>(text.size());
}

int FindTextFirst(const Text &text, const Text &what, std::optional<int> start, bool ignoreCase)
{
    // A start below 1, or none, counts as 1; start 3 gives offset 2.
    const int from = std::max(start.value_or(1), 1) - 1;
    if (text.empty() || from >= GetTextLength(text))
        return -1;
    int found = -1;
    walkCharacters(text, [&](std::size_t at) {
        // Example: "a", a two-byte character, then "c" gives starts 0, 1 and 3; searching "c" from
        // 1 matches at offset 3 and returns 4.
        if (static_cast<int>(at) >= from && matchesAt(text, at, what, ignoreCase)) {
            found = static_cast<int>(at) + 1;
            return false;
        }
        return true;
    });
    return found;
}

int FindTextLast(const Text &text, const Text &what, std::optional<int> start, bool ignoreCase)
{
    // Offset of the last byte a match may begin at; without a start this is the text's last byte.
    const int last = start.value_or(GetTextLength(text)) - 1;
    int found = -1;
    walkCharacters(text, [&](std::size_t at) {
        if (static_cast<int>(at) > last)
            return false;
        // Every match up to `last` overwrites `found`, so the last one wins.
        if (matchesAt(text, at, what, ignoreCase))
            found = static_cast<int>(at) + 1;
        return true;
    });
    return found;
}

Text GetTextMiddle(const Text &text, int start, int count)
{
    if (start < 1 || start > GetTextLength(text) || count < 1)
        return {};
    // substr cuts at the end of the text, so a count past it gives the rest.
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

Text GetTextLeft(const Text &text, int count)
{
    if (count < 1)
        return {};
    return text.substr(0, static_cast<std::size_t>(count));
}

Text GetTextRight(const Text &text, int count)
{
    if (count < 1)
        return {};
    // Clamped so that the offset below cannot wrap when the count exceeds the length.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(count));
    return text.substr(text.size() - n);
}

Text TrimSpaces(const Text &text)
{
    static const Text wideSpace = "\xA1\xA1";
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Leading blanks are found by the character walk, so that A1 A1 is only
    // taken where it is a whole character.
    while (begin < end) {
        if (text[begin] == ' ')
            ++begin;
        else if (text.compare(begin, 2, wideSpace) == 0 && begin + 2 <= end)
            begin += 2;
        else
            break;
    }
    while (end > begin) {
        if (text[end - 1] == ' ')
            --end;
        else if (end - begin >= 2 && text.compare(end - 2, 2, wideSpace) == 0)
            end -= 2;
        else
            break;
    }
    return text.substr(begin, end - begin);
}

Text ReplaceSubText(const Text &text, const Text &what, const Text &with)
{
    if (what.empty())
        return text;
    Text result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t skipUntil = 0;
    walkCharacters(text, [&](std::size_t at) {
        // Offsets inside a replaced occurrence are passed over, so matches never overlap.
        // Replacing "aa" with "b" in "aaa" matches at 0, skips 1, and leaves the last "a", giving
        // "ba".
        if (at < skipUntil)
            return true;
        if (matchesAt(text, at, what, false)) {
            result.append(text, copied, at - copied);
            result += with;
            copied = at + what.size();
            skipUntil = copied;
        }
        return true;
    });
    result.append(text, copied, Text::npos);
    return result;
}

Text MakeSpaceText(int n)
{
    return n < 1 ? Text() : Text(static_cast<std::size_t>(n), ' ');
}

Text ConvertToText(const ByteBlock &bytes)
{
    // Without a zero byte, `end` is the block's end and every byte is taken.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return Text(bytes.begin(), end);
}

Text ConvertToText(std::int64_t value)
{
    return std::to_string(value);
}

ByteBlock ConvertToBytes(const Text &text)
{
    return ByteBlock(text.begin(), text.end());
}

int GetBytesLength(const ByteBlock &bytes)
{
    return static_cast<int>(bytes.size());
}

std::int64_t ConvertToInt64(const Text &text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude stops at the largest the sign allows, as strtoll's does:
    // one more for "-", whose end is -2^63.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Saturates instead of overflowing: value * 10 + digit exceeds limit exactly when value
        // exceeds (limit - digit) / 10 in integer division. Once at limit the value stays there,
        // so "-9223372036854775809" ends at 2^63.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // Negating in unsigned arithmetic turns the magnitude 2^63 into the smallest value without a
    // signed overflow.
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

void CharLowerInPlace(Text &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!isLeadByte(byte)) {
            text[i] = asciiLower(text[i]);
            ++i;
            continue;
        }
        // A trailing lead byte with no trail byte is left as it is.
        if (i + 1 >= text.size())
            break;
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        // Full-width Latin capitals A3 C1..A3 DA lower to A3 E1..A3 FA.
        if (byte == 0xA3 && trail >= 0xC1 && trail <= 0xDA)
            text[i + 1] = static_cast<char>(trail + 0x20);
        i += 2;
    }
}
