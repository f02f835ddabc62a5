// A request's address recovered from the QUrl that Qt WebEngine makes of the
// browser's text, as it makes it: QUrl::fromEncoded in tolerant mode.

#include "requested_address.h"
#include "test_names.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct AddressCase
{
    const char *name;
    const char *requested; // the browser's text
    // What comes back where the QUrl no longer tells the browser's text
    // apart; null where it is the browser's text.
    const char *recovered = nullptr;
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

const AddressCase kAddressCases[] = {
    // Exact.
    {"plain", "http://h/a/b.png?x=1#f"},
    {"stray percent in path and query", "http://h/100%.png?off=50%"},
    {"escapes of every kind beside a bad one", "http://h/A%2F%25%zz%E4%B8.png"},
    {"bad escape", "http://h/x%zz.png"},
    {"stray percent at the end", "http://h/50%"},
    {"percent with one hex digit", "http://h/5%A.png"},
    {"encoded percent before hex digits", "http://h/%2541.png"},
    {"encoded percent beside another escape", "http://h/a%20b/50%25.png"},
    {"half a UTF-8 escape", "http://h/%E4%B8.png"},
    {"escaped space", "http://h/a%20b.png?c%20d"},
    {"escaped UTF-8", "http://h/%E4%B8%AD%E6%96%87.png?n=%E4%B8%AD#%E4%B8%AD"},
    {"stray percent keeps lower-case hex", "http://h/%e4%b8%ad%.png"},
    {"stray percent beside raw delimiters in the query", "http://h/q.png?a={x}|^`\\&p=5%"},
    {"stray percent beside escaped braces in the query", "http://h/q.png?a=%7Bx%7D&p=5%"},
    {"stray percent beside escaped letters in the query", "http://h/q.png?v=%41%7e&p=%"},
    {"stray percent in the fragment", "http://h/f.png#a%b%20c%E4%B8%AD{"},
    {"stray percent in one part leaves the others", "http://h/a%20b%25.png?p=5%#x%2F"},
    {"empty query", "http://h/e.png?"},
    {"empty fragment", "http://h/e.png#"},
    {"user, password and port", "http://u:p@h:8080/x%.png"},
    {"question mark in the query", "http://h/p?a?b%"},
    {"ftp", "ftp://h/dir/50%.txt"},
    // Not exact: the QUrl is the same for another text the browser may send.
    {"encoded percent before other than hex digits", "http://h/50%25.png", "http://h/50%.png"},
    {"encoded percent at the end", "http://h/50%25", "http://h/50%"},
    {"encoded percent beside escaped braces in the query", "http://h/q.png?a=%25.%7B",
     "http://h/q.png?a=%.{"},
    {"lower-case hex", "http://h/%e4%b8%ad.png", "http://h/%E4%B8%AD.png"},
    {"escaped letters in the query", "http://h/q.png?v=%41%7E", "http://h/q.png?v=A~"},
    {"raw delimiters in the query", "http://h/q.png?a={x}|^`\\",
     "http://h/q.png?a=%7Bx%7D%7C%5E%60%5C"},
};

class RecoveredAddress : public testing::TestWithParam<AddressCase>
{
};

TEST_P(RecoveredAddress, IsTheBrowsersTextWhereTheUrlStillTellsIt)
{
    const AddressCase &c = GetParam();
    const QUrl url = QUrl::fromEncoded(c.requested);
    const std::string expected = c.recovered ? c.recovered : c.requested;
    EXPECT_EQ(aquarius::RequestedAddress(url).toStdString(), expected);
    // An inexact case is so because another text gives the same QUrl.
    if (c.recovered) {
        EXPECT_EQ(QUrl::fromEncoded(c.recovered), url);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveredAddress, testing::ValuesIn(kAddressCases), ByCaseName());

TEST(RecoveredAddress, EmptyForAnEmptyUrl)
{
    EXPECT_EQ(aquarius::RequestedAddress(QUrl()), QByteArray());
}

} // namespace
