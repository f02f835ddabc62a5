// The test HTTP server over plain POSIX sockets. A thread per connection keeps
// each connection's story simple (read a request, answer it, maybe wait for
// the next one) and lets a silent or slow answer block nobody else. Stopping
// shuts every open socket down, which wakes whatever its thread waits in.

#include "http_test_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// One accepted socket and the thread serving it. The thread sets done after it has closed the
// socket, which lets reapFinishedConnections join it from the acceptor without a long wait.
struct HttpTestServer::Connection
{
    int fd = -1; // -1 once closed; changed only under the server's lock
    // Taken from the running accept count and copied into every Request read on this socket, so
    // tests can tell which requests shared a connection.
    int id = 0;
    std::thread thread;
    // Written by the serving thread and read by the acceptor without the lock, hence atomic.
    std::atomic<bool> done{false};
};

namespace {

// Once more than this many bytes are buffered without the blank line that ends a request head, the
// request counts as malformed.
constexpr std::size_t kLargestRequestHead = 64 * 1024;
// The largest piece given to one send. It is also the length of the generated body pattern and the
// size up to which a whole response goes out in a single send.
constexpr std::size_t kSendPiece = 64 * 1024;

// Lowers ASCII letters only, so header comparisons do not depend on the locale.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The four-iterator std::equal also compares lengths, so "Content-Length" does not match
// "Content".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Only text is lowered, so what must already be lower case; the callers pass "keep-alive" and
// "close".
bool containsIgnoringCase(std::string_view text, std::string_view what)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerAscii);
    return lowered.find(what) != std::string::npos;
}

// Strips spaces and tabs from both ends, and an all-blank text gives an empty view. For " a b\t",
// first is 1 and the last kept index is 3, so the length is 3 and the result is "a b".
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Any status not listed gets the placeholder phrase "Status".
const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Status";
    }
}

// A body by status: informational, 204 and 304 responses never carry one.
bool statusAllowsBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of SIGPIPE, which would end the test process. A zero or failed send
// gives false.
bool sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Waits until the peer closes (or the server shuts the socket down),
// discarding whatever else it sends.
void waitForClientToLeave(int fd)
{
    char scratch[4096];
    for (;;) {
        // Returns on an orderly close (0) or an error; the shutdown done by stop also makes recv
        // return here.
        const ssize_t got = ::recv(fd, scratch, sizeof scratch, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
    }
}

// Closed means the peer left or reading failed, and nothing is sent back. Malformed means the
// server answers 400 and closes.
enum class ReadOutcome { Request, Closed, Malformed };

// Splits the request line at its first and last space. "GET /a?b=1 HTTP/1.1" gives method GET,
// target "/a?b=1", version "HTTP/1.1" and path "/a". Every later line needs a colon. Names and
// values are trimmed but keep their case and order, and duplicates are kept.
bool parseRequestHead(std::string_view head, HttpTestServer::Request &request)
{
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    // Fewer than two spaces leaves no room for a version.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return false;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = requestLine.substr(lastSpace + 1);
    request.path = request.target.substr(0, request.target.find('?'));
    if (!request.version.starts_with("HTTP/1.") || !request.target.starts_with('/'))
        return false;
    // A head made only of the request line has no header lines.
    std::string_view rest = lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        request.headers.push_back({std::string(trimmed(line.substr(0, colon))),
                                   std::string(trimmed(line.substr(colon + 1)))});
    }
    return true;
}

// Appends whatever one recv returns, which may be less than the buffer holds, and retries only on
// EINTR. It gives false on close or error.
bool receiveMore(int fd, std::string &pending)
{
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

// One request off the connection; `pending` keeps bytes of the next one.
ReadOutcome readRequest(int fd, std::string &pending, HttpTestServer::Request &request)
{
    std::size_t headEnd;
    // Bytes past the blank line stay in pending: they are this request's body or the start of the
    // next pipelined request.
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        if (pending.size() > kLargestRequestHead)
            return ReadOutcome::Malformed;
        if (!receiveMore(fd, pending))
            return ReadOutcome::Closed;
    }
    // Parsed before the erase below because the head view points into pending.
    const bool parsed = parseRequestHead(std::string_view(pending).substr(0, headEnd), request);
    // The extra 4 bytes drop the blank line as well.
    pending.erase(0, headEnd + 4);
    // Request bodies come with a length only; a chunked one cannot be delimited here.
    if (!parsed || request.hasHeader("Transfer-Encoding"))
        return ReadOutcome::Malformed;
    // A missing Content-Length means no body. A value that does not start with a digit, such as
    // "-1", or that is too large for size_t, is malformed.
    const std::string length = request.header("Content-Length");
    std::size_t bodySize = 0;
    if (!length.empty() &&
        std::from_chars(length.data(), length.data() + length.size(), bodySize).ec != std::errc())
        return ReadOutcome::Malformed;
    // Waits until the whole body is buffered. A peer that closes first loses the request without
    // it being logged.
    while (pending.size() < bodySize) {
        if (!receiveMore(fd, pending))
            return ReadOutcome::Closed;
    }
    request.body = pending.substr(0, bodySize);
    pending.erase(0, bodySize);
    return ReadOutcome::Request;
}

// HTTP/1.0 stays open only on an explicit keep-alive. Other versions stay open unless the client
// asks to close. Both checks match substrings, so "Keep-Alive, Upgrade" counts.
bool clientKeepsAlive(const HttpTestServer::Request &request)
{
    const std::string connection = request.header("Connection");
    if (request.version == "HTTP/1.0")
        return containsIgnoringCase(connection, "keep-alive");
    return !containsIgnoringCase(connection, "close");
}

// A response body handed out in pieces, the generated kind made on the way.
class BodyPieces
{
public:
    // A nonzero generatedBodySize overrides body, and the body then is that many 'x' bytes made on
    // demand. m_text views response.body, so the Response must outlive this object.
    explicit BodyPieces(const HttpTestServer::Response &response)
        : m_text(response.body), m_generated(response.generatedBodySize != 0),
          m_total(m_generated ? response.generatedBodySize : response.body.size())
    {
    }

    std::uint64_t total() const { return m_total; }
    bool finished() const { return m_offset == m_total; }

    // Each piece is limited by largest, by kSendPiece and by what is left. For example, 150 000
    // generated bytes with largest at 64 KiB come out as 65 536, 65 536 and 18 928 bytes.
    std::string_view next(std::size_t largest)
    {
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>({largest, kSendPiece, m_total - m_offset}));
        const std::string_view piece = m_generated ? std::string_view(pattern()).substr(0, size)
                                                   : m_text.substr(m_offset, size);
        m_offset += size;
        return piece;
    }

private:
    // Shared by every generated body. Being static, it keeps the views handed out by next valid
    // after the call.
    static const std::string &pattern()
    {
        static const std::string bytes(kSendPiece, 'x');
        return bytes;
    }

    std::string_view m_text;
    bool m_generated;
    std::uint64_t m_total;
    std::uint64_t m_offset = 0;
};

// One chunk of chunked transfer coding: the size in hex, CRLF, the bytes and CRLF. A 255-byte
// piece starts with "ff\r\n".
std::string chunkFrame(std::string_view piece)
{
    std::ostringstream frame;
    frame << std::hex << piece.size() << "\r\n" << piece << "\r\n";
    return frame.str();
}

// Gives nullopt when the file cannot be opened. It reads in binary mode so the bytes pass
// unchanged.
std::optional<std::string> readWholeFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives -1 for anything that is not a hex digit; both letter cases are accepted.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes %XX escapes and keeps a '%' that lacks two hex digits after it as is. "a%2Fb" gives
// "a/b", a trailing "%4" stays literal, and '+' is not turned into a space.
std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The plain-text 404 used for unknown paths and for files that cannot be served.
HttpTestServer::Response notFound()
{
    HttpTestServer::Response response;
    response.status = 404;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = "Not Found";
    return response;
}

// Reads the file on every request, so a test may change it between requests. Anything that is not
// a regular file, a folder included, gives 404. An empty contentType is chosen from the extension.
HttpTestServer::Response fileResponse(const std::filesystem::path &file, std::string contentType)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return notFound();
    auto body = readWholeFile(file);
    if (!body)
        return notFound();
    HttpTestServer::Response response;
    if (contentType.empty())
        contentType = HttpTestServer::contentTypeFor(file);
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(*body);
    return response;
}

} // namespace

// Gives the first field whose name matches without regard to ASCII case, or empty when none does.
// An empty result cannot be told apart from an empty value, but hasHeader can.
std::string HttpTestServer::Request::header(std::string_view name) const
{
    for (const Header &field : headers) {
        if (equalsIgnoringCase(field.name, name))
            return field.value;
    }
    return {};
}

bool HttpTestServer::Request::hasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const Header &field) { return equalsIgnoringCase(field.name, name); });
}

HttpTestServer::HttpTestServer() = default;

// Stops the acceptor and joins every connection thread, so none outlives the server.
HttpTestServer::~HttpTestServer()
{
    stop();
}

bool HttpTestServer::start()
{
    if (m_acceptor.joinable())
        return true;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_listenFd < 0 || m_wakeFd < 0) {
        // stop closes whichever of the two descriptors did open.
        stop();
        return false;
    }
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, SOMAXCONN) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(m_listenFd);
        ::close(m_wakeFd);
        m_listenFd = m_wakeFd = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    // Reset so that a server stopped earlier can be started again.
    m_stopping = false;
    m_acceptor = std::thread([this] { acceptConnections(); });
    return true;
}

// The order matters. First the acceptor is stopped so no new connection joins the list. Then open
// sockets are shut down to wake their threads out of recv or send. The threads are joined outside
// the lock because serve takes it to close its socket.
void HttpTestServer::stop()
{
    if (m_acceptor.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock, so an accept already under way sees it and closes its socket
            // instead of starting a thread.
            m_stopping = true;
        }
        const std::uint64_t wake = 1;
        // Any nonzero count makes the eventfd readable, which ends the acceptor's poll.
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &wake, sizeof wake);
        m_acceptor.join();
    }
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &connection : m_connections) {
            if (connection->fd >= 0)
                ::shutdown(connection->fd, SHUT_RDWR);
        }
        connections.swap(m_connections);
    }
    for (const auto &connection : connections)
        connection->thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
}

// Meaningful only after start has set m_port; path should begin with "/".
std::string HttpTestServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

// Each request gets a copy of the fixed response.
void HttpTestServer::addRoute(const std::string &path, Response response)
{
    addHandler(path, [response = std::move(response)](const Request &) { return response; });
}

// A later handler for the same path replaces the earlier one. Routes match the path exactly,
// without the query, and are tried before directory mounts.
void HttpTestServer::addHandler(const std::string &path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(handler);
}

void HttpTestServer::addText(const std::string &path, std::string body, std::string contentType)
{
    Response response;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(body);
    addRoute(path, std::move(response));
}

// The file is read when a request comes in, not here.
void HttpTestServer::addFile(const std::string &path, std::filesystem::path file,
                             std::string contentType)
{
    addHandler(path, [file = std::move(file), contentType = std::move(contentType)](
                         const Request &) { return fileResponse(file, contentType); });
}

// The longest prefix that matches a request path wins. A prefix of "/static/" maps
// "/static/a/b.png" to folder/a/b.png.
void HttpTestServer::addDirectory(const std::string &prefix, std::filesystem::path folder)
{
    std::lock_guard lock(m_mutex);
    m_mounts[prefix] = std::move(folder);
}

// Answers with the status and a Location header only, with an empty body.
void HttpTestServer::addRedirect(const std::string &path, std::string location, int status)
{
    Response response;
    response.status = status;
    response.headers = {{"Location", std::move(location)}};
    addRoute(path, std::move(response));
}

// Returns a copy, so the caller can read it without the lock while the threads keep logging.
std::vector<HttpTestServer::RequestRecord> HttpTestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

// Counts by path, query left out, so "/a?x=1" and "/a" both count for "/a".
int HttpTestServer::requestCount(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const RequestRecord &r) {
        return r.request.path == path;
    }));
}

// Counts every connection accepted so far, finished ones included; clearLog leaves it as it is.
int HttpTestServer::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connectionsAccepted;
}

// Record numbers survive a clear because m_logBase counts the records cleared. With 3 records,
// clearing sets the base to 3 and the next request gets number 3. A number handed out before the
// clear now falls below the base, so updateRecord drops changes to it.
void HttpTestServer::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_logBase += m_log.size();
    m_log.clear();
}

// The condition reads the log under the lock and is checked again on every logRequest and
// updateRecord, so a test can wait for a record to finish, not just to appear. It gives false when
// the time runs out first.
bool HttpTestServer::waitFor(const LogCondition &condition, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_logChanged.wait_for(lock, timeout, [&] { return condition(m_log); });
}

// Chosen by extension without regard to case, so "A.PNG" gives image/png. Unknown or missing
// extensions get application/octet-stream.
std::string HttpTestServer::contentTypeFor(const std::filesystem::path &file)
{
    static const std::map<std::string, std::string, std::less<>> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".woff2", "font/woff2"},
    };
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), lowerAscii);
    const auto found = types.find(extension);
    return found == types.end() ? "application/octet-stream" : found->second;
}

// Runs on its own thread until the eventfd is signalled or poll fails for a reason other than
// EINTR.
void HttpTestServer::acceptConnections()
{
    for (;;) {
        pollfd watched[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake takes priority over a connection that is waiting to be accepted.
        if (watched[1].revents != 0)
            return;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped, and the loop goes back to poll.
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Joins finished connection threads before adding a new one, so the list does not grow for
        // the whole life of a test.
        reapFinishedConnections();
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->id = ++m_connectionsAccepted;
        // The reference stays valid after the move because the Connection lives on the heap, owned
        // by the list. The thread is started under the lock, so stop cannot join a thread that has
        // not been assigned yet.
        Connection &started = *connection;
        m_connections.push_back(std::move(connection));
        started.thread = std::thread([this, &started] { serve(started); });
    }
}

// Moves finished entries out under the lock, then joins them outside it. Each join returns quickly
// because done is set only after the thread's last use of the lock.
void HttpTestServer::reapFinishedConnections()
{
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            const auto next = std::next(it);
            if ((*it)->done)
                finished.splice(finished.end(), m_connections, it);
            it = next;
        }
    }
    for (const auto &connection : finished)
        connection->thread.join();
}

// Serves requests one after another on the socket until the client closes, a request is malformed,
// or answer says the connection must not stay open.
void HttpTestServer::serve(Connection &connection)
{
    const int fd = connection.fd;
    std::string pending;
    for (bool open = true; open;) {
        Request request;
        request.connection = connection.id;
        const ReadOutcome outcome = readRequest(fd, pending, request);
        if (outcome == ReadOutcome::Closed)
            break;
        if (outcome == ReadOutcome::Malformed) {
            sendAll(fd,
                    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        }
        // Logged before the handler runs, so a test can see a request whose answer is still
        // pending.
        const std::size_t record = logRequest(request);
        open = answer(fd, request, respond(request), record);
    }
    {
        // Closed under the lock so that stop never shuts down a descriptor number that has already
        // been closed and reused.
        std::lock_guard lock(m_mutex);
        ::close(fd);
        connection.fd = -1;
    }
    // Set last; after this the thread touches nothing shared.
    connection.done = true;
}

// The handler is copied out and called without the lock. A slow or blocking handler therefore
// holds up no other connection, and a handler may call the server's own methods.
HttpTestServer::Response HttpTestServer::respond(const Request &request) const
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        const auto route = m_routes.find(request.path);
        if (route != m_routes.end())
            handler = route->second;
    }
    return handler ? handler(request) : serveFromMount(request);
}

// The longest matching prefix wins. With mounts "/" and "/img/", the path "/img/a.png" picks
// "/img/" and the file "a.png".
HttpTestServer::Response HttpTestServer::serveFromMount(const Request &request) const
{
    std::string prefix;
    std::filesystem::path folder;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[mountPrefix, mountFolder] : m_mounts) {
            if (request.path.starts_with(mountPrefix) && mountPrefix.size() > prefix.size()) {
                prefix = mountPrefix;
                folder = mountFolder;
            }
        }
    }
    if (prefix.empty())
        return notFound();
    std::string relative = percentDecoded(std::string_view(request.path).substr(prefix.size()));
    // A folder path serves its index.html, so "/docs/" under mount "/" gives "docs/index.html".
    if (relative.empty() || relative.ends_with('/'))
        relative += "index.html";
    const std::filesystem::path file = std::filesystem::path(relative).lexically_normal();
    // Decoding comes before normalizing, so escaped dots are caught too. "a/../../b" normalizes to
    // "../b" and gets 404, as does any absolute path, because either would leave the folder.
    if (file.is_absolute() || file.empty() || *file.begin() == "..")
        return notFound();
    return fileResponse(folder / file, {});
}

// Writes the response and returns whether the connection may serve another request. With
// neverAnswer nothing is sent: the socket is held until the client gives up, and the record is
// marked finished and closed early.
bool HttpTestServer::answer(int fd, const Request &request, const Response &response,
                            std::size_t record)
{
    if (response.neverAnswer) {
        waitForClientToLeave(fd);
        updateRecord(record, [](RequestRecord &r) {
            r.finished = true;
            r.closedEarly = true;
        });
        return false;
    }
    BodyPieces body(response);
    // HEAD requests and statuses without a body get the head only. Content-Length is still added
    // for HEAD, giving the size the body would have.
    const bool sendsBody = statusAllowsBody(response.status) && request.method != "HEAD";
    // AsGiven leaves framing to the response's own headers, so only closing the socket can mark
    // the end of the body; such a connection is never kept open.
    const bool keepAlive = clientKeepsAlive(request) && response.framing != Framing::AsGiven;
    // A Content-Length the response sets itself is not added a second time.
    const bool ownLength =
        std::any_of(response.headers.begin(), response.headers.end(),
                    [](const Header &h) { return equalsIgnoringCase(h.name, "Content-Length"); });

    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       reasonPhrase(response.status) + "\r\n";
    for (const Header &field : response.headers)
        head += field.name + ": " + field.value + "\r\n";
    if (response.framing == Framing::ContentLength && !ownLength &&
        statusAllowsBody(response.status))
        head += "Content-Length: " + std::to_string(body.total()) + "\r\n";
    if (response.framing == Framing::Chunked && sendsBody)
        head += "Transfer-Encoding: chunked\r\n";
    // Tells the client that the socket ends after this response.
    if (!keepAlive && response.framing != Framing::AsGiven)
        head += "Connection: close\r\n";
    head += "\r\n";
    // The status and intended body size are recorded before sending, so a waiting test sees them
    // even when the client never reads.
    updateRecord(record, [&](RequestRecord &r) {
        r.status = response.status;
        r.bodySize = sendsBody ? body.total() : 0;
    });

    bool sent = true;
    std::uint64_t bodyBytesSent = 0;
    if (!sendsBody) {
        sent = sendAll(fd, head);
    } else if (response.framing != Framing::Chunked && body.total() <= kSendPiece) {
        // A body of at most kSendPiece bytes that is not chunked goes out with the head in one
        // send; a 10-byte body is head plus 10 bytes in a single call.
        const std::string_view whole = body.next(kSendPiece);
        sent = sendAll(fd, head + std::string(whole));
        bodyBytesSent = sent ? whole.size() : 0;
    } else {
        sent = sendAll(fd, head);
        const bool chunked = response.framing == Framing::Chunked;
        // chunkSize sets the chunk length, at least 1 byte, and next still caps it at kSendPiece.
        // 10 000 bytes with chunkSize 4096 go out as chunks of 4096, 4096 and 1808 bytes, then the
        // end marker.
        const std::size_t pieceSize =
            chunked ? std::max<std::size_t>(response.chunkSize, 1) : kSendPiece;
        while (sent && !body.finished()) {
            const std::string_view piece = body.next(pieceSize);
            sent = chunked ? sendAll(fd, chunkFrame(piece)) : sendAll(fd, piece);
            if (sent) {
                bodyBytesSent += piece.size();
                // Updated after every piece so a test can watch a large or slow transfer progress.
                updateRecord(record, [&](RequestRecord &r) { r.bodyBytesSent = bodyBytesSent; });
            }
        }
        if (sent && chunked)
            sent = sendAll(fd, "0\r\n\r\n");
    }
    updateRecord(record, [&](RequestRecord &r) {
        r.bodyBytesSent = bodyBytesSent;
        r.finished = true;
        // closedEarly marks a send that failed, for example when the client went away mid-body.
        r.closedEarly = !sent;
    });
    return sent && keepAlive;
}

// Returns the record's lasting number, m_logBase plus its index, which stays meaningful across
// clearLog.
std::size_t HttpTestServer::logRequest(const Request &request)
{
    std::lock_guard lock(m_mutex);
    m_log.push_back({request});
    m_logChanged.notify_all();
    return m_logBase + m_log.size() - 1;
}

// A change applies only while the record is still in the log, and waiters are woken after every
// change.
void HttpTestServer::updateRecord(std::size_t record,
                                  const std::function<void(RequestRecord &)> &change)
{
    std::lock_guard lock(m_mutex);
    if (record < m_logBase || record - m_logBase >= m_log.size())
        return; // cleared meanwhile
    change(m_log[record - m_logBase]);
    m_logChanged.notify_all();
}
