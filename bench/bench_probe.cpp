// Per-probe latency of the content-length probe against one local server:
// 200 different URLs probed in a row, once with connection reuse and once
// with a fresh connection for every probe. Two kinds of resource: ordinary
// ones, whose unread body ends an HTTP/1.1 connection whatever we do, and
// bodiless answers (304), after which the connection can carry the next probe.

#include "http_test_server.h"
#include "internet.h"
#include "probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kUrls = 200;
constexpr int kRounds = 10;

using Clock = std::chrono::steady_clock;

struct Samples
{
    std::vector<double> microseconds;
    int connections = 0;
    bool allRight = true;
};

// Every URL once, in order; each probe timed on its own.
void probeAll(HttpTestServer &server, const std::string &prefix, std::int64_t firstLength,
              bool reuse, Samples &samples)
{
    SetInternetConnectionReuseForTest(reuse);
    const int connectionsBefore = server.connectionCount();
    for (int i = 0; i < kUrls; ++i) {
        const std::string url = server.url(prefix + std::to_string(i));
        const auto start = Clock::now();
        const std::int64_t length = QueryContentLength(url);
        samples.microseconds.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        samples.allRight = samples.allRight && length == firstLength + i;
    }
    samples.connections += server.connectionCount() - connectionsBefore;
    SetInternetConnectionReuseForTest(true);
}

void print(const char *kind, const char *mode, Samples &samples)
{
    auto &micros = samples.microseconds;
    std::sort(micros.begin(), micros.end());
    double mean = 0;
    for (const double m : micros)
        mean += m / static_cast<double>(micros.size());
    std::printf("%-20s %-17s mean %7.1f us  median %7.1f us  p90 %7.1f us  new connections %4d "
                "of %4zu probes%s\n",
                kind, mode, mean, micros[micros.size() / 2], micros[micros.size() * 9 / 10],
                samples.connections, micros.size(), samples.allRight ? "" : "  (WRONG RESULTS)");
}

} // namespace

int main()
{
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    HttpTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    for (int i = 0; i < kUrls; ++i) {
        HttpTestServer::Response withBody;
        withBody.body.assign(static_cast<std::size_t>(10'000 + i), 'b');
        server.addRoute("/body/" + std::to_string(i), withBody);
        HttpTestServer::Response notModified;
        notModified.status = 304;
        notModified.headers = {{"Content-Length", std::to_string(20'000 + i)}};
        server.addRoute("/empty/" + std::to_string(i), notModified);
    }
    QueryContentLength(server.url("/body/0")); // starts the library

    std::printf("%d URLs probed in a row, %d rounds alternating the two modes, one local "
                "HTTP/1.1 server\n",
                kUrls, kRounds);
    bool allRight = true;
    for (const auto &[kind, prefix, first] :
         {std::tuple{"200 with a body", "/body/", 10'000},
          std::tuple{"304 without a body", "/empty/", 20'000}}) {
        Samples reused;
        Samples fresh;
        for (int round = 0; round < kRounds; ++round) {
            probeAll(server, prefix, first, true, reused);
            probeAll(server, prefix, first, false, fresh);
        }
        print(kind, "connection reuse", reused);
        print(kind, "fresh connection", fresh);
        allRight = allRight && reused.allRight && fresh.allRight;
    }
    return allRight ? 0 : 1;
}
