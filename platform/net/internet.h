#pragma once

// net/: the network over libcurl, the only group that uses curl. It uses
// text/, and loop/ for live_wait.h, to keep the window live while a request
// waits on the GUI thread.

// One operation for each step of the content-length probe: an open handle, a
// URL handle that has made its GET and holds the final response's headers, a
// two-step sized query of the Content-Length header (its size, then its
// value), and closing. The probe calls exactly these, so it reads as its
// steps, and libcurl stays hidden behind them: nothing here shows curl, so
// app/ can use it.
//
// What a URL handle does: a GET of the URL with no header of ours, never from a
// cache, through the proxy the environment configures (http_proxy, https_proxy,
// no_proxy ...), following redirects to http and https, with certificates
// verified. Only http, https and ftp URLs open. The transfer stops as soon as
// the response headers are in; the body is never read. Routines may be called
// from any thread; on the GUI thread the open keeps the event loop turning
// while it waits, and an urgent event of the user cuts it short (live_wait.h).

#include "text.h"

#include <chrono>
#include <cstdint>
#include <memory>

struct InternetSession;
struct InternetResource;

struct InternetSessionCloser
{
    void operator()(InternetSession *session) const;
};
struct InternetResourceCloser
{
    void operator()(InternetResource *resource) const;
};

// Empty handles stand for the 0 of a failed open; closing one does nothing.
using InternetHandle = std::unique_ptr<InternetSession, InternetSessionCloser>;
using InternetUrlHandle = std::unique_ptr<InternetResource, InternetResourceCloser>;

// The limits of every request, as the Windows Internet library sets them by
// default: establishing the connection (name lookup, TCP, TLS, proxy) and then
// the longest silence while waiting for the response headers. Together they
// are also the longest an open may take in all, redirects and interim
// responses included, however the server trickles.
inline constexpr std::chrono::milliseconds kInternetConnectTimeout{60'000};
inline constexpr std::chrono::milliseconds kInternetReceiveTimeout{30'000};
// Redirects followed before an open gives up, as browsers do.
inline constexpr int kInternetMaxRedirects = 20;

// An open handle; empty when the library cannot start.
InternetHandle InternetOpen();

// Makes the GET of `url` and waits for the final response's headers. Empty
// when the URL is empty, its scheme is not http, https or ftp, or the request
// fails, runs into a limit or is cut short.
InternetUrlHandle InternetOpenUrl(const InternetHandle &internet, const Text &url);

// The Content-Length header of an HTTP response. `length` is the room in
// `buffer` in bytes. When the header is missing the call fails and leaves
// `length` alone; when the room is too small it fails and sets `length` to the
// size the value needs with its terminating zero byte; otherwise it writes the
// value and a zero byte and sets `length` to the value's length.
bool HttpQueryContentLength(const InternetUrlHandle &resource, char *buffer, std::uint32_t &length);

void InternetCloseHandle(InternetUrlHandle &resource);
void InternetCloseHandle(InternetHandle &internet);

// Seams for tests and benchmarks; each takes effect for handles opened after it.
// Small limits let a test outwait a silent server.
void SetInternetTimeoutsForTest(std::chrono::milliseconds connect,
                                std::chrono::milliseconds receive);
// With reuse off every request opens a fresh connection and keeps nothing for
// the next one.
void SetInternetConnectionReuseForTest(bool enabled);
