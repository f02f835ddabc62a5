// The content-length probe and the internet routines beneath it, against the
// local test server: what each kind of response gives, which URLs are never
// opened, that every probe makes its own request, that the body is left
// unread, and the limits that keep a silent server from holding a probe.

#include "http_test_server.h"
#include "internet.h"
#include "probe.h"
#include "text.h"
#include "unanswered_lookups.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Framing = HttpTestServer::Framing;
using Response = HttpTestServer::Response;

// A proxy in the test environment must not stand between the probe and the
// local server.
class LocalNetworkEnvironment : public testing::Environment
{
public:
    void SetUp() override { ::setenv("no_proxy", "127.0.0.1,localhost", 1); }
};
const auto *const s_localNetwork = testing::AddGlobalTestEnvironment(new LocalNetworkEnvironment);

// Short limits for one test; the defaults come back afterwards.
class ShortInternetLimits
{
public:
    ShortInternetLimits(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
    {
        SetInternetTimeoutsForTest(connect, receive);
    }
    ~ShortInternetLimits()
    {
        SetInternetTimeoutsForTest(kInternetConnectTimeout, kInternetReceiveTimeout);
    }
};

class ConnectionReuseOff
{
public:
    ConnectionReuseOff() { SetInternetConnectionReuseForTest(false); }
    ~ConnectionReuseOff() { SetInternetConnectionReuseForTest(true); }
};

Response sized(std::string body, int status = 200)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// The headers exactly as given and no body: whatever the Content-Length says,
// nothing follows it.
Response headersOnly(std::vector<HttpTestServer::Header> headers)
{
    Response response;
    response.headers = std::move(headers);
    response.framing = Framing::AsGiven;
    return response;
}

Response withFraming(Response response, Framing framing)
{
    response.framing = framing;
    return response;
}

class ProbeTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }

    HttpTestServer m_server;
};

struct ResponseCase
{
    const char *name;
    Response response;
    std::int64_t expected;
};

TEST_F(ProbeTest, GivesTheContentLengthOfEachKindOfResponse)
{
    const ResponseCase cases[] = {
        {"plain length", sized(std::string(1234, 'a')), 1234},
        {"chunked, no length", withFraming(sized(std::string(5000, 'c')), Framing::Chunked), 0},
        {"no length, ends at close", withFraming(sized("until close"), Framing::AsGiven), 0},
        {"above 4 GiB", headersOnly({{"Content-Length", "5000000000"}}), 5000000000},
        {"negative", headersOnly({{"Content-Length", "-5"}}), -5},
        {"2 to the 63", headersOnly({{"Content-Length", "9223372036854775808"}}), INT64_MAX},
        {"2 to the 64 plus 5", headersOnly({{"Content-Length", "18446744073709551621"}}),
         INT64_MAX},
        {"10 to the 30", headersOnly({{"Content-Length", "1000000000000000000000000000000"}}),
         INT64_MAX},
        {"digits then junk", headersOnly({{"Content-Length", "12abc"}}), 12},
        {"leading spaces", headersOnly({{"Content-Length", "    77"}}), 77},
        {"empty value", headersOnly({{"Content-Length", ""}}), 0},
        {"not a number", headersOnly({{"Content-Length", "abc"}}), 0},
        {"first of two", headersOnly({{"Content-Length", "10"}, {"Content-Length", "20"}}), 10},
        {"name in lower case", headersOnly({{"content-length", "31"}}), 31},
        {"error status with its own length", sized("no such page", 404), 12},
        {"server error", sized(std::string(500, 'e'), 500), 500},
        {"not modified with the resource's length",
         [] {
             Response response;
             response.status = 304;
             response.headers = {{"Content-Length", "4321"}};
             return response;
         }(),
         4321},
    };
    int number = 0;
    for (const ResponseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/case/" + std::to_string(++number);
        m_server.addRoute(path, c.response);
        EXPECT_EQ(QueryContentLength(m_server.url(path)), c.expected);
    }
}

TEST_F(ProbeTest, FollowsRedirectsToTheFinalResponse)
{
    // A Location taken against the root instead of /dir/ would land here.
    m_server.addRoute("/final", sized(std::string(99, 'f')));
    Response relative = sized("moved");
    relative.status = 307;
    relative.headers = {{"Location", "final?from=hop"}};
    m_server.addRoute("/dir/hop", relative);
    m_server.addRoute("/dir/final", sized(std::string(77, 'g')));
    m_server.addRedirect("/start", m_server.url("/dir/hop"), 301);

    EXPECT_EQ(QueryContentLength(m_server.url("/start")), 77);
    const auto log = m_server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].request.path, "/start");
    EXPECT_EQ(log[1].request.path, "/dir/hop");
    EXPECT_EQ(log[2].request.target, "/dir/final?from=hop");
    for (const auto &record : log)
        EXPECT_EQ(record.request.method, "GET");
}

TEST_F(ProbeTest, EndlessRedirectsGiveZeroAfterTheLimit)
{
    m_server.addRedirect("/loop", "/loop");
    EXPECT_EQ(QueryContentLength(m_server.url("/loop")), 0);
    EXPECT_EQ(m_server.requestCount("/loop"), kInternetMaxRedirects + 1);
}

TEST_F(ProbeTest, RedirectToAFileUrlGivesZero)
{
    m_server.addRedirect("/to-file", "file:///etc/hostname");
    EXPECT_EQ(QueryContentLength(m_server.url("/to-file")), 0);
}

// A listening socket that stands in for an FTP server: it says nothing, and
// tells whether anyone connected to it.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 8);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    std::string url(const std::string &path) const
    {
        return "ftp://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Whether a connection is waiting to be accepted.
    bool wasConnected() const
    {
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// An ftp address opens when it is asked for as such, but a server's redirect
// may lead only to http or https: it must not send the probe, with an
// anonymous login, to whatever FTP host it names.
TEST_F(ProbeTest, RedirectToFtpGivesZeroWithoutConnecting)
{
    const ShortInternetLimits limits(2s, 300ms);
    const SilentListener ftp;
    m_server.addRedirect("/to-ftp", ftp.url("/file.mp4"));
    m_server.addRedirect("/to-ftp-upper", "FTP" + ftp.url("/file.mp4").substr(3), 301);

    EXPECT_EQ(QueryContentLength(m_server.url("/to-ftp")), 0);
    EXPECT_EQ(QueryContentLength(m_server.url("/to-ftp-upper")), 0);
    EXPECT_EQ(m_server.requestCount("/to-ftp"), 1);
    EXPECT_FALSE(ftp.wasConnected());

    // Asked for directly, the same address is opened: the silent server
    // holds it until the receive limit.
    EXPECT_EQ(QueryContentLength(ftp.url("/file.mp4")), 0);
    EXPECT_TRUE(ftp.wasConnected());
}

TEST_F(ProbeTest, UrlsThatNeverOpenGiveZero)
{
    m_server.addRoute("/len", sized("12345"));
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(m_server.port()) + "/len";
    const std::vector<std::string> urls = {
        "",
        "file:///etc/hostname",
        "FILE:///etc/hostname",
        hostAndPath, // no scheme: nothing is guessed
        "gopher://" + hostAndPath,
        "dict://" + hostAndPath,
        "ftps://" + hostAndPath,
        "http://",
        "not a url at all",
    };
    for (const std::string &url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(QueryContentLength(url), 0);
    }
    EXPECT_EQ(m_server.requestCount("/len"), 0);
    EXPECT_EQ(QueryContentLength("HTTP://" + hostAndPath), 5); // schemes ignore case
}

TEST(Probe, ClosedPortGivesZero)
{
    // A port bound but not listening refuses connections, and stays ours
    // while the probe runs.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    EXPECT_EQ(
        QueryContentLength("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x"),
        0);
    ::close(fd);
}

TEST_F(ProbeTest, EachProbeMakesItsOwnPlainGet)
{
    m_server.addRoute("/twice.png", sized(std::string(640, 'p')));
    EXPECT_EQ(QueryContentLength(m_server.url("/twice.png?a=1")), 640);
    EXPECT_EQ(QueryContentLength(m_server.url("/twice.png?a=1")), 640);
    const auto log = m_server.requests();
    ASSERT_EQ(log.size(), 2u);
    for (const auto &record : log) {
        EXPECT_EQ(record.request.method, "GET");
        EXPECT_EQ(record.request.target, "/twice.png?a=1");
        for (const char *name : {"Cookie", "Referer", "User-Agent", "Range", "If-None-Match",
                                 "If-Modified-Since", "Cache-Control"})
            EXPECT_FALSE(record.request.hasHeader(name)) << name;
    }
}

// Addresses as the browser sends them, whatever escapes they hold or lack:
// the size request's target is the address's own bytes.
TEST_F(ProbeTest, AsksForTheAddressByteForByte)
{
    const char *const targets[] = {
        "/t/100%.png?off=50%",
        "/t/A%2F%25%zz%E4%B8.png",
        "/t/50%",
        "/t/5%A.png",
        "/t/%e4%b8%ad%.png",
        "/t/%2541.png",
        "/t/q.png?a={x}|^`\\&p=5%",
        "/t/q.png?a=%27%22%3C%3E~!$()*,;:@[]/?",
        "/t/p%7C%5E%60%7B%7D%22'%3C%3E!$&()*+,;=:@[]~.png",
        "/t/q.png?v=%41%7e&b=%",
    };
    m_server.addRoute("/t/", sized("any"));
    for (const char *target : targets) {
        SCOPED_TRACE(target);
        m_server.clearLog();
        QueryContentLength(m_server.url(target) + "#frag%");
        const auto log = m_server.requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.front().request.target, target);
    }
}

TEST_F(ProbeTest, LeavesTheBodyUnread)
{
    Response large;
    large.generatedBodySize = 256ull * 1024 * 1024;
    m_server.addRoute("/large.mp4", large);

    EXPECT_EQ(QueryContentLength(m_server.url("/large.mp4")), 256ll * 1024 * 1024);
    ASSERT_TRUE(m_server.waitFor([](const auto &log) { return !log.empty() && log[0].finished; }));
    const auto record = m_server.requests().at(0);
    EXPECT_TRUE(record.closedEarly);
    EXPECT_LT(record.bodyBytesSent, record.bodySize);
}

TEST_F(ProbeTest, SilentServerGivesZeroWithinTheReceiveLimit)
{
    const ShortInternetLimits limits(2s, 200ms);
    Response silent;
    silent.neverAnswer = true;
    m_server.addRoute("/silent", silent);

    EXPECT_EQ(QueryContentLength(m_server.url("/silent")), 0);
    // The probe hung up: the server sees its connection end unanswered.
    EXPECT_TRUE(m_server.waitFor(
        [](const auto &log) { return log.size() == 1 && log[0].finished && log[0].closedEarly; }));
}

// A socket listening on 127.0.0.1 at a free port, with its address.
int listenOnLoopback(int backlog, sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(fd, backlog);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return fd;
}

// A listening socket whose accept queue is full and never drained: further
// connection attempts get no answer at all.
class UnansweredListener
{
public:
    UnansweredListener()
    {
        sockaddr_in address{};
        m_fd = listenOnLoopback(0, address);
        m_port = ntohs(address.sin_port);
        while (m_fillers.size() < 16 && connectsAtOnce(address))
            ;
    }
    ~UnansweredListener()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        ::close(m_fd);
    }
    bool full() const { return m_full; }
    std::uint16_t port() const { return m_port; }

private:
    bool connectsAtOnce(const sockaddr_in &address)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        m_fillers.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return true;
        pollfd watched{fd, POLLOUT, 0};
        if (errno == EINPROGRESS && ::poll(&watched, 1, 200) == 1)
            return true;
        m_full = true;
        return false;
    }

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::vector<int> m_fillers;
    bool m_full = false;
};

TEST(Probe, UnansweredConnectGivesZeroWithinTheConnectLimit)
{
    const UnansweredListener listener;
    if (!listener.full())
        GTEST_SKIP() << "the system answers every connection attempt";
    const ShortInternetLimits limits(300ms, 2s);
    EXPECT_EQ(QueryContentLength("http://127.0.0.1:" + std::to_string(listener.port()) + "/x"), 0);
}

// A server that answers the first connection with an opening and then one
// more piece every 100 ms, never finishing the headers, until the client
// leaves (or a minute has passed, so that a test that fails still ends).
class TricklingServer
{
public:
    TricklingServer(std::string opening, std::string piece)
    {
        sockaddr_in address{};
        m_fd = listenOnLoopback(4, address);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, opening = std::move(opening), piece = std::move(piece)] {
            trickle(opening, piece);
        });
    }
    ~TricklingServer()
    {
        finish();
        ::close(m_fd);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/x.png"; }
    // Once the server has stopped: the client hung up while the server still
    // had more to send.
    bool clientLeft()
    {
        finish();
        return m_clientLeft;
    }

private:
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void trickle(const std::string &opening, const std::string &piece)
    {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        [[maybe_unused]] const auto received = ::recv(client, request, sizeof request, 0);
        bool sending =
            opening.empty() || ::send(client, opening.data(), opening.size(), MSG_NOSIGNAL) > 0;
        for (int i = 0; sending && i < 600; ++i) {
            pollfd watched{client, POLLIN, 0};
            if (::poll(&watched, 1, 100) == 1) {
                m_clientLeft = true; // the client sends nothing more: this is its hang-up
                break;
            }
            sending = ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
        }
        m_clientLeft = m_clientLeft || !sending;
        ::close(client);
    }

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_clientLeft{false};
    std::thread m_thread;
};

TEST(Probe, TricklingServerGivesZeroWithinTheTotalLimit)
{
    struct Case
    {
        const char *name;
        const char *opening;
        const char *piece;
    };
    const Case cases[] = {
        {"one header line at a time", "HTTP/1.1 200 OK\r\n", "X-Pad: 1\r\n"},
        {"endless interim responses", "", "HTTP/1.1 100 Continue\r\n\r\n"},
    };
    // Each piece comes well within the receive limit; only the total of
    // connect and receive limits ends the request.
    const ShortInternetLimits limits(300ms, 700ms);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TricklingServer server(c.opening, c.piece);
        EXPECT_EQ(QueryContentLength(server.url()), 0);
        EXPECT_TRUE(server.clientLeft());
    }
}

int threadsOfThisProcess()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

TEST(Probe, ANameLookupThatNeverAnswersGivesZeroWithinTheConnectLimit)
{
    const int threadsBefore = threadsOfThisProcess();
    {
        const UnansweredLookups lookups;
        const ShortInternetLimits limits(300ms, 700ms);
        EXPECT_EQ(QueryContentLength("http://pictures" + std::string(kUnansweredDomain) + "/a.png"),
                  0);
        // The probe gave up while the lookup still waited: the resolver's
        // thread is left to finish it alone.
        EXPECT_EQ(lookups.waiting(), 1);
    }
    // Once the lookup ends, its thread goes.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (threadsOfThisProcess() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_LE(threadsOfThisProcess(), threadsBefore);
}

TEST_F(ProbeTest, ConsecutiveProbesReuseAConnectionWhenNoBodyIsLeft)
{
    Response notModified;
    notModified.status = 304;
    notModified.headers = {{"Content-Length", "2048"}};
    m_server.addRoute("/cached.jpg", notModified);
    m_server.addRoute("/fresh.jpg", sized(std::string(100, 'j')));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QueryContentLength(m_server.url("/cached.jpg")), 2048);
    EXPECT_EQ(m_server.connectionCount(), 1);

    // An HTTP/1.1 connection with a body left in it cannot carry another
    // request: the first of these may still take the idle connection, the
    // second needs a new one.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QueryContentLength(m_server.url("/fresh.jpg")), 100);
    const auto log = m_server.requests();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_NE(log[3].request.connection, log[4].request.connection);
    EXPECT_EQ(m_server.connectionCount(), 2);
}

TEST_F(ProbeTest, WithReuseOffEveryProbeOpensItsOwnConnection)
{
    const ConnectionReuseOff reuseOff;
    Response notModified;
    notModified.status = 304;
    notModified.headers = {{"Content-Length", "2048"}};
    m_server.addRoute("/cached.jpg", notModified);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QueryContentLength(m_server.url("/cached.jpg")), 2048);
    EXPECT_EQ(m_server.connectionCount(), 3);
}

TEST_F(ProbeTest, ProbesOnManyThreadsAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kProbesEach = 25;
    for (int i = 0; i < kProbesEach; ++i) {
        m_server.addRoute("/body/" + std::to_string(i), sized(std::string(100 + i, 'b')));
        Response notModified;
        notModified.status = 304;
        notModified.headers = {{"Content-Length", std::to_string(200 + i)}};
        m_server.addRoute("/empty/" + std::to_string(i), notModified);
    }
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kProbesEach; ++i) {
                const bool body = (i + t) % 2 == 0;
                const std::string path = (body ? "/body/" : "/empty/") + std::to_string(i);
                if (QueryContentLength(m_server.url(path)) != (body ? 100 : 200) + i)
                    ++wrong;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(m_server.requests().size(), static_cast<std::size_t>(kThreads * kProbesEach));
}

TEST_F(ProbeTest, ContentLengthIsQueriedInTwoSizedSteps)
{
    m_server.addRoute("/sized", headersOnly({{"Content-Length", "123456"}}));
    m_server.addRoute("/none", withFraming(sized("chunks"), Framing::Chunked));
    InternetHandle internet = InternetOpen();
    ASSERT_TRUE(internet);

    InternetUrlHandle resource = InternetOpenUrl(internet, m_server.url("/sized"));
    ASSERT_TRUE(resource);
    std::uint32_t length = 0;
    EXPECT_FALSE(HttpQueryContentLength(resource, nullptr, length));
    EXPECT_EQ(length, 7u); // six digits and the zero byte
    char small[4] = {'#', '#', '#', '#'};
    length = sizeof small;
    EXPECT_FALSE(HttpQueryContentLength(resource, small, length));
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(small[0], '#');
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    length = 7;
    EXPECT_TRUE(HttpQueryContentLength(resource, buffer, length));
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(buffer, "123456");
    EXPECT_EQ(buffer[7], '#');
    InternetCloseHandle(resource);
    EXPECT_FALSE(resource);
    InternetCloseHandle(resource); // closing an empty handle does nothing

    InternetUrlHandle chunked = InternetOpenUrl(internet, m_server.url("/none"));
    ASSERT_TRUE(chunked);
    length = 0;
    EXPECT_FALSE(HttpQueryContentLength(chunked, nullptr, length));
    EXPECT_EQ(length, 0u); // no header: the length stays as it was

    const InternetUrlHandle none;
    length = 0;
    EXPECT_FALSE(HttpQueryContentLength(none, nullptr, length));
    EXPECT_FALSE(InternetOpenUrl(InternetHandle(), m_server.url("/sized")));
    InternetCloseHandle(internet);
    EXPECT_FALSE(internet);
}

// The shapes the probe's buffer takes: the value and its zero byte in room
// sized for it, or only spaces when the second query failed.
TEST(ProbeBuffer, ConvertsWhatTheQueryLeft)
{
    const struct
    {
        Text buffer;
        std::int64_t expected;
    } cases[] = {
        {Text("1234\0", 5), 1234},
        {Text("-5\0", 3), -5},
        {Text("12abc\0", 6), 12},
        {Text("5000000000\0", 11), 5000000000},
        {Text(" \v\f42\0", 6), 42},
        {MakeSpaceText(5), 0},
        {MakeSpaceText(0), 0},
        {Text("\0"
              "99",
              3),
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buffer);
        EXPECT_EQ(ConvertToInt64(c.buffer), c.expected);
    }
}

} // namespace
