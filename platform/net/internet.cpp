// The internet routines over libcurl. A URL handle runs its request on a curl
// easy handle driven by a multi handle of its own: that lets the transfer stop
// the moment the response headers are in, and lets us keep a receive time-out,
// which curl has no option for.
//
// Connection reuse: curl's shared connection cache (CURL_LOCK_DATA_CONNECT) is
// documented as unsafe between concurrent threads, locks or not. So idle
// transfer contexts, each holding the connections its multi handle kept open,
// wait in a locked pool, and a URL handle borrows one for its whole run on
// whatever thread it runs; consecutive probes thus reuse connections, and
// concurrent probes never touch the same connection. Name lookups and TLS
// sessions, which curl can share between threads, go through a share handle.
//
// Redirects are followed here rather than by curl, because curl would read a
// redirect's body to keep its connection, and we read no body at all.
//
// A request asked for on the GUI thread runs on a thread of its own while the
// event loop turns (live_wait.h), so the window stays live however long the
// server takes; the user may then cut it short. However the server trickles
// its answer (interim responses, redirects, one header line at a time), a
// request ends by the connect limit plus the receive limit in all. A cut, or
// that limit, ends it at once whatever it waits for, a name lookup included.

#include "internet.h"

#include "live_wait.h"
#include "text_compare.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

struct InternetSession
{
    bool reuseConnections = true;
    std::chrono::milliseconds connectTimeout{};
    std::chrono::milliseconds receiveTimeout{};
};

struct InternetResource
{
    // The first Content-Length value of the final response; none for FTP or
    // when the response has no such header.
    std::optional<Text> contentLength;
};

void InternetSessionCloser::operator()(InternetSession *session) const
{
    delete session;
}
void InternetResourceCloser::operator()(InternetResource *resource) const
{
    delete resource;
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<std::int64_t> s_connectTimeoutMs{kInternetConnectTimeout.count()};
std::atomic<std::int64_t> s_receiveTimeoutMs{kInternetReceiveTimeout.count()};
std::atomic<bool> s_reuseConnections{true};

// More idle contexts than threads that probe at once would only hold sockets.
constexpr std::size_t kIdleContextsKept = 8;
// The longest single wait for socket activity before the receive limit is
// looked at again; curl's own timers wake the wait sooner.
constexpr milliseconds kLongestWait{1000};

struct EasyCleanup
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct UrlCleanup
{
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
struct CurlFree
{
    void operator()(char *text) const { curl_free(text); }
};

using EasyPointer = std::unique_ptr<CURL, EasyCleanup>;
using MultiPointer = std::unique_ptr<CURLM, MultiCleanup>;
using UrlPointer = std::unique_ptr<CURLU, UrlCleanup>;
using CurlText = std::unique_ptr<char, CurlFree>;

// An easy handle and the multi handle that drives it. The multi handle keeps
// the connections a transfer left reusable, for the context's next user.
struct TransferContext
{
    MultiPointer multi;
    EasyPointer easy;
    bool pooled = false;
};

// What one request learned; written by curl's callbacks on the requesting
// thread.
struct Exchange
{
    bool isHttp = true;
    bool connected = false;
    Clock::time_point lastHeard;
    int status = 0;
    bool headersIn = false;   // the headers of a final (non-1xx) response are complete
    bool dataArrived = false; // FTP: the resource began to arrive
    std::optional<Text> contentLength;
    std::optional<Text> location;
};

// A request's end: its deadline, and a cut that may come from another thread
// and wakes the transfer's wait.
class RequestEnd
{
public:
    explicit RequestEnd(Clock::time_point deadline) : m_deadline(deadline) {}

    Clock::time_point deadline() const { return m_deadline; }
    bool cut() const { return m_cut; }

    void cutShort()
    {
        std::lock_guard lock(m_lock);
        m_cut = true;
        if (m_multi)
            curl_multi_wakeup(m_multi);
    }
    // The multi handle whose wait a cut must wake; null when none waits.
    void watch(CURLM *multi)
    {
        std::lock_guard lock(m_lock);
        m_multi = multi;
    }

private:
    const Clock::time_point m_deadline;
    std::atomic<bool> m_cut{false};
    std::mutex m_lock;
    CURLM *m_multi = nullptr;
};

// Watches the multi handle for the time of one transfer.
class WatchedTransfer
{
public:
    WatchedTransfer(RequestEnd &end, CURLM *multi) : m_end(end) { m_end.watch(multi); }
    ~WatchedTransfer() { m_end.watch(nullptr); }
    WatchedTransfer(const WatchedTransfer &) = delete;
    WatchedTransfer &operator=(const WatchedTransfer &) = delete;

private:
    RequestEnd &m_end;
};

class CurlLibrary
{
public:
    // The one library object, set up on first use from any thread; null when
    // curl cannot start. It is never torn down: a probe on another thread may
    // still be running while the process exits.
    static CurlLibrary *instance()
    {
        static CurlLibrary *const library = new CurlLibrary;
        return library->m_share != nullptr ? library : nullptr;
    }

    std::unique_ptr<TransferContext> borrow(bool reuse)
    {
        if (reuse) {
            std::lock_guard lock(m_poolLock);
            if (!m_idle.empty()) {
                auto context = std::move(m_idle.back());
                m_idle.pop_back();
                return context;
            }
        }
        return create(reuse);
    }

    void giveBack(std::unique_ptr<TransferContext> context)
    {
        if (!context->pooled)
            return;
        std::lock_guard lock(m_poolLock);
        if (m_idle.size() < kIdleContextsKept)
            m_idle.push_back(std::move(context));
    }

private:
    CurlLibrary()
    {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return;
        CURLSH *share = curl_share_init();
        if (share == nullptr)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlLibrary::lockData);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlLibrary::unlockData);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        m_share = share;
    }

    static void lockData(CURL *, curl_lock_data data, curl_lock_access, void *library)
    {
        static_cast<CurlLibrary *>(library)->m_dataLocks.at(static_cast<std::size_t>(data)).lock();
    }
    static void unlockData(CURL *, curl_lock_data data, void *library)
    {
        static_cast<CurlLibrary *>(library)
            ->m_dataLocks.at(static_cast<std::size_t>(data))
            .unlock();
    }

    std::unique_ptr<TransferContext> create(bool reuse)
    {
        auto context = std::make_unique<TransferContext>();
        context->multi.reset(curl_multi_init());
        context->easy.reset(curl_easy_init());
        if (!context->multi || !context->easy)
            return nullptr;
        configure(context->easy.get(), reuse);
        context->pooled = reuse;
        return context;
    }

    void configure(CURL *easy, bool reuse);

    CURLSH *m_share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_dataLocks;
    std::mutex m_poolLock;
    std::vector<std::unique_ptr<TransferContext>> m_idle;
};

// A borrowed context, given back to the pool on every way out.
class BorrowedContext
{
public:
    BorrowedContext(CurlLibrary &library, bool reuse)
        : m_library(library), m_context(library.borrow(reuse))
    {
    }
    ~BorrowedContext()
    {
        if (m_context)
            m_library.giveBack(std::move(m_context));
    }
    BorrowedContext(const BorrowedContext &) = delete;
    BorrowedContext &operator=(const BorrowedContext &) = delete;

    explicit operator bool() const { return m_context != nullptr; }
    TransferContext &operator*() const { return *m_context; }

private:
    CurlLibrary &m_library;
    std::unique_ptr<TransferContext> m_context;
};

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "HTTP/1.1 200 OK" or "HTTP/2 200": a new response begins, interim or final.
void startResponse(Exchange &exchange, std::string_view statusLine)
{
    exchange.status = 0;
    exchange.contentLength.reset();
    exchange.location.reset();
    const auto space = statusLine.find(' ');
    if (space == std::string_view::npos)
        return;
    for (const char c : trimmed(statusLine.substr(space + 1)).substr(0, 3)) {
        if (c < '0' || c > '9')
            return;
        exchange.status = exchange.status * 10 + (c - '0');
    }
}

void recordField(Exchange &exchange, std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const auto name = trimmed(line.substr(0, colon));
    const auto value = trimmed(line.substr(colon + 1));
    if (EqualIgnoringAsciiCase(name, "Content-Length") && !exchange.contentLength)
        exchange.contentLength = Text(value);
    else if (EqualIgnoringAsciiCase(name, "Location") && !exchange.location)
        exchange.location = Text(value);
}

// Responses that by their status carry no body end by themselves and leave
// the connection reusable; every other one is cut before its body.
bool endsWithoutBody(int status)
{
    return status == 204 || status == 304;
}

std::size_t onHeaderData(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &exchange = *static_cast<Exchange *>(user);
    const std::size_t bytes = size * count;
    exchange.lastHeard = Clock::now();
    if (!exchange.isHttp)
        return bytes; // an FTP server's replies
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        startResponse(exchange, line);
        return bytes;
    }
    if (!trimmed(line).empty()) {
        recordField(exchange, line);
        return bytes;
    }
    if (exchange.status < 200)
        return bytes; // an interim response; the real one follows
    exchange.headersIn = true;
    return endsWithoutBody(exchange.status) ? bytes : 0; // 0 stops the transfer
}

std::size_t onBodyData(char *, std::size_t, std::size_t, void *user)
{
    static_cast<Exchange *>(user)->dataArrived = true;
    return 0; // the body is never read
}

int onConnected(void *user, char *, char *, int, int)
{
    auto &exchange = *static_cast<Exchange *>(user);
    exchange.connected = true;
    exchange.lastHeard = Clock::now();
    return CURL_PREREQFUNC_OK;
}

void CurlLibrary::configure(CURL *easy, bool reuse)
{
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // The value is read as text whatever it says; curl would refuse a
    // response whose Content-Length is not a plain number.
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeaderData);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBodyData);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &onConnected);
    // A request that is cut short or runs out of time must not wait for a
    // name lookup that hangs: taking the transfer off its multi handle would
    // join the resolver thread. With this the thread is left to finish the
    // lookup alone and free what it holds (a thread and its stack for as long
    // as the system's resolver takes to give up).
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    if (reuse) {
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    } else {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
}

CURLcode finishedResult(CURLM *multi)
{
    CURLcode result = CURLE_OK;
    int left = 0;
    while (const CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    return result;
}

// Runs the transfer until curl ends it, the server stays silent longer than
// the receive limit once the request is under way, the request's deadline
// passes or it is cut short.
CURLcode driveTransfer(CURLM *multi, const Exchange &exchange, milliseconds receiveLimit,
                       const RequestEnd &end)
{
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return CURLE_FAILED_INIT;
        if (running == 0)
            return finishedResult(multi);
        if (end.cut())
            return CURLE_ABORTED_BY_CALLBACK;
        const auto now = Clock::now();
        if (now >= end.deadline())
            return CURLE_OPERATION_TIMEDOUT;
        milliseconds wait =
            std::min(kLongestWait, std::chrono::ceil<milliseconds>(end.deadline() - now));
        if (exchange.connected) {
            const auto silence = std::chrono::duration_cast<milliseconds>(now - exchange.lastHeard);
            if (silence >= receiveLimit)
                return CURLE_OPERATION_TIMEDOUT;
            wait = std::min(wait, receiveLimit - silence);
        }
        curl_multi_poll(multi, nullptr, 0,
                        static_cast<int>(std::max<milliseconds::rep>(wait.count(), 1)), nullptr);
    }
}

// One request of `url`; true when it reached a response to report or follow.
bool exchangeWith(TransferContext &context, const std::string &url, const InternetSession &session,
                  RequestEnd &end, Exchange &exchange)
{
    CURL *easy = context.easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    const auto left = std::chrono::ceil<milliseconds>(end.deadline() - Clock::now());
    const milliseconds connectLimit = std::min(session.connectTimeout, left);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<milliseconds::rep>(connectLimit.count(), 1)));
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &exchange);
    if (curl_multi_add_handle(context.multi.get(), easy) != CURLM_OK)
        return false;
    const WatchedTransfer watched(end, context.multi.get());
    const CURLcode result =
        driveTransfer(context.multi.get(), exchange, session.receiveTimeout, end);
    // Leaving mid-transfer closes an HTTP/1 connection and resets an HTTP/2 stream.
    curl_multi_remove_handle(context.multi.get(), easy);
    return exchange.isHttp ? exchange.headersIn : (exchange.dataArrived || result == CURLE_OK);
}

bool isFollowedRedirect(const Exchange &exchange)
{
    switch (exchange.status) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        return exchange.location.has_value();
    default:
        return false;
    }
}

// A URL and its scheme, lower-cased; only absolute URLs parse.
struct Target
{
    UrlPointer parsed;
    std::string url;
    std::string scheme;
};

bool readTarget(Target &target)
{
    char *url = nullptr;
    char *scheme = nullptr;
    if (curl_url_get(target.parsed.get(), CURLUPART_URL, &url, 0) != CURLUE_OK)
        return false;
    const CurlText urlText(url);
    if (curl_url_get(target.parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    const CurlText schemeText(scheme);
    target.url = url;
    target.scheme = scheme;
    return target.scheme == "http" || target.scheme == "https" || target.scheme == "ftp";
}

bool parseTarget(const Text &url, Target &target)
{
    target.parsed.reset(curl_url());
    return target.parsed &&
           curl_url_set(target.parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
           readTarget(target);
}

// A Location, relative or absolute, taken against the URL that answered it.
// A redirect leads to http or https only: a server must not send the probe,
// with an anonymous login, to whatever FTP host it names.
bool followLocation(const Text &location, Target &target)
{
    return curl_url_set(target.parsed.get(), CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
           readTarget(target) && target.scheme != "ftp";
}

// The request and the redirects it leads to, up to the final response.
InternetUrlHandle openFollowingRedirects(CurlLibrary &library, const InternetSession &session,
                                         Target &target, RequestEnd &end)
{
    BorrowedContext context(library, session.reuseConnections);
    if (!context)
        return {};
    for (int redirects = 0;; ++redirects) {
        Exchange exchange;
        exchange.isHttp = target.scheme != "ftp";
        if (!exchangeWith(*context, target.url, session, end, exchange))
            return {};
        if (!exchange.isHttp || !isFollowedRedirect(exchange))
            return InternetUrlHandle(new InternetResource{std::move(exchange.contentLength)});
        if (redirects == kInternetMaxRedirects || !followLocation(*exchange.location, target))
            return {};
    }
}

} // namespace

InternetHandle InternetOpen()
{
    if (CurlLibrary::instance() == nullptr)
        return {};
    return InternetHandle(new InternetSession{s_reuseConnections.load(),
                                              milliseconds(s_connectTimeoutMs.load()),
                                              milliseconds(s_receiveTimeoutMs.load())});
}

InternetUrlHandle InternetOpenUrl(const InternetHandle &internet, const Text &url)
{
    CurlLibrary *library = CurlLibrary::instance();
    Target target;
    if (!internet || library == nullptr || url.empty() || !parseTarget(url, target))
        return {};
    RequestEnd end(Clock::now() + internet->connectTimeout + internet->receiveTimeout);
    InternetUrlHandle resource;
    WaitKeepingWindowLive(
        [&] { resource = openFollowingRedirects(*library, *internet, target, end); },
        [&] { end.cutShort(); });
    return resource;
}

bool HttpQueryContentLength(const InternetUrlHandle &resource, char *buffer, std::uint32_t &length)
{
    if (!resource || !resource->contentLength)
        return false;
    const Text &value = *resource->contentLength;
    const auto needed = static_cast<std::uint32_t>(value.size() + 1);
    if (buffer == nullptr || length < needed) {
        length = needed;
        return false;
    }
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    length = static_cast<std::uint32_t>(value.size());
    return true;
}

void InternetCloseHandle(InternetUrlHandle &resource)
{
    resource.reset();
}

void InternetCloseHandle(InternetHandle &internet)
{
    internet.reset();
}

void SetInternetTimeoutsForTest(milliseconds connect, milliseconds receive)
{
    s_connectTimeoutMs = connect.count();
    s_receiveTimeoutMs = receive.count();
}

void SetInternetConnectionReuseForTest(bool enabled)
{
    s_reuseConnections = enabled;
}
