// The real engine end to end: a resource's address reaches its row, its size
// request and the export byte for byte as the browser requested it, however
// the page wrote it.

#include "browser_area.h"
#include "event_loop_wait.h"
#include "http_test_server.h"
#include "pack.h"
#include "real_engine_fixture.h"
#include "test_names.h"

#include <QTest>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct AddressCase
{
    const char *name;
    // As the page writes it, in UTF-8; every case's own path begins /t/.
    const char *written;
    // Where the row cannot be the browser's text (see requested_address.h),
    // what it is, after the server's address; null where it is exact.
    const char *inexactAs = nullptr;
    // Where the size request cannot carry the row's bytes, its target; null
    // where it does.
    const char *askedAs = nullptr;
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

const AddressCase kAddressCases[] = {
    {"stray percent in path and query", "/t/100%.png?off=50%"},
    {"escapes of every kind beside a bad one", "/t/A%2F%25%zz%E4%B8.png"},
    {"bad escape", "/t/x%zz.png"},
    {"stray percent at the end", "/t/50%"},
    {"stray percent in the query only", "/t/q1.png?p=5%"},
    {"stray percent keeps lower-case hex", "/t/%e4%b8%ad%.png"},
    {"stray percent beside raw delimiters in the query", "/t/q2.png?a={x}|^`\\&p=5%"},
    {"stray percent in the fragment", "/t/f.png#a%b c\xE4\xB8\xAD{"},
    {"encoded percent before hex digits", "/t/%2541.png"},
    {"encoded percent beside a space", "/t/a b/50%25.png"},
    {"half a UTF-8 escape", "/t/%E4%B8.png"},
    {"space", "/t/a b.png"},
    {"non-ASCII", "/t/\xE4\xB8\xAD\xE6\x96\x87.png"},
    {"non-ASCII in the query", "/t/q3.png?name=\xE4\xB8\xAD"},
    {"punctuation in the path", "/t/p|^`{}&quot;'<>!$&()*+,;=:@[]~.png"},
    // The URL parser of libcurl 7.88 keeps no empty query.
    {"empty query", "/t/e.png?", nullptr, "/t/e.png"},
    {"encoded percent", "/t/50%25.png", "/t/50%.png"},
    {"encoded percent at the end", "/t/50%25", "/t/50%"},
    {"lower-case escapes", "/t/%e4%b8%ad.png", "/t/%E4%B8%AD.png"},
    {"raw delimiters in the query", "/t/q4.png?a={x}|^`\\", "/t/q4.png?a=%7Bx%7D%7C%5E%60%5C"},
    {"escaped letters in the query", "/t/q5.png?v=%41%7E", "/t/q5.png?v=A~"},
};

// The page reports the picture's address as the browser resolved it, the
// fragment included, in the query of a request of its own.
std::string casePage(const AddressCase &c)
{
    return std::string("<!doctype html><meta charset=utf-8><link rel=icon href=data:,>"
                       "<img id=picture src=\"") +
           c.written +
           "\"><script>fetch('/report?' + "
           "encodeURIComponent(document.getElementById('picture').src))</script>";
}

class AddressesAsRequested : public RealEngineFixture,
                             public testing::WithParamInterface<AddressCase>
{
protected:
    // The request targets below /t/, the browser's (it names itself) and the
    // size requests' (they send no header of their own).
    std::vector<std::string> targets(bool browsers) const
    {
        std::vector<std::string> found;
        for (const auto &record : m_server.requests())
            if (record.request.target.starts_with("/t/") &&
                record.request.hasHeader("User-Agent") == browsers)
                found.push_back(record.request.target);
        return found;
    }

    std::vector<Text> rows() const
    {
        std::vector<Text> urls = column(m_window->超级列表框_筛选结果, 0);
        for (const Text &url : column(m_window->超级列表框_其他结果, 0))
            urls.push_back(url);
        std::erase_if(urls,
                      [this](const Text &url) { return !url.starts_with(m_server.url("/t/")); });
        return urls;
    }

    // The address the page reported; empty before it did.
    std::string reportedAddress() const
    {
        for (const auto &record : m_server.requests())
            if (record.request.path == "/report")
                return QByteArray::fromPercentEncoding(
                           QByteArray::fromStdString(record.request.target.substr(8)))
                    .toStdString();
        return {};
    }
};

TEST_P(AddressesAsRequested, RowSizeRequestAndExport)
{
    const AddressCase &c = GetParam();
    m_server.addText("/case.html", casePage(c), "text/html; charset=utf-8");
    ASSERT_TRUE(waitForBrowser());
    openPath("/case.html");
    ASSERT_TRUE(WaitInEventLoop(
        [this] { return !targets(true).empty() && !rows().empty() && !reportedAddress().empty(); },
        60000));
    const std::string sent = targets(true).front();
    const std::string requested = reportedAddress();
    const std::vector<Text> captured = rows();
    const std::vector<std::string> asked = targets(false);
    ASSERT_EQ(captured.size(), 1u);
    ASSERT_EQ(asked.size(), 1u);
    const Text &row = captured.front();

    // What the browser sent is its address without the fragment.
    EXPECT_EQ(requested.substr(0, requested.find('#')), m_server.url(sent));
    EXPECT_EQ(row, c.inexactAs ? m_server.url(c.inexactAs) : requested);
    // The size request asks for the row's address as it stands.
    const Text rowTarget = row.substr(m_server.url("").size());
    EXPECT_EQ(asked.front(), c.askedAs ? c.askedAs : rowTarget.substr(0, rowTarget.find('#')));

    const fs::path exported = m_dir / "export.txt";
    m_saveAnswers.push_back(exported.string());
    m_saveAnswers.push_back(exported.string());
    m_window->按钮_常规结果导出.raise(EventKind::Clicked);
    ASSERT_TRUE(WaitInEventLoop([this] { return m_messages.size() == 1; }, 10000));
    m_window->按钮_其他结果导出.raise(EventKind::Clicked);
    ASSERT_TRUE(WaitInEventLoop([this] { return m_messages.size() == 2; }, 10000));
    const std::string lines = "\r\n" + ReadFileBytes(exported);
    EXPECT_NE(lines.find("\r\n" + row + "\r\n"), std::string::npos) << lines;
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressesAsRequested, testing::ValuesIn(kAddressCases),
                         ByCaseName());

} // namespace
