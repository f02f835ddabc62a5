// The local HTTP server that the probe, capture and end-to-end tests rely on:
// connections kept alive, chunked and HEAD responses, files and folders, and
// a request that is never answered beside many that are.

#include "http_test_server.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Framing = HttpTestServer::Framing;

// Seen through a bare socket, so that the server's own framing shows.
class RawClient
{
public:
    explicit RawClient(std::uint16_t port)
    {
        // A failed connect is kept in m_connected instead of asserting, so send then reports false
        // and the test's own checks fail.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    // Copying is deleted so that each descriptor is closed once, by the one client that opened it.
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool send(std::string_view data) const
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that would
        // end the test process; a partial send also counts as failure.
        return m_connected && ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) ==
                                  static_cast<ssize_t>(data.size());
    }
    // Everything until the server closes the connection.
    std::string receiveAll() const
    {
        std::string received;
        char buffer[4096];
        ssize_t got;
        // recv returns 0 only when the server closes, so this blocks for as long as the connection
        // stays open.
        while ((got = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, static_cast<std::size_t>(got));
        return received;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Connection: close lets receiveAll return once the one response is sent; a failed send simply
// leaves the result empty.
std::string fetch(std::uint16_t port, const std::string &method, const std::string &target)
{
    const RawClient client(port);
    client.send(method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return client.receiveAll();
}

// Everything after the first blank line; a response without one gives an empty body.
std::string bodyOf(const std::string &response)
{
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// Takes well-formed chunked text: for "64\r\n" followed by 100 bytes and "\r\n", the size line is
// 0x64 = 100, those bytes are appended and 2 + 2 + 100 + 2 = 106 characters are erased; a size of
// 0 ends the body.
std::string dechunked(std::string body)
{
    std::string decoded;
    for (;;) {
        const auto lineEnd = body.find("\r\n");
        const std::size_t size = std::stoul(body.substr(0, lineEnd), nullptr, 16);
        if (size == 0)
            return decoded;
        decoded += body.substr(lineEnd + 2, size);
        body.erase(0, lineEnd + 2 + size + 2);
    }
}

class TestServerTest : public testing::Test
{
protected:
    // The server starts for every test, and a failed start stops the test before its body.
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    HttpTestServer m_server;
};

TEST_F(TestServerTest, KeepsAConnectionAliveForTheNextRequest)
{
    m_server.addText("/a", "first");
    m_server.addText("/b", "second");
    const RawClient client(m_server.port());
    // Both requests go in one send; the first lacks Connection: close, so the second can only be
    // answered if the connection stays open.
    client.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /b?q=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string received = client.receiveAll();
    EXPECT_NE(received.find("Content-Length: 5\r\n\r\nfirst"), std::string::npos) << received;
    // Searching from offset 1 skips the first status line, which starts at 0.
    const auto second = received.find("HTTP/1.1 200 OK", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(received.find("Connection: close\r\n", second), std::string::npos);
    EXPECT_TRUE(received.ends_with("second"));
    const auto log = m_server.requests();
    ASSERT_EQ(log.size(), 2u);
    // The logged path drops the query while the target keeps it.
    EXPECT_EQ(log[1].request.path, "/b");
    EXPECT_EQ(log[1].request.target, "/b?q=1");
    // The same connection for both requests shows the first did not close it.
    EXPECT_EQ(log[0].request.connection, log[1].request.connection);
    EXPECT_EQ(m_server.requestCount("/a"), 1);
}

TEST_F(TestServerTest, FramesChunkedAndHeadResponses)
{
    // "0," up to "699," is 20 + 270 + 2400 = 2690 characters, so with 100-byte chunks the body
    // goes as 26 full chunks and one of 90.
    const std::string body = [] {
        std::string text;
        for (int i = 0; i < 700; ++i)
            text += std::to_string(i) + ",";
        return text;
    }();
    HttpTestServer::Response chunked;
    chunked.body = body;
    chunked.framing = Framing::Chunked;
    chunked.chunkSize = 100;
    m_server.addRoute("/chunked", chunked);
    m_server.addText("/page", "<p>hello</p>", "text/html");

    const std::string received = fetch(m_server.port(), "GET", "/chunked");
    EXPECT_NE(received.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    EXPECT_EQ(received.find("Content-Length"), std::string::npos);
    EXPECT_EQ(dechunked(bodyOf(received)), body);

    // "<p>hello</p>" is 12 characters: HEAD reports that length but sends no body.
    const std::string head = fetch(m_server.port(), "HEAD", "/page");
    EXPECT_NE(head.find("Content-Length: 12\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(head), "");
    EXPECT_NE(fetch(m_server.port(), "GET", "/nowhere").find("HTTP/1.1 404 Not Found"),
              std::string::npos);
}

TEST_F(TestServerTest, ServesFilesAndFoldersAddedAtRunTime)
{
    // The site lives under the build folder and is removed at the end; outside.txt is put beside
    // it, beyond the served folder.
    const auto folder = std::filesystem::path(NORVASK_TEST_BINARY_DIR) / "http_test_server_site";
    std::filesystem::create_directories(folder / "img");
    const auto write = [](const std::filesystem::path &file, const std::string &text) {
        std::ofstream(file, std::ios::binary) << text;
    };
    write(folder / "index.html", "<html>start</html>");
    write(folder / "img" / "a b.png", "PNGDATA");
    write(folder.parent_path() / "outside.txt", "secret");
    m_server.addDirectory("/site/", folder);
    m_server.addFile("/alone", folder / "img" / "a b.png", "application/x-test");

    // A request for the folder itself gives index.html; the picture's space arrives
    // percent-encoded and must be decoded to find the file.
    const std::string index = fetch(m_server.port(), "GET", "/site/");
    EXPECT_NE(index.find("Content-Type: text/html"), std::string::npos);
    EXPECT_EQ(bodyOf(index), "<html>start</html>");
    const std::string picture = fetch(m_server.port(), "GET", "/site/img/a%20b.png");
    EXPECT_NE(picture.find("Content-Type: image/png"), std::string::npos);
    EXPECT_EQ(bodyOf(picture), "PNGDATA");
    EXPECT_NE(fetch(m_server.port(), "GET", "/alone").find("Content-Type: application/x-test"),
              std::string::npos);
    // Dot segments that climb out of the folder, a missing file and a folder named without a
    // trailing slash all get 404.
    for (const char *target : {"/site/../outside.txt", "/site/img/../../../outside.txt",
                               "/site/missing.png", "/site/img"})
        EXPECT_NE(fetch(m_server.port(), "GET", target).find(" 404 "), std::string::npos) << target;
    std::filesystem::remove_all(folder);
}

TEST_F(TestServerTest, AnswersManyConnectionsWhileOneIsNeverAnswered)
{
    HttpTestServer::Response silent;
    silent.neverAnswer = true;
    m_server.addRoute("/silent", silent);
    m_server.addText("/x", "ok");
    // This request is never answered, so the connection stays open for the rest of the test.
    const RawClient waiting(m_server.port());
    waiting.send("GET /silent HTTP/1.1\r\nHost: x\r\n\r\n");

    std::vector<std::unique_ptr<RawClient>> clients;
    // 32 clients answered while the silent one stays open show that one connection does not hold
    // up the others.
    for (int i = 0; i < 32; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server.port()));
        clients.back()->send("GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    }
    for (const auto &client : clients)
        EXPECT_EQ(bodyOf(client->receiveAll()), "ok");
    // 33 is the 32 answered clients plus the waiting one.
    EXPECT_EQ(m_server.connectionCount(), 33);
    const auto silentLogged = [](const auto &log) {
        return std::any_of(log.begin(), log.end(),
                           [](const auto &r) { return r.request.path == "/silent"; });
    };
    // waitFor is given the whole log; waiting until the silent request shows up keeps stop from
    // racing the server's read of it.
    ASSERT_TRUE(m_server.waitFor(silentLogged));
    m_server.stop(); // ends the unanswered connection too
    // Stopping closes the held connection without a single byte, so receiveAll returns empty.
    EXPECT_EQ(waiting.receiveAll(), "");
    for (const auto &record : m_server.requests())
        EXPECT_EQ(record.closedEarly, record.request.path == "/silent");
}

} // namespace
