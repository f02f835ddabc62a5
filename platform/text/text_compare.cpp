#include "text_compare.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string_view>

namespace {

// --- Units of code page 936 text -------------------------------------------

// One character of a text: a byte below 0x80, or a lead byte with its trail
// byte as one value (lead byte high). A lead byte at the very end stands alone.
unsigned nextUnit(const Text &text, std::size_t &at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0x80 && at + 1 < text.size()) {
        const auto trail = static_cast<unsigned char>(text[at + 1]);
        at += 2;
        return (unsigned{lead} << 8) | trail;
    }
    at += 1;
    return lead;
}

// The ASCII character a unit stands for: itself below 0x80, the full-width
// forms A3 A1..A3 FE as 0x21..0x7E and the ideographic space A1 A1 as a
// space; 0 for every other unit.
char asciiOf(unsigned unit)
{
    if (unit < 0x80)
        return static_cast<char>(unit);
    if (unit == 0xA1A1)
        return ' ';
    if (unit >= 0xA3A1 && unit <= 0xA3FE)
        return static_cast<char>(unit - 0xA3A1 + 0x21);
    return 0;
}

// Case folding for comparison: single-byte capitals to small letters,
// double-byte small letters (full-width Latin, Greek, Cyrillic, Roman
// numerals) to their capitals.
unsigned foldCase(unsigned unit)
{
    if (unit >= 'A' && unit <= 'Z')
        return unit + ('a' - 'A');
    struct Range
    {
        unsigned smallFirst, smallLast, capitalFirst;
    };
    static constexpr Range kDoubleByteSmallLetters[] = {
        {0xA3E1, 0xA3FA, 0xA3C1}, // full-width Latin
        {0xA6C1, 0xA6D8, 0xA6A1}, // Greek
        {0xA7D1, 0xA7F1, 0xA7A1}, // Cyrillic
        {0xA2A1, 0xA2AA, 0xA2F1}, // Roman numerals
    };
    for (const Range &range : kDoubleByteSmallLetters) {
        if (unit >= range.smallFirst && unit <= range.smallLast)
            return unit - range.smallFirst + range.capitalFirst;
    }
    return unit;
}

// Reads a text as ASCII, one unit at a time; a unit with no ASCII meaning
// reads as 0, which no number or date grammar accepts.
class AsciiScanner
{
public:
    explicit AsciiScanner(const Text &text) : m_text(text) {}

    char peek() const
    {
        if (m_at >= m_text.size())
            return 0;
        const auto byte = static_cast<unsigned char>(m_text[m_at]);
        if (byte < 0x80)
            return static_cast<char>(byte);
        std::size_t next = m_at;
        return asciiOf(nextUnit(m_text, next));
    }
    void advance()
    {
        if (m_at < m_text.size())
            nextUnit(m_text, m_at);
    }
    // The next unit is the double-byte character `what` (two bytes).
    bool takeDoubleByte(std::string_view what)
    {
        if (m_text.compare(m_at, 2, what) != 0)
            return false;
        m_at += 2;
        return true;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    std::size_t position() const { return m_at; }
    void rewind(std::size_t position) { m_at = position; }

    void skipBlanks()
    {
        while (isBlank(peek()))
            advance();
    }
    // Appends the digits that follow to `out`; returns how many.
    int takeDigits(std::string &out)
    {
        int count = 0;
        while (isDigit(peek())) {
            out += peek();
            advance();
            ++count;
        }
        return count;
    }
    bool takeChar(char c)
    {
        if (peek() != c)
            return false;
        advance();
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

private:
    const Text &m_text;
    std::size_t m_at = 0;
};

// strtod independent of the process locale, which Qt sets from the user's
// environment and which may use a decimal comma.
double parseCDouble(const std::string &number)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(number.c_str(), nullptr, cLocale);
}

// --- Date-times --------------------------------------------------------------

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long daysFromCivil(long year, long month, long day)
{
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

long daysInMonth(long year, long month)
{
    static constexpr long kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool readNumber(AsciiScanner &scanner, int maxDigits, long &value)
{
    std::string digits;
    const int count = scanner.takeDigits(digits);
    if (count == 0 || count > maxDigits)
        return false;
    value = std::strtol(digits.c_str(), nullptr, 10);
    return true;
}

struct DateParts
{
    long year = 0, month = 0, day = 0;
    long hour = 0, minute = 0, second = 0;
};

// Year, month and day, separated by "-", "/" or "年" "月" (then "日").
bool readDate(AsciiScanner &scanner, DateParts &parts, bool &chineseForm)
{
    if (!readNumber(scanner, 4, parts.year))
        return false;
    chineseForm = scanner.takeDoubleByte("年");
    char separator = 0;
    if (!chineseForm) {
        separator = scanner.peek();
        if (separator != '-' && separator != '/')
            return false;
        scanner.advance();
    }
    if (!readNumber(scanner, 2, parts.month))
        return false;
    if (chineseForm ? !scanner.takeDoubleByte("月") : !scanner.takeChar(separator))
        return false;
    if (!readNumber(scanner, 2, parts.day))
        return false;
    if (chineseForm)
        scanner.takeDoubleByte("日");
    return parts.year >= 100 && parts.year <= 9999 && parts.month >= 1 && parts.month <= 12 &&
           parts.day >= 1 && parts.day <= daysInMonth(parts.year, parts.month);
}

// "13:05", "13:05:09", "13时05分" or "13时05分09秒".
bool readTime(AsciiScanner &scanner, DateParts &parts)
{
    if (!readNumber(scanner, 2, parts.hour))
        return false;
    if (scanner.takeChar(':')) {
        if (!readNumber(scanner, 2, parts.minute))
            return false;
        if (scanner.takeChar(':') && !readNumber(scanner, 2, parts.second))
            return false;
    } else if (scanner.takeDoubleByte("时")) {
        if (!readNumber(scanner, 2, parts.minute) || !scanner.takeDoubleByte("分"))
            return false;
        if (AsciiScanner::isDigit(scanner.peek()) &&
            (!readNumber(scanner, 2, parts.second) || !scanner.takeDoubleByte("秒")))
            return false;
    } else {
        return false;
    }
    return parts.hour <= 23 && parts.minute <= 59 && parts.second <= 59;
}

bool parseDateTime(const Text &text, DateParts &parts)
{
    AsciiScanner scanner(text);
    scanner.skipBlanks();
    bool chineseForm = false;
    if (!readDate(scanner, parts, chineseForm))
        return false;
    const std::size_t afterDate = scanner.position();
    scanner.skipBlanks();
    const bool separated = scanner.position() != afterDate;
    if (!scanner.atEnd() && (separated || chineseForm) && !readTime(scanner, parts))
        return false;
    scanner.skipBlanks();
    return scanner.atEnd();
}

// The common key, a whole number of up to 15 ASCII digits (exact in a
// double), read in one pass; nothing when the text needs the full reading.
std::optional<double> quickWholeNumber(const Text &text)
{
    const std::size_t length = text.size();
    std::size_t at = 0;
    while (at < length && text[at] == ' ')
        ++at;
    const bool negative = at < length && text[at] == '-';
    if (at < length && (text[at] == '-' || text[at] == '+'))
        ++at;
    const std::size_t first = at;
    std::int64_t value = 0;
    while (at < length && at - first < 16 && AsciiScanner::isDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    const std::size_t digits = at - first;
    if (digits == 0 || digits > 15)
        return std::nullopt;
    if (at < length) {
        // A byte that might continue the number (a fraction, an exponent or
        // a full-width character) leaves the text to the full reading.
        const char next = text[at];
        if (static_cast<unsigned char>(next) >= 0x80 || next == '.' || next == 'e' || next == 'E' ||
            next == 'd' || next == 'D')
            return std::nullopt;
    }
    return static_cast<double>(negative ? -value : value);
}

} // namespace

double ConvertToNumber(const Text &text)
{
    if (const std::optional<double> whole = quickWholeNumber(text))
        return *whole;
    AsciiScanner scanner(text);
    scanner.skipBlanks();
    std::string number;
    bool negative = false;
    if (scanner.peek() == '+') {
        scanner.advance();
    } else if (scanner.takeChar('-')) {
        negative = true;
        number += '-';
    }
    const int wholeDigits = scanner.takeDigits(number);
    int digits = wholeDigits;
    bool plainInteger = true;
    if (scanner.peek() == '.') {
        plainInteger = false;
        number += '.';
        scanner.advance();
        digits += scanner.takeDigits(number);
    }
    if (digits == 0)
        return 0.0;
    // An exponent marker counts only when digits follow it.
    const char marker = scanner.peek();
    if (marker == 'e' || marker == 'E' || marker == 'd' || marker == 'D') {
        const std::size_t mantissaEnd = number.size();
        scanner.advance();
        number += 'e';
        const char sign = scanner.peek();
        if (sign == '+' || sign == '-') {
            number += sign;
            scanner.advance();
        }
        if (scanner.takeDigits(number) == 0)
            number.resize(mantissaEnd);
        else
            plainInteger = false;
    }
    // Sizes are whole numbers: those of up to 15 digits are exact in a double
    // and need no general conversion.
    if (plainInteger && wholeDigits <= 15) {
        std::int64_t whole = 0;
        for (std::size_t i = negative ? 1 : 0; i < number.size(); ++i)
            whole = whole * 10 + (number[i] - '0');
        return static_cast<double>(negative ? -whole : whole);
    }
    const double value = parseCDouble(number);
    // Out-of-range magnitudes are held at the largest finite value, so that
    // they still compare as numbers.
    if (std::isinf(value))
        return value > 0 ? DBL_MAX : -DBL_MAX;
    return value;
}

int CompareTexts(const Text &key, const Text &other, bool caseSensitive)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < key.size() && j < other.size()) {
        unsigned a = nextUnit(key, i);
        unsigned b = nextUnit(other, j);
        if (!caseSensitive) {
            a = foldCase(a);
            b = foldCase(b);
        }
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (i < key.size())
        return 1;
    return j < other.size() ? -1 : 0;
}

double ConvertToDateTime(const Text &text)
{
    DateParts parts;
    if (!parseDateTime(text, parts))
        return kEarliestDateTime;
    // 1899-12-30 is day 0 of the OLE Automation calendar.
    const double day =
        static_cast<double>(daysFromCivil(parts.year, parts.month, parts.day) + 25569);
    const double time =
        static_cast<double>(parts.hour * 3600 + parts.minute * 60 + parts.second) / 86400.0;
    // Before day 0 the fraction still counts forward from midnight: the whole
    // value is the negative day minus the time of day.
    return day >= 0 ? day + time : day - time;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}
