// Loads local pages in the real engine, alternately with the capture handler
// (a size probe and a row per resource) and with no handler, and prints the
// load times, their ratio and the longest time the window went without
// turning its event loop during a load:
//   - 200 small resources answered at once: the cost of the capture itself;
//   - 20 resources whose every request, the browser's and the probe's, takes
//     300 ms: the window must stay live while the probes wait.
// Then it opens a small page 30 times and prints the engine's helper
// processes and their memory along the way, which must stay flat.
//
// Needs a display: xvfb-run -a build/bench/bench_capture

#include "browser.h"
#include "capture.h"
#include "event_loop_wait.h"
#include "files.h"
#include "http_test_server.h"
#include "main_window.h"
#include "process.h"
#include "process_tree.h"
#include "stall_meter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

struct PageKind
{
    const char *name;
    int resources;
    std::chrono::milliseconds answerDelay;
};

constexpr PageKind kFastPage{"fast", 200, std::chrono::milliseconds(0)};
constexpr PageKind kSlowPage{"slow", 20, std::chrono::milliseconds(300)};

std::string pageHtml(const PageKind &page)
{
    std::string html = "<!doctype html><html><head><link rel=icon href=data:,></head><body>";
    for (int i = 0; i < page.resources; ++i)
        html += "<img src=/" + std::string(page.name) + "/" + std::to_string(i) + ".png>";
    return html + "</body></html>";
}

// Requests of the page's resources made by the browser (the size probe
// sends no User-Agent).
std::atomic<int> browserRequests{0};

void serveResources(HttpTestServer &server, const PageKind &page)
{
    const auto delay = page.answerDelay;
    for (int i = 0; i < page.resources; ++i) {
        server.addHandler("/" + std::string(page.name) + "/" + std::to_string(i) + ".png",
                          [delay](const HttpTestServer::Request &request) {
                              std::this_thread::sleep_for(delay);
                              if (request.header("User-Agent").find("Mozilla") != std::string::npos)
                                  ++browserRequests;
                              HttpTestServer::Response response;
                              response.body = std::string(512, 'x');
                              return response;
                          });
    }
    server.addText("/" + std::string(page.name) + ".html", pageHtml(page), "text/html");
}

int rows(MainWindow &window)
{
    return ListGetRowCount(window.超级列表框_筛选结果) +
           ListGetRowCount(window.超级列表框_其他结果);
}

struct LoadFigures
{
    double ms = 0;
    qint64 longestStallMs = 0;
};

// From Open until the browser asked for every resource (and, with capture,
// until every resource has its row).
LoadFigures timeLoad(MainWindow &window, const PageKind &page, bool capture)
{
    browserRequests = 0;
    StallMeter stalls;
    stalls.start();
    const auto start = std::chrono::steady_clock::now();
    window.按钮_打开.raise(EventKind::Clicked);
    const bool done = WaitInEventLoop(
        [&] {
            return browserRequests >= page.resources && (!capture || rows(window) > page.resources);
        },
        120000);
    const auto end = std::chrono::steady_clock::now();
    stalls.stop();
    if (!done)
        std::fprintf(stderr, "the page did not finish loading\n");
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            stalls.longestStallMs()};
}

void measure(MainWindow &window, HttpTestServer &server, const PageKind &page, bool &capture)
{
    EditSetText(window.编辑框_url, server.url("/" + std::string(page.name) + ".html"));
    timeLoad(window, page, true); // warms the engine up
    LoadFigures with;
    LoadFigures without;
    for (int round = 0; round < kRounds; ++round) {
        capture = true;
        const LoadFigures a = timeLoad(window, page, true);
        capture = false;
        const LoadFigures b = timeLoad(window, page, false);
        with.ms += a.ms / kRounds;
        without.ms += b.ms / kRounds;
        with.longestStallMs = std::max(with.longestStallMs, a.longestStallMs);
        without.longestStallMs = std::max(without.longestStallMs, b.longestStallMs);
    }
    std::printf("page of %d resources answered after %lld ms, mean of %d loads\n", page.resources,
                static_cast<long long>(page.answerDelay.count()), kRounds);
    std::printf("  with capture:    %8.1f ms   longest stall %4lld ms\n", with.ms,
                static_cast<long long>(with.longestStallMs));
    std::printf("  without handler: %8.1f ms   longest stall %4lld ms\n", without.ms,
                static_cast<long long>(without.longestStallMs));
    std::printf("  ratio:           %8.2f\n", with.ms / without.ms);
    std::printf("  per resource:    %8.3f ms more with capture\n",
                (with.ms - without.ms) / page.resources);
}

struct HelperFigures
{
    int count = 0;
    double residentMiB = 0;
};

HelperFigures helperProcesses()
{
    HelperFigures figures;
    for (const auto &[pid, process] : DescendantProcesses()) {
        if (process.name != "Vadida.exe")
            continue;
        ++figures.count;
        figures.residentMiB += static_cast<double>(process.residentBytes) / (1024.0 * 1024.0);
    }
    return figures;
}

void measureReopens(MainWindow &window, HttpTestServer &server, bool &capture)
{
    constexpr int kOpens = 30;
    const PageKind page{"small", 5, std::chrono::milliseconds(0)};
    serveResources(server, page);
    EditSetText(window.编辑框_url, server.url("/small.html"));
    capture = true;
    std::printf("opens of a page of %d resources: helper processes, their memory\n",
                page.resources);
    for (int open = 1; open <= kOpens; ++open) {
        timeLoad(window, page, true);
        // Let a page that was let go finish going.
        WaitInEventLoop([] { return false; }, 300);
        if (open == 1 || open % 5 == 0) {
            const HelperFigures helpers = helperProcesses();
            std::printf("  after %2d: %2d processes %8.1f MiB\n", open, helpers.count,
                        helpers.residentMiB);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    HttpTestServer server;
    if (!server.start())
        return 1;
    server.addText("/start.html", "<!doctype html><link rel=icon href=data:,>", "text/html");
    serveResources(server, kFastPage);
    serveResources(server, kSlowPage);

    QTemporaryDir temp;
    const fs::path dir = temp.path().toStdString();
    fs::create_directories(dir / "config");
    fs::copy(fs::path(NORVASK_BUILD_DIR) / "config" / "cef", dir / "config" / "cef",
             fs::copy_options::recursive);
    std::ofstream(dir / "config" / "SkinH_EL.dll");
    SetRunDirectoryForTest(dir.string());
    SetTerminateProcessHookForTest([](const Text &) { return false; });
    StartPageAddress = server.url("/start.html");

    auto window = BuildMainWindow();
    window->window.show();
    if (!WaitInEventLoop([] { return BrowserWindowHandle != 0; }, 60000)) {
        std::fprintf(stderr, "the browser was not created\n");
        return 1;
    }

    // The capture handler as the window binds it, switched on and off
    // between loads so that both kinds of load alternate.
    bool capture = true;
    window->水星领航员1.bind(EventKind::ResourceLoadStart, [&](const EventArgs &args) {
        if (capture)
            OnResourceRequest(*window, *args.browser, *args.frame, *args.request, *args.copyData);
        return NoResult;
    });
    measure(*window, server, kFastPage, capture);
    measure(*window, server, kSlowPage, capture);
    measureReopens(*window, server, capture);
    window->window.close();
    window.reset();
    return 0;
}
