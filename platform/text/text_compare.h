#pragma once

// Reading texts as numbers and date-times, and comparing texts, the way the
// program's list sort orders keys. Texts are code page 936 bytes.

#include "text.h"

#include <string_view>

// The number a text begins with: leading white space, an optional sign,
// digits with an optional decimal point and an optional exponent (e, E, d or
// D). Full-width forms of ASCII characters count as the ASCII ones. A text
// that does not begin with a number gives 0.
double ConvertToNumber(const Text &text);

// Negative when `key` sorts before `other`, 0 when equal, positive after.
// Texts are compared unit by unit (a byte, or a double-byte character as one
// unsigned value); a text that ends first sorts first. Without case
// sensitivity, single-byte capitals count as small letters and double-byte
// letters as their capital forms.
int CompareTexts(const Text &key, const Text &other, bool caseSensitive);

// True when the two byte strings are equal with the letters A-Z and a-z taken
// as the same; every other byte must match exactly. For names the system and
// the network give (header fields, process and file names), which are no
// code page 936 texts.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The OLE Automation date of a text (days since 1899-12-30, the time of day
// as the fraction). Accepted: "2019-10-28", "2019/10/28", "2019年10月28日",
// each with an optional time "13:05", "13:05:09" or "13时05分09秒". Anything
// else gives the earliest date-time, 100-01-01 00:00.
double ConvertToDateTime(const Text &text);

// The value ConvertToDateTime gives for a text that is not a date-time.
inline constexpr double kEarliestDateTime = -657434.0;
