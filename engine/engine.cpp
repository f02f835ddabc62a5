// The engine library libaquarius over Qt WebEngine: the C entry points the
// browser pack resolves, the engine's one running state, and the callbacks
// through which it raises its events. Browsers share a private off-the-record
// profile without an HTTP cache, so every load reaches the network.

#include "engine.h"

#include "gbk.h"
#include "requested_address.h"
#include "webengine_browser.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace aquarius;

namespace {

// The helper process under the name the pack's child process bears.
constexpr char kHelperProcessName[] = "Vadida.exe";

struct Engine
{
    bool running = false;
    // Counts the starts, so that a queued announcement of an earlier run
    // stays silent.
    std::uint64_t run = 0;
    AqCallbacks callbacks{};
    QWebEngineProfile *profile = nullptr;
    std::vector<Ref<Browser>> browsers;
    std::uint32_t lastWindowHandle = 0;
    // Above 0 while a resource event's handler runs, inside a page's
    // interceptor: that page must not be deleted under it.
    int raisingResourceEvent = 0;
};

// Never destroyed: objects handed out may be released at any time, also while
// the process ends.
Engine &theEngine()
{
    static Engine *engine = new Engine;
    return *engine;
}

std::string textOf(const char *text)
{
    return text ? text : "";
}

QString fromGbk(const char *text)
{
    return QString::fromStdString(GbkToUtf8(textOf(text)));
}

// Qt WebEngine starts its helper from this path when it first initialises.
void useHelperProcessIn(const QString &engineDir)
{
    const QFileInfo helper(engineDir + u'/' + QLatin1String(kHelperProcessName));
    if (helper.isFile())
        qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(helper.absoluteFilePath()));
}

template <typename Call> void later(Call call)
{
    QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

bool isCurrentRun(std::uint64_t run)
{
    const Engine &engine = theEngine();
    return engine.running && engine.run == run;
}

void announceReady(std::uint64_t run)
{
    const AqCallbacks callbacks = theEngine().callbacks;
    if (isCurrentRun(run) && callbacks.engine_ready)
        callbacks.engine_ready(callbacks.user);
}

void announceCreated(std::uint64_t run, Browser *browser)
{
    const AqCallbacks callbacks = theEngine().callbacks;
    if (isCurrentRun(run) && callbacks.browser_created)
        callbacks.browser_created(callbacks.user, browser);
}

void forget(Browser *browser)
{
    auto &browsers = theEngine().browsers;
    const auto it = std::find_if(browsers.begin(), browsers.end(),
                                 [browser](const Ref<Browser> &b) { return b.get() == browser; });
    if (it != browsers.end())
        browsers.erase(it);
}

// The window handle is an id of the engine's own, never reused: making the
// view a native window to take its X11 id would make the page's own child
// widget native too, which Qt WebEngine does not survive.
void registerBrowser(Ref<Browser> browser)
{
    Engine &engine = theEngine();
    browser->windowHandle = ++engine.lastWindowHandle;
    QObject::connect(browser->view, &QObject::destroyed, qApp,
                     [raw = browser.get()] { forget(raw); });
    engine.browsers.push_back(std::move(browser));
}

Browser *liveBrowser(AqObject *object)
{
    Browser *browser = As<Browser>(object);
    return theEngine().running && browser && browser->view ? browser : nullptr;
}

} // namespace

namespace aquarius {

bool RaiseResourceLoadStart(Browser *browser, const QUrl &url)
{
    const AqCallbacks callbacks = theEngine().callbacks;
    if (!theEngine().running || !callbacks.resource_load_start)
        return true;
    auto request = Ref<ResourceRequest>::adopt(new ResourceRequest);
    // The browser's text of an address is plain ASCII, which code page 936
    // shares.
    request->url = RequestedAddress(url);
    auto frame = Ref<Frame>::adopt(new Frame);
    frame->browser = Ref<Browser>::share(browser);
    int copyData = 0;
    ++theEngine().raisingResourceEvent;
    const int answer = callbacks.resource_load_start(callbacks.user, browser, frame.get(),
                                                     request.get(), &copyData);
    --theEngine().raisingResourceEvent;
    return answer != 0;
}

} // namespace aquarius

extern "C" {

int aq_start(const AqCallbacks *callbacks, const char *engine_dir)
{
    Engine &engine = theEngine();
    if (engine.running || !callbacks || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    useHelperProcessIn(QFile::decodeName(engine_dir));
    engine.profile = new QWebEngineProfile; // no storage name: off the record
    engine.profile->setHttpCacheType(QWebEngineProfile::NoCache);
    engine.callbacks = *callbacks;
    engine.running = true;
    later([run = ++engine.run] { announceReady(run); });
    return 1;
}

void aq_quit(void)
{
    Engine &engine = theEngine();
    if (!engine.running)
        return;
    engine.running = false;
    engine.callbacks = {};
    // Pages go before the profile they were made with.
    auto closeAll = [browsers = std::move(engine.browsers), profile = engine.profile] {
        for (const Ref<Browser> &browser : browsers)
            delete browser->view.data();
        delete profile;
    };
    engine.browsers.clear();
    engine.profile = nullptr;
    if (engine.raisingResourceEvent > 0)
        later(std::move(closeAll));
    else
        closeAll();
}

int aq_create_browser(void *parent, const char *url, const AqBrowserSettings *settings)
{
    Engine &engine = theEngine();
    if (!engine.running || !parent)
        return 0;
    const AqBrowserSettings defaults{};
    Ref<Browser> browser = CreateBrowser(static_cast<QWidget *>(parent), engine.profile,
                                         settings ? *settings : defaults);
    Browser *raw = browser.get();
    registerBrowser(std::move(browser));
    LoadAddressAnew(*raw, fromGbk(url));
    later([run = engine.run, created = Ref<Browser>::share(raw)] {
        announceCreated(run, created.get());
    });
    return 1;
}

AqObject *aq_browser_get_host(AqObject *browser)
{
    Browser *owner = As<Browser>(browser);
    if (!theEngine().running || !owner)
        return nullptr;
    auto *host = new Host;
    host->browser = Ref<Browser>::share(owner);
    return host;
}

int64_t aq_host_window_handle(AqObject *host)
{
    Host *h = As<Host>(host);
    return h && liveBrowser(h->browser.get()) ? h->browser->windowHandle : 0;
}

AqObject *aq_query_browser(int64_t handle)
{
    Engine &engine = theEngine();
    if (!engine.running || handle == 0)
        return nullptr;
    for (const Ref<Browser> &browser : engine.browsers) {
        if (browser->view && browser->windowHandle == handle) {
            AddRef(browser.get());
            return browser.get();
        }
    }
    return nullptr;
}

AqObject *aq_browser_main_frame(AqObject *browser)
{
    Browser *owner = As<Browser>(browser);
    if (!theEngine().running || !owner)
        return nullptr;
    auto *frame = new Frame;
    frame->browser = Ref<Browser>::share(owner);
    return frame;
}

void aq_frame_load_url(AqObject *frame, const char *url)
{
    Frame *f = As<Frame>(frame);
    // A text that gives no address loads nothing and keeps the page.
    if (!f || !liveBrowser(f->browser.get()) || !AddressLoads(fromGbk(url)))
        return;
    // A load replaces the page, which cannot be stopped while its
    // interceptor runs: it stops raising events at once (its interceptor
    // blocks every request from now on) and is retired once the event loop
    // is back, before the new page loads.
    if (theEngine().raisingResourceEvent > 0) {
        later([run = theEngine().run, browser = Ref<Browser>::share(f->browser.get()),
               old = LetPageGo(*f->browser), address = fromGbk(url)] {
            RetirePage(old);
            if (isCurrentRun(run) && browser->view)
                LoadAddressAnew(*browser, address);
        });
        return;
    }
    LoadAddressAnew(*f->browser, fromGbk(url));
}

int aq_url_loads(const char *url)
{
    return theEngine().running && AddressLoads(fromGbk(url)) ? 1 : 0;
}

int aq_request_url(AqObject *request, char *buf, int size)
{
    ResourceRequest *r = As<ResourceRequest>(request);
    const QByteArray url = r && theEngine().running ? r->url : QByteArray();
    if (buf && size > 0) {
        const int copied = std::min<int>(url.size(), size - 1);
        std::memcpy(buf, url.constData(), copied);
        buf[copied] = '\0';
    }
    return static_cast<int>(url.size());
}

void aq_add_ref(AqObject *object)
{
    AddRef(object);
}

void aq_release(AqObject *object)
{
    Release(object);
}

} // extern "C"
