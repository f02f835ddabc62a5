// Loads local pages in the real engine, alternately with the capture handler
// (a size probe and a row per resource) and with no handler, and prints the
// load times, their ratio and the longest time the window went without
// turning its event loop during a load:
//   - 200 small resources answered at once: the cost of the capture itself;
//   - 20 resources whose every request, the browser's and the probe's, takes
//     300 ms: the window must stay live while the probes wait, and a user's
//     command must act at once. Header clicks on a list, posted to the event
//     queue as the window system posts a user's, come every 97 ms during the
//     loads with capture; it prints the longest and the median time from a
//     click to its effect (the list's titles change).
// Then it opens a small page 30 times and prints the engine's helper
// processes and their memory along the way, which must stay flat.
//
// Needs a display: xvfb-run -a build/bench/bench_capture

#include "browser_area.h"
#include "built_engine.h"
#include "capture.h"
#include "event_loop_wait.h"
#include "files.h"
#include "http_test_server.h"
#include "main_window.h"
#include "process.h"
#include "process_tree.h"
#include "stall_meter.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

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

using Clock = std::chrono::steady_clock;

// Clicks on the title of a list's first column, posted from a thread of its
// own at a steady pace, and the time from each click to its effect.
class HeaderClicker
{
public:
    explicit HeaderClicker(QHeaderView *header) : m_header(header)
    {
        QObject::connect(header->model(), &QAbstractItemModel::headerDataChanged, header,
                         [this](Qt::Orientation, int first, int) {
                             if (first == 0)
                                 noteEffect();
                         });
    }
    ~HeaderClicker() { stop(); }

    void start(std::chrono::milliseconds period)
    {
        m_running = true;
        m_thread = std::thread([this, period] {
            while (m_running) {
                std::this_thread::sleep_for(period);
                click();
            }
        });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Milliseconds from click to effect, of the clicks whose effect came.
    std::vector<double> latencies() const
    {
        const std::lock_guard lock(m_mutex);
        return m_latencies;
    }

private:
    void click()
    {
        QWidget *target = m_header->viewport();
        const QPointF at(m_header->sectionViewportPosition(0) + 20.0, m_header->height() / 2.0);
        const QPointF global = target->mapToGlobal(at);
        {
            const std::lock_guard lock(m_mutex);
            m_pending.push_back(Clock::now());
        }
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                            Qt::LeftButton, Qt::LeftButton,
                                                            Qt::NoModifier));
        QCoreApplication::postEvent(target,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    void noteEffect()
    {
        const std::lock_guard lock(m_mutex);
        if (m_pending.empty())
            return;
        m_latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - m_pending.front()).count());
        m_pending.pop_front();
    }

    QHeaderView *m_header;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_mutex;
    std::deque<Clock::time_point> m_pending;
    std::vector<double> m_latencies;
};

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

void printCommandFigures(std::vector<double> latencies)
{
    if (latencies.empty()) {
        std::printf("  header clicks:   no click took effect\n");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("  header clicks:   %zu, click to effect: longest %6.1f ms, median %6.1f ms\n",
                latencies.size(), latencies.back(), latencies[latencies.size() / 2]);
}

void measure(MainWindow &window, HttpTestServer &server, const PageKind &page, bool &capture,
             HeaderClicker *clicker)
{
    EditSetText(window.编辑框_url, server.url("/" + std::string(page.name) + ".html"));
    capture = true;
    timeLoad(window, page, true); // warms the engine up
    LoadFigures with;
    LoadFigures without;
    for (int round = 0; round < kRounds; ++round) {
        capture = true;
        if (clicker)
            clicker->start(std::chrono::milliseconds(97));
        const LoadFigures a = timeLoad(window, page, true);
        if (clicker)
            clicker->stop();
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
    if (clicker)
        printCommandFigures(clicker->latencies());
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
            const HelperProcesses helpers = EngineHelperProcesses();
            std::printf("  after %2d: %2d processes %8.1f MiB\n", open, helpers.count,
                        helpers.residentMiB);
        }
    }
}

QTreeView *filteredListView()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *view = top->findChild<QTreeView *>(QStringLiteral(u"超级列表框_筛选结果")))
            return view;
    }
    return nullptr;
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
    LayOutBuiltProgramFolder(dir);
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
    measure(*window, server, kFastPage, capture, nullptr);
    HeaderClicker clicker(filteredListView()->header());
    measure(*window, server, kSlowPage, capture, &clicker);
    measureReopens(*window, server, capture);
    window->window.close();
    window.reset();
    return 0;
}
