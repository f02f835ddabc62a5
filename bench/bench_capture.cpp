// Loads a local page of 200 small resources in the real engine, once with
// the capture handler (a size probe and a row per resource) and once with no
// handler, and prints both times, their ratio and the cost per resource.
//
// Needs a display: xvfb-run -a build/bench/bench_capture

#include "browser.h"
#include "capture.h"
#include "event_loop_wait.h"
#include "files.h"
#include "http_test_server.h"
#include "main_window.h"
#include "process.h"

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kResources = 200;
constexpr int kRounds = 5;

std::string pageHtml()
{
    std::string html = "<!doctype html><html><head><link rel=icon href=data:,></head><body>";
    for (int i = 0; i < kResources; ++i)
        html += "<img src=/r/" + std::to_string(i) + ".png>";
    return html + "</body></html>";
}

// Requests of the page's resources made by the browser (the size probe
// sends no User-Agent).
std::atomic<int> browserRequests{0};

HttpTestServer::Response smallResource(const HttpTestServer::Request &request)
{
    if (request.header("User-Agent").find("Mozilla") != std::string::npos)
        ++browserRequests;
    HttpTestServer::Response response;
    response.body = std::string(512, 'x');
    return response;
}

int rows(MainWindow &window)
{
    return ListGetRowCount(window.超级列表框_筛选结果) +
           ListGetRowCount(window.超级列表框_其他结果);
}

// Milliseconds from Open until the browser asked for every resource (and,
// with capture, until every resource has its row).
double timeLoad(MainWindow &window, bool capture)
{
    browserRequests = 0;
    const auto start = std::chrono::steady_clock::now();
    window.按钮_打开.raise(EventKind::Clicked);
    const bool done = WaitInEventLoop(
        [&] { return browserRequests >= kResources && (!capture || rows(window) > kResources); },
        120000);
    const auto end = std::chrono::steady_clock::now();
    if (!done)
        std::fprintf(stderr, "the page did not finish loading\n");
    return std::chrono::duration<double, std::milli>(end - start).count();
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
    server.addText("/page.html", pageHtml(), "text/html");
    for (int i = 0; i < kResources; ++i)
        server.addHandler("/r/" + std::to_string(i) + ".png", smallResource);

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
    EditSetText(window->编辑框_url, server.url("/page.html"));

    // The capture handler as the window binds it, switched on and off
    // between loads so that both kinds of load alternate.
    bool capture = true;
    window->水星领航员1.bind(EventKind::ResourceLoadStart, [&](const EventArgs &args) {
        if (capture)
            OnResourceRequest(*window, *args.browser, *args.frame, *args.request, *args.copyData);
        return NoResult;
    });
    timeLoad(*window, true); // warms the engine up
    double withCapture = 0;
    double without = 0;
    for (int round = 0; round < kRounds; ++round) {
        capture = true;
        withCapture += timeLoad(*window, true);
        capture = false;
        without += timeLoad(*window, false);
    }
    withCapture /= kRounds;
    without /= kRounds;

    std::printf("page of %d resources, mean of %d loads\n", kResources, kRounds);
    std::printf("with capture:    %8.1f ms\n", withCapture);
    std::printf("without handler: %8.1f ms\n", without);
    std::printf("ratio:           %8.2f\n", withCapture / without);
    std::printf("per resource:    %8.3f ms more with capture\n",
                (withCapture - without) / kResources);
    window->window.close();
    window.reset();
    return 0;
}
