// Resource capture through the stand-in engine: each raised resource becomes
// one row of the right list, with its type and the size the server gives.

#include "browser_area.h"
#include "capture.h"
#include "capture_fixture.h"
#include "test_names.h"

#include <QTest>

namespace {

class Capture : public CaptureFixture
{
protected:
    // Served under the path as written and as the probe sends it, with the
    // bytes of 0x80 and above percent-escaped in lower-case hex.
    void serveLength(const std::string &path, const std::string &length)
    {
        HttpTestServer::Response response;
        response.headers = {{"Content-Length", length}};
        // Every route here uses AsGiven framing, including the lengths "-5" and "3221225472" in
        // SizesAreWholeByteCounts.
        response.framing = HttpTestServer::Framing::AsGiven;
        m_server.addRoute(path, response);
        std::string escaped;
        // ASCII bytes are copied; each byte of 0x80 or above becomes a percent sign and two
        // lower-case hex digits, e.g. 0xB0 becomes "%b0".
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                escaped += c;
                continue;
            }
            // Room for the percent sign, two hex digits and the terminating NUL that snprintf
            // writes.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", byte);
            escaped += hex;
        }
        // The same response is registered a second time under the escaped path, so the probe is
        // answered whichever form it requests.
        m_server.addRoute(escaped, response);
    }

    void setFilter(const Text &filter) { EditSetText(m_window->编辑框_探测格式, filter); }
};

// Which of the two lists a captured resource's row is expected in.
enum class Lands { Filtered, Other };

struct CaptureCase
{
    const char *name;
    std::string path; // on the test server; a full URL when it has "://"
    Lands lands;
    // Expected text of the type cell; checked only for rows in the filtered list, whose second
    // cell holds the type.
    Text type;
};

// Test names and failure messages show the case by its name.
void PrintTo(const CaptureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Port 1 on loopback: probes there are expected to fail, and rows for these URLs show size "0".
const Text kClosedPort = "http://127.0.0.1:1";

// As the cases show, the type is the lower-cased text after the URL's last dot, query included,
// and may be empty; "jp" and "4" land in the filtered list while "jpg?w=200", "old/file" and
// "com/" do not; in the last case the dot after the three high bytes is passed over, so the type
// runs from the earlier dot.
const CaptureCase kDefaultFilterCases[] = {
    {"Video", "/v/clip.mp4", Lands::Filtered, "mp4"},
    {"CapitalsKeptInTheUrl", "/img/A.JPG", Lands::Filtered, "jpg"},
    {"QueryAfterTheType", "/pic.jpg?w=200", Lands::Other, "jpg?w=200"},
    {"DotInTheQuery", "/view.php?f=b.png", Lands::Filtered, "png"},
    {"VersionDigit", "/app.js?v=1.4", Lands::Filtered, "4"},
    {"PartOfAnEntry", "/x.jp", Lands::Filtered, "jp"},
    {"DirectoryWithADot", "/dir.old/file", Lands::Other, "old/file"},
    {"TrailingDot", "/name.", Lands::Filtered, ""},
    {"HostOnly", "http://example.com/", Lands::Other, "com/"},
    {"NoDotAtAll", "http://localhost/nodot", Lands::Filtered, ""},
    {"DoubleByteBeforeTheDot", "/\xD6\xD0.jpg", Lands::Filtered, "jpg"},
    {"OddHighRunSwallowsTheDot", "/a.b\xB0\xB1\xB2.jpg", Lands::Other, "b\xB0\xB1\xB2.jpg"},
};

class DefaultFilter : public Capture, public testing::WithParamInterface<CaptureCase>
{
};

TEST_P(DefaultFilter, RowLandsWithItsTypeAndSize)
{
    const CaptureCase &c = GetParam();
    const bool local = c.path.find("://") == std::string::npos;
    // Local paths get a route up to any '?', e.g. "/pic.jpg" for "/pic.jpg?w=200", answering with
    // length 1234.
    if (local)
        serveLength(c.path.substr(0, c.path.find('?')), "1234");
    const Text url = local ? m_server.url(c.path) : c.path;
    const Text size = local ? "1234" : "0"; // outside hosts are never reached in tests

    // resource() returns 1 for every case, so a capture never stops the page's load.
    EXPECT_EQ(m_engine->resource(url), 1); // the load goes on

    if (c.lands == Lands::Filtered) {
        ASSERT_EQ(ListGetRowCount(filtered()), 1);
        EXPECT_EQ(ListGetRowCount(other()), 0);
        EXPECT_EQ(ListGetCellText(filtered(), 0, 0), url);
        EXPECT_EQ(ListGetCellText(filtered(), 0, 1), c.type);
        // The size sits in the third cell of a filtered row but the second cell of an other row;
        // it is only checked for URLs served locally.
        if (local) {
            EXPECT_EQ(ListGetCellText(filtered(), 0, 2), size);
        }
    } else {
        ASSERT_EQ(ListGetRowCount(other()), 1);
        EXPECT_EQ(ListGetRowCount(filtered()), 0);
        EXPECT_EQ(ListGetCellText(other(), 0, 0), url);
        if (local) {
            EXPECT_EQ(ListGetCellText(other(), 0, 1), size);
        }
    }
    // Every reference the capture took from the engine is released again.
    EXPECT_EQ(m_engine->liveReferences(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultFilter, testing::ValuesIn(kDefaultFilterCases),
                         ByCaseName());

TEST_F(Capture, EmptyFilterSendsEverythingToTheOtherList)
{
    // With an empty filter every row, even one whose type is empty, goes to the other list.
    setFilter("");
    m_engine->resource(kClosedPort + "/a.jpg");
    m_engine->resource("");
    EXPECT_EQ(ListGetRowCount(filtered()), 0);
    // Rows stand by URL, so the empty URL comes before the closed-port one regardless of capture
    // order.
    EXPECT_EQ(column(other(), 0), (std::vector<Text>{"", kClosedPort + "/a.jpg"}));
    EXPECT_EQ(column(other(), 1), (std::vector<Text>{"0", "0"}));
}

TEST_F(Capture, FilterIsReadAnewAndWithoutRegardToCase)
{
    // The filter is read on each capture and compared without regard to case: "1.jpg" matches
    // "JPG|PNG", "2.jpg" misses "gif", and "3.GIF" matches "gif" with its type shown as "gif".
    setFilter("JPG|PNG");
    m_engine->resource(kClosedPort + "/1.jpg");
    setFilter("gif");
    m_engine->resource(kClosedPort + "/2.jpg");
    m_engine->resource(kClosedPort + "/3.GIF");
    EXPECT_EQ(column(filtered(), 0),
              (std::vector<Text>{kClosedPort + "/1.jpg", kClosedPort + "/3.GIF"}));
    EXPECT_EQ(column(filtered(), 1), (std::vector<Text>{"jpg", "gif"}));
    EXPECT_EQ(column(other(), 0), (std::vector<Text>{kClosedPort + "/2.jpg"}));
    EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "gif"); // the box itself is not changed
}

TEST_F(Capture, EmptyUrlGoesToTheFilteredListWhileTheFilterIsNotEmpty)
{
    // With the default filter still in place, an empty URL has an empty type, lands in the
    // filtered list, and its probe yields size "0".
    m_engine->resource("");
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 0), "");
    EXPECT_EQ(ListGetCellText(filtered(), 0, 1), "");
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "0");
}

TEST_F(Capture, SameUrlTwiceGivesTwoRowsAndTwoProbes)
{
    serveLength("/twice.png", "77");
    m_engine->resource(m_server.url("/twice.png"));
    m_engine->resource(m_server.url("/twice.png"));
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"77", "77"}));
    // Neither rows nor probes are de-duplicated: each capture of the same URL sends its own
    // request.
    EXPECT_EQ(m_server.requestCount("/twice.png"), 2);
}

TEST_F(Capture, SizesAreWholeByteCounts)
{
    serveLength("/big.mp4", "3221225472");
    serveLength("/negative.mp4", "-5");
    m_engine->resource(m_server.url("/big.mp4"));
    m_engine->resource(m_server.url("/negative.mp4"));
    m_engine->resource(kClosedPort + "/failed.mp4");
    // Rows stand by URL: the closed port sorts first.
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"0", "3221225472", "-5"}));
}

TEST_F(Capture, RowsStandInAscendingUrlOrder)
{
    // Captured in the order c, a, b; the list shows them sorted by URL.
    for (const char *path : {"/c.jpg", "/a.jpg", "/b.jpg"})
        m_engine->resource(kClosedPort + path);
    EXPECT_EQ(column(filtered(), 0),
              (std::vector<Text>{kClosedPort + "/a.jpg", kClosedPort + "/b.jpg",
                                 kClosedPort + "/c.jpg"}));
}

TEST_F(Capture, CountLabelsFollowAtTheNextTick)
{
    m_engine->resource(kClosedPort + "/a.jpg");
    m_engine->resource(kClosedPort + "/a.css");
    m_engine->resource(kClosedPort + "/b.css");
    // Right after the three captures the count labels have not changed yet.
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_常规数量), "0");
    // Waits up to 1500 ms for the other count to reach 2 (the two .css rows); the filtered count
    // then reads 1 (the .jpg row).
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return LabelGetCaption(m_window->透明标签_其他数量) == "2"; }, 1500));
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_常规数量), "1");
}

} // namespace
