// Opens pages whose 200 pictures sit on names that no name server answers,
// one Open every 2 s, 90 times, and prints the threads of this process (and
// of the engine's worker pool among them), its resident memory and that of
// the engine's helper processes along the way and for 240 s after the last
// Open. Then it closes the window as Esc does and prints how long the
// engine's shut-down took.
//
// The lookups must never leave the machine: it runs only where
// /etc/resolv.conf names loopback servers alone, and answers none of them
// itself on 127.0.0.1:53. bench/run_with_silent_name_server.sh sets that up
// in namespaces of its own (root):
//   bench/run_with_silent_name_server.sh build/bench/bench_opens [opens] [seconds after]

#include "browser_area.h"
#include "built_engine.h"
#include "event_loop_wait.h"
#include "files.h"
#include "http_test_server.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "process.h"
#include "process_tree.h"
#include "silent_name_server.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 200;

using Clock = std::chrono::steady_clock;

// The page of Open `open`: every picture on a name of its own.
std::string pageHtml(int open)
{
    std::string html = "<!doctype html><html><head><link rel=icon href=data:,></head><body>";
    for (int i = 0; i < kPictures; ++i)
        html += "<img src=http://p" + std::to_string(i) + ".o" + std::to_string(open) +
                ".never.test/" + std::to_string(i) + ".png>";
    return html + "</body></html>";
}

struct ProcessFigures
{
    int threads = 0;
    int poolThreads = 0; // the engine's worker pool
    double residentMiB = 0;
    int helpers = 0;
    double helpersMiB = 0;
};

double residentMiBOfThisProcess()
{
    const std::string status = ReadFileBytes("/proc/self/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::strtod(status.c_str() + at + 6, nullptr) / 1024.0;
}

ProcessFigures measure()
{
    ProcessFigures figures;
    for (const auto &task : fs::directory_iterator("/proc/self/task")) {
        ++figures.threads;
        if (ReadFileBytes(task.path() / "comm").rfind("ThreadPool", 0) == 0)
            ++figures.poolThreads;
    }
    figures.residentMiB = residentMiBOfThisProcess();
    const HelperProcesses helpers = EngineHelperProcesses();
    figures.helpers = helpers.count;
    figures.helpersMiB = helpers.residentMiB;
    return figures;
}

void printRow(const char *when, const ProcessFigures &f)
{
    std::printf("  %-24s threads %4d (worker pool %4d)  resident %7.1f MiB  helpers %d, %7.1f "
                "MiB\n",
                when, f.threads, f.poolThreads, f.residentMiB, f.helpers, f.helpersMiB);
    std::fflush(stdout);
}

void pause(std::chrono::milliseconds span)
{
    WaitInEventLoop([] { return false; }, static_cast<int>(span.count()));
}

} // namespace

int main(int argc, char **argv)
{
    const int opens = argc > 1 ? std::atoi(argv[1]) : 90;
    const int secondsAfter = argc > 2 ? std::atoi(argv[2]) : 240;
    if (!NameServersAreLoopbackOnly()) {
        std::fprintf(stderr, "/etc/resolv.conf names a server off this machine; run me through "
                             "bench/run_with_silent_name_server.sh\n");
        return 2;
    }
    const SilentNameServer nameServer;
    if (!nameServer.listening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:53\n");
        return 2;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HttpTestServer server;
    if (!server.start())
        return 1;
    server.addText("/start.html", "<!doctype html><link rel=icon href=data:,>", "text/html");
    for (int open = 1; open <= opens; ++open)
        server.addText("/page" + std::to_string(open) + ".html", pageHtml(open), "text/html");

    QTemporaryDir temp;
    const fs::path dir = temp.path().toStdString();
    LayOutBuiltProgramFolder(dir);
    StartPageAddress = server.url("/start.html");

    auto window = BuildMainWindow();
    window->window.show();
    QPointer<QWidget> shown;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            shown = top;
    if (!WaitInEventLoop([] { return BrowserWindowHandle != 0; }, 60000)) {
        std::fprintf(stderr, "the browser was not created\n");
        return 1;
    }
    pause(std::chrono::seconds(2));
    std::printf("%d Opens, one every 2 s, of pages of %d pictures on names never answered\n", opens,
                kPictures);
    printRow("before the first Open", measure());
    // Everything comes from the event loop, as the user's clicks and keys
    // do, also while a size request waits: an Open or Esc cuts that request
    // short and runs once its row is written.
    int tick = 0;
    bool escPressed = false;
    Clock::time_point escAt;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        ++tick;
        const int opened = tick - 1;
        if (opened > 0 && opened <= opens && (opened == 1 || opened % 10 == 0 || opened == opens))
            printRow(("after Open " + std::to_string(opened)).c_str(), measure());
        if (tick <= opens) {
            EditSetText(window->编辑框_url, server.url("/page" + std::to_string(tick) + ".html"));
            window->按钮_打开.raise(EventKind::Clicked);
            return;
        }
        const int secondsAfter2 = (tick - 1 - opens) * 2;
        if (secondsAfter2 > 0 && secondsAfter2 % 60 == 0 && secondsAfter2 <= secondsAfter)
            printRow((std::to_string(secondsAfter2) + " s after the last").c_str(), measure());
        if (secondsAfter2 >= secondsAfter) {
            ticks.stop();
            escPressed = true;
            escAt = Clock::now();
            QTest::keyClick(shown, Qt::Key_Escape);
        }
    });
    ticks.start(2000);
    WaitInEventLoop([&] { return escPressed && (!shown || !shown->isVisible()); },
                    (opens + secondsAfter + 60) * 4000);
    const double windowGoneMs =
        std::chrono::duration<double, std::milli>(Clock::now() - escAt).count();
    window.reset();
    std::printf("Esc: window closed, engine quit and filter %s %.1f ms after it\n",
                fs::exists(dir / "config" / "config.txt") ? "saved" : "NOT saved", windowGoneMs);
    std::fflush(stdout);
    return 0;
}
