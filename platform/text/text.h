#pragma once

// text/: the program's texts, comparing them and reading numbers and dates
// from them (text_compare.h), and their one conversion to and from UTF-8
// (gbk.h, target norvask_codec, which the engine links as well). It uses no
// other group and no system library but iconv, in gbk.cpp alone.

// Texts and byte blocks of the program. A Text holds 8-bit code page 936 (GBK)
// bytes; nothing here knows Unicode. Positions are 1-based byte positions and a
// search that finds nothing gives -1. Searches walk a text character by
// character: a byte below 0x80 is one character, a byte of 0x80 or above forms
// one character with the byte after it, and a match counts only where it
// starts a character. A path is a Text as well, but it holds the file system's
// own bytes and never passes through the code page (files.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Text = std::string;
using ByteBlock = std::vector<std::uint8_t>;

int GetTextLength(const Text &text);

// First occurrence of `what` at or after the 1-based `start` (omitted: 1).
// An empty `what` gives the start position when the text is not empty.
int FindTextFirst(const Text &text, const Text &what, std::optional<int> start = std::nullopt,
                  bool ignoreCase = false);
// Last occurrence of `what` that begins at or before the 1-based `start`
// (omitted: anywhere in the text).
int FindTextLast(const Text &text, const Text &what, std::optional<int> start = std::nullopt,
                 bool ignoreCase = false);

// Bytes from the 1-based `start` for `count` bytes, cut at the end; empty when
// start is below 1 or beyond the last byte, or count is below 1.
Text GetTextMiddle(const Text &text, int start, int count);
Text GetTextLeft(const Text &text, int count);
Text GetTextRight(const Text &text, int count);

// Without leading and trailing blanks: the ASCII space and the double-byte
// space A1 A1. Tabs and line breaks stay.
Text TrimSpaces(const Text &text);

// Every occurrence of `what` (left to right, no overlap, at character starts,
// byte for byte) replaced by `with`.
Text ReplaceSubText(const Text &text, const Text &what, const Text &with);

// n spaces; the empty text when n is below 1.
Text MakeSpaceText(int n);

// Byte block → text: the bytes before the first zero byte, or all of them.
Text ConvertToText(const ByteBlock &bytes);
// Signed decimal text of a number.
Text ConvertToText(std::int64_t value);
inline Text ConvertToText(int value)
{
    return ConvertToText(static_cast<std::int64_t>(value));
}
// Text → byte block: its bytes without a terminator.
ByteBlock ConvertToBytes(const Text &text);
int GetBytesLength(const ByteBlock &bytes);

// Leading white space, one optional sign, then decimal digits up to the first
// other byte; 0 without digits. Beyond the 64-bit range the value is the
// largest one, or the smallest after "-", as strtoll gives.
std::int64_t ConvertToInt64(const Text &text);

// Lower-cases in place: A-Z and the full-width Latin capitals (A3 C1..A3 DA)
// of the code page; double-byte characters are stepped over as a whole.
void CharLowerInPlace(Text &text);
