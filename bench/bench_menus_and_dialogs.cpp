// The popup menu and the save dialog beside a size request that waits, on the
// real window with the real engine. A user's input is posted to the event
// queue as the window system posts it, from a thread that plays the user.
//
// The page lists f0 to f4 (sizes 100 to 104); its script then fetches
// /trigger, which the server holds until the user's thread lets it go, and
// then asks for the picture f2z (500 bytes), whose size request the server
// holds for 3 s or answers at once. Rows stand in the order of their
// addresses, so f2z lands at row 3, above f3.
//
// It prints, for each case, what the user's action acted on, and the time
// from choosing a popup item to its effect, or from confirming the save dialog
// to the file being written and to the message being shown; the menu or
// dialog is opened before the wait or during it.
//
// Needs a display: xvfb-run -a build/bench/bench_menus_and_dialogs

#include "browser_area.h"
#include "built_engine.h"
#include "event_loop_wait.h"
#include "http_test_server.h"
#include "main_window.h"
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kHeldFor = 3000ms;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A gate that a server handler waits at until the user's thread opens it.
class Latch
{
public:
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 20s, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
};

// Opens the latch kHeldFor after it was made, or when it goes.
class Releaser
{
public:
    explicit Releaser(Latch &latch)
        : m_thread([this, &latch] {
              std::unique_lock lock(m_mutex);
              m_changed.wait_for(lock, kHeldFor, [this] { return m_leaving; });
              latch.open();
          })
    {
    }
    ~Releaser()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_leaving = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Releaser(const Releaser &) = delete;
    Releaser &operator=(const Releaser &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_leaving = false;
    std::thread m_thread;
};

bool fromBrowser(const HttpTestServer::Request &request)
{
    // The size request sends no User-Agent.
    return request.header("User-Agent").find("Mozilla") != std::string::npos;
}

struct Server
{
    HttpTestServer http;
    Latch trigger;   // the page's fetch of /trigger
    Latch sizeOfF2z; // the size request of f2z
    std::atomic<bool> holdF2z{true};

    bool start()
    {
        if (!http.start())
            return false;
        http.addText("/start.html", "<!doctype html><link rel=icon href=data:,>", "text/html");
        std::string html = "<!doctype html><html><head><link rel=icon href=data:,></head><body>";
        for (int i = 0; i < 5; ++i)
            html += "<img src=/f" + std::to_string(i) + ".png>";
        html += "<script>fetch('/trigger').then(function(){var p=new Image();p.src='/f2z.png';"
                "document.body.appendChild(p);});</script></body></html>";
        http.addText("/list.html", html, "text/html");
        for (int i = 0; i < 5; ++i)
            http.addHandler("/f" + std::to_string(i) + ".png", [i](const auto &) {
                HttpTestServer::Response response;
                response.body = std::string(static_cast<std::size_t>(100 + i), 'x');
                return response;
            });
        http.addHandler("/trigger", [this](const HttpTestServer::Request &request) {
            if (fromBrowser(request))
                trigger.pass();
            HttpTestServer::Response response;
            response.body = "go";
            return response;
        });
        http.addHandler("/f2z.png", [this](const HttpTestServer::Request &request) {
            if (!fromBrowser(request) && holdF2z)
                sizeOfF2z.pass();
            HttpTestServer::Response response;
            response.body = std::string(500, 'z');
            return response;
        });
        return true;
    }

    // Whether the size request of f2z has reached the server.
    bool sizeOfF2zAsked() const
    {
        for (const auto &record : http.requests())
            if (record.request.path == "/f2z.png" && !fromBrowser(record.request))
                return true;
        return false;
    }
    bool triggerAsked() const
    {
        for (const auto &record : http.requests())
            if (record.request.path == "/trigger" && fromBrowser(record.request))
                return true;
        return false;
    }
};

// Runs `f` on the GUI thread, from whatever event loop turns there, and
// waits for it.
template <class F> auto onGui(F f)
{
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(
            qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 20s)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

void postClick(QWidget *target, QPoint at, Qt::MouseButton button)
{
    const QPointF local(at);
    const QPointF global = onGui([&] { return QPointF(target->mapToGlobal(at)); });
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonPress, local, global, button, button, {}));
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, button, {}, {}));
}

void postKey(QWidget *target, int key)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, {}));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, {}));
}

// The names of the file's lines (f0 ... f2z), joined by spaces.
std::string names(const std::string &file)
{
    std::string shown;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        const auto slash = line.rfind('/');
        const auto dot = line.rfind('.');
        if (slash == std::string::npos || dot == std::string::npos || dot < slash)
            continue;
        shown += (shown.empty() ? "" : " ") + line.substr(slash + 1, dot - slash - 1);
    }
    return shown;
}

std::string nameOf(const Text &url)
{
    return names(url + "\n");
}

class User
{
public:
    User(MainWindow &window, Server &server, fs::path dir)
        : m_window(window), m_server(server), m_dir(std::move(dir))
    {
    }

    void run()
    {
        menuCase("menu open before the wait; the request starts while open; delete", kDelete,
                 Order::Before, true);
        menuCase("the same, copy", kCopy, Order::Before, true);
        menuCase("menu open before; f2z answered at once lands at row 3 while open; delete",
                 kDelete, Order::Before, false);
        menuCase("menu opened during the wait; delete", kDelete, Order::During, true);
        menuCase("menu opened during the wait; copy", kCopy, Order::During, true);
        exportCase("dialog open before the wait; the request starts while open; confirm, "
                   "then delete row 0",
                   Order::Before, false);
        exportCase("the same, and the user exports again to the same file", Order::Before, true);
        exportCase("dialog opened during the wait; confirm", Order::During, false);
        openWithSpaceCase();
    }

private:
    enum class Order { Before, During };
    // The items' captions; the program's own texts are GBK.
    static constexpr const char16_t *kDelete = u"删除";
    static constexpr const char16_t *kCopy = u"复制";

    QTreeView *view() { return qobject_cast<QTreeView *>(named(u"超级列表框_筛选结果")); }
    QWidget *named(const char16_t *name)
    {
        return onGui([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *found = top->findChild<QWidget *>(QString::fromUtf16(name)))
                    return found;
            return static_cast<QWidget *>(nullptr);
        });
    }

    int rowCount()
    {
        return onGui([&] { return ListGetRowCount(m_window.超级列表框_筛选结果); });
    }
    Text rowText(int row)
    {
        return onGui([&] { return ListGetCellText(m_window.超级列表框_筛选结果, row, 0); });
    }

    // Loads the page afresh with f0 to f4 listed and the trigger held.
    void loadList(bool holdF2z)
    {
        // Whatever an earlier case left open goes.
        onGui([] {
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        while (QWidget *modal = onGui([] { return QApplication::activeModalWidget(); })) {
            std::fprintf(stderr, "closing a dialog left open\n");
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            std::this_thread::sleep_for(100ms);
        }
        m_server.trigger.close();
        m_server.sizeOfF2z.close();
        m_server.holdF2z = holdF2z;
        m_server.http.clearLog();
        onGui([&] {
            EditSetText(m_window.编辑框_url, m_server.http.url("/list.html"));
            m_window.选择夹1.setCurrentPage(1);
            m_window.选择夹2.setCurrentPage(0);
        });
        // The commands act on the list that holds the focus: the window must
        // be the active one.
        QWidget *openButton = named(u"按钮_打开");
        QWidget *top = onGui([&] { return openButton->window(); });
        onGui([&] { top->activateWindow(); });
        if (!waitUntil([&] { return onGui([] { return QApplication::activeWindow(); }) == top; },
                       5s))
            std::fprintf(stderr, "the window is not active\n");
        postClick(named(u"按钮_打开"), QPoint(10, 10), Qt::LeftButton);
        if (!waitUntil([&] { return rowCount() == 5 && m_server.triggerAsked(); }))
            std::fprintf(stderr, "the list did not load\n");
        std::this_thread::sleep_for(100ms);
    }

    void startF2z()
    {
        m_server.trigger.open();
        if (!waitUntil([&] { return m_server.sizeOfF2zAsked(); }))
            std::fprintf(stderr, "f2z was not asked for\n");
        std::this_thread::sleep_for(50ms);
    }

    QPoint rowCentre(QTreeView *list, int row)
    {
        return onGui([&] { return list->visualRect(list->model()->index(row, 0)).center(); });
    }

    QMenu *popup()
    {
        return onGui([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); });
    }

    void menuCase(const char *name, const char16_t *item, Order order, bool holdF2z)
    {
        loadList(holdF2z);
        QTreeView *list = view();
        onGui([&] { QApplication::clipboard()->setText(QStringLiteral("before")); });
        postClick(list->viewport(), rowCentre(list, 1), Qt::LeftButton);
        // A posted click is not the window system's, so it moves no focus:
        // the list takes it as a user's click would give it.
        onGui([&] { list->setFocus(Qt::MouseFocusReason); });
        std::this_thread::sleep_for(100ms);
        if (order == Order::During)
            startF2z();
        const Text clicked = rowText(3);
        postClick(list->viewport(), rowCentre(list, 3), Qt::RightButton);
        if (!waitUntil([&] { return popup() != nullptr; }))
            std::fprintf(stderr, "no popup\n");
        if (order == Order::Before) {
            startF2z();
            if (!holdF2z)
                waitUntil([&] { return rowCount() == 6; });
        }
        std::this_thread::sleep_for(100ms);
        std::vector<Text> before;
        for (int row = 0; row < rowCount(); ++row)
            before.push_back(rowText(row));
        QMenu *menu = popup();
        onGui([&] {
            for (QAction *action : menu->actions())
                if (action->text() == QString::fromUtf16(item))
                    menu->setActiveAction(action);
        });
        // The effect is timed on the GUI thread, as it happens.
        std::atomic<Clock::rep> effectAt{0};
        QTreeView *list2 = list;
        auto *watcher = onGui([&] {
            auto *context = new QObject;
            const auto note = [&effectAt] {
                Clock::rep none = 0;
                effectAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
            };
            QObject::connect(list2->model(), &QAbstractItemModel::rowsRemoved, context, note);
            QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, context, note);
            return context;
        });
        const auto chosen = Clock::now();
        const Releaser releaser(m_server.sizeOfF2z);
        postKey(menu, Qt::Key_Return);
        std::string actedOn;
        const bool copy = item == kCopy;
        const bool acted = waitUntil([&] { return effectAt != 0; }, kHeldFor + 5s);
        onGui([&] { delete watcher; });
        if (copy) {
            actedOn = nameOf(onGui([] { return QApplication::clipboard()->text(); }).toStdString());
        } else {
            // Deleted: the row that stood before and is gone.
            std::vector<Text> now;
            for (int row = 0; row < rowCount(); ++row)
                now.push_back(rowText(row));
            for (const Text &url : before)
                if (std::find(now.begin(), now.end(), url) == now.end())
                    actedOn = nameOf(url);
        }
        const double effectMs =
            acted ? std::chrono::duration<double, std::milli>(
                        Clock::time_point(Clock::duration(effectAt.load())) - chosen)
                        .count()
                  : -1;
        std::printf("%s\n  right-clicked %s; acted on %s; item to effect %8.1f ms%s\n", name,
                    nameOf(clicked).c_str(), acted ? actedOn.c_str() : "nothing", effectMs,
                    acted ? "" : " (no effect)");
        finishF2z();
    }

    // Lets the size request of f2z go after it was held for kHeldFor, and
    // waits for its row.
    void finishF2z()
    {
        m_server.sizeOfF2z.open();
        waitUntil([&] {
            for (int row = 0; row < rowCount(); ++row)
                if (nameOf(rowText(row)) == "f2z")
                    return true;
            return false;
        });
        std::this_thread::sleep_for(200ms);
    }

    QFileDialog *fileDialog()
    {
        return onGui([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); });
    }
    QMessageBox *messageBox()
    {
        return onGui([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); });
    }

    // Confirms the open save dialog with `path`, answering yes to the
    // question before an existing file.
    Clock::time_point confirm(const fs::path &path)
    {
        QFileDialog *dialog = nullptr;
        waitUntil([&] { return (dialog = fileDialog()) != nullptr; });
        if (!dialog) {
            std::fprintf(stderr, "no save dialog\n");
            return Clock::now();
        }
        onGui([&] {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromStdString(path.string()));
        });
        const auto confirmed = Clock::now();
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        if (fs::exists(path)) {
            QMessageBox *question = nullptr;
            waitUntil([&] {
                question = messageBox();
                return question && onGui([&] { return question->button(QMessageBox::Yes); });
            });
            if (question)
                QMetaObject::invokeMethod(onGui([&] { return question->button(QMessageBox::Yes); }),
                                          "click", Qt::QueuedConnection);
        }
        return confirmed;
    }

    // Waits up to `timeout` for "保存成功！" and closes it; its time from
    // `since`, or -1.
    double savedMessage(Clock::time_point since, std::chrono::milliseconds timeout)
    {
        QMessageBox *box = nullptr;
        const bool shown = waitUntil(
            [&] {
                box = messageBox();
                return box && onGui([&] { return box->text() == QStringLiteral(u"保存成功！"); });
            },
            timeout);
        if (!shown)
            return -1;
        const double ms = msSince(since);
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        waitUntil([&] { return messageBox() == nullptr; }, 2s);
        return ms;
    }

    void exportCase(const char *name, Order order, bool again)
    {
        loadList(true);
        const fs::path file = m_dir / ("export-" + std::to_string(++m_exports) + ".txt");
        QWidget *button = named(u"按钮_常规结果导出");
        if (order == Order::During)
            startF2z();
        postClick(button, QPoint(10, 10), Qt::LeftButton);
        waitUntil([&] { return fileDialog() != nullptr; });
        if (order == Order::Before)
            startF2z();
        const Clock::time_point confirmed = confirm(file);
        const Releaser releaser(m_server.sizeOfF2z);
        const bool written = waitUntil([&] { return !ReadFileBytes(file).empty(); }, 500ms);
        double fileMs = written ? msSince(confirmed) : -1;
        const double messageMs = savedMessage(confirmed, 300ms);
        int messages = messageMs >= 0 ? 1 : 0;
        // The user deletes row 0 from the live window.
        onGui([&] { ListDeleteRow(m_window.超级列表框_筛选结果, 0); });
        if (again) {
            postClick(button, QPoint(10, 10), Qt::LeftButton);
            confirm(file);
            if (savedMessage(confirmed, 1000ms) >= 0)
                ++messages;
        }
        if (!written && waitUntil([&] { return !ReadFileBytes(file).empty(); }, kHeldFor + 5s))
            fileMs = msSince(confirmed);
        while (savedMessage(confirmed, kHeldFor + 1s) >= 0)
            ++messages;
        finishF2z();
        const std::string content = ReadFileBytes(file);
        const auto lines = std::count(content.begin(), content.end(), '\n');
        std::printf("%s\n  confirm to file %8.1f ms (%s); to the message %8.1f ms; file: %s "
                    "(%ld lines); messages %d\n",
                    name, fileMs, written ? "at once" : "after the request", messageMs,
                    names(content).c_str(), static_cast<long>(lines), messages);
    }

    // The URL box holds one space: Open loads nothing, so it should leave
    // the waiting size request alone.
    void openWithSpaceCase()
    {
        loadList(true);
        QTreeView *list = view();
        std::mutex mutex;
        Text size;
        Clock::time_point written;
        auto *watcher = onGui([&] {
            auto *context = new QObject;
            QObject::connect(list->model(), &QAbstractItemModel::dataChanged, context,
                             [&](const QModelIndex &from, const QModelIndex &) {
                                 const Text url =
                                     ListGetCellText(m_window.超级列表框_筛选结果, from.row(), 0);
                                 const Text cell =
                                     ListGetCellText(m_window.超级列表框_筛选结果, from.row(), 2);
                                 if (nameOf(url) != "f2z" || cell.empty())
                                     return;
                                 const std::lock_guard lock(mutex);
                                 size = cell;
                                 written = Clock::now();
                             });
            return context;
        });
        startF2z();
        onGui([&] {
            EditSetText(m_window.编辑框_url, " ");
            m_window.选择夹1.setCurrentPage(0);
        });
        const auto clicked = Clock::now();
        {
            const Releaser releaser(m_server.sizeOfF2z);
            postClick(named(u"按钮_打开"), QPoint(10, 10), Qt::LeftButton);
            waitUntil(
                [&] {
                    const std::lock_guard lock(mutex);
                    return !size.empty();
                },
                kHeldFor + 5s);
        }
        std::this_thread::sleep_for(200ms);
        onGui([&] { delete watcher; });
        const std::lock_guard lock(mutex);
        std::printf("URL box of one space; Open during the wait\n  f2z's row written %8.1f ms "
                    "after the click, size %s (%s)\n",
                    std::chrono::duration<double, std::milli>(written - clicked).count(),
                    size.c_str(), size == "500" ? "the wait was left alone" : "the wait was cut");
    }

    MainWindow &m_window;
    Server &m_server;
    fs::path m_dir;
    int m_exports = 0;
};

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    Server server;
    if (!server.start())
        return 1;

    QTemporaryDir temp;
    const fs::path dir = temp.path().toStdString();
    LayOutBuiltProgramFolder(dir);
    StartPageAddress = server.http.url("/start.html");

    auto window = BuildMainWindow();
    window->window.show();
    if (!WaitInEventLoop([] { return BrowserWindowHandle != 0; }, 60000)) {
        std::fprintf(stderr, "the browser was not created\n");
        return 1;
    }
    std::printf("size request of f2z held for %lld ms where it is held\n",
                static_cast<long long>(kHeldFor.count()));
    std::thread user([&] {
        User(*window, server, dir).run();
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    user.join();
    server.sizeOfF2z.open();
    server.trigger.open();
    window->window.close();
    window.reset();
    return 0;
}
