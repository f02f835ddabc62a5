// The browser pack over an engine library libaquarius.so: loads the library,
// checks that it has every entry point before counting it as loaded, turns
// the engine's callbacks into the browser area's events, and wraps the
// engine's ref-counted objects. Without a loaded engine every operation is
// inert.

#include "pack.h"

#include "aquarius_api.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

struct PackEngine
{
    void *library = nullptr;
    decltype(&aq_start) start = nullptr;
    decltype(&aq_quit) quit = nullptr;
    decltype(&aq_create_browser) createBrowser = nullptr;
    decltype(&aq_browser_get_host) browserGetHost = nullptr;
    decltype(&aq_host_window_handle) hostWindowHandle = nullptr;
    decltype(&aq_query_browser) queryBrowser = nullptr;
    decltype(&aq_browser_main_frame) browserMainFrame = nullptr;
    decltype(&aq_frame_load_url) frameLoadUrl = nullptr;
    decltype(&aq_url_loads) urlLoads = nullptr;
    decltype(&aq_request_url) requestUrl = nullptr;
    decltype(&aq_add_ref) addRef = nullptr;
    decltype(&aq_release) release = nullptr;
    // The area whose events the running engine raises; null when it is not
    // running.
    BrowserArea *area = nullptr;
};

namespace {

constexpr char kEngineLibraryName[] = "libaquarius.so";

// Every library loaded stays loaded and keeps its record: a library may have
// registered itself while loading, so unloading it is never safe, and
// references it issued may be given back until the program ends.
std::vector<PackEngine *> &loadedEngines()
{
    static std::vector<PackEngine *> engines;
    return engines;
}

// The engine that runs now; null before the start, after the quit and when
// the library could not be loaded.
PackEngine *&runningEngine()
{
    static PackEngine *engine = nullptr;
    return engine;
}

template <typename Function> bool resolve(void *library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

bool resolveAll(PackEngine &engine)
{
    void *lib = engine.library;
    return resolve(lib, "aq_start", engine.start) && resolve(lib, "aq_quit", engine.quit) &&
           resolve(lib, "aq_create_browser", engine.createBrowser) &&
           resolve(lib, "aq_browser_get_host", engine.browserGetHost) &&
           resolve(lib, "aq_host_window_handle", engine.hostWindowHandle) &&
           resolve(lib, "aq_query_browser", engine.queryBrowser) &&
           resolve(lib, "aq_browser_main_frame", engine.browserMainFrame) &&
           resolve(lib, "aq_frame_load_url", engine.frameLoadUrl) &&
           resolve(lib, "aq_url_loads", engine.urlLoads) &&
           resolve(lib, "aq_request_url", engine.requestUrl) &&
           resolve(lib, "aq_add_ref", engine.addRef) && resolve(lib, "aq_release", engine.release);
}

// The engine library in `dir` with all its entry points; null when there is
// none or it lacks one.
PackEngine *loadEngine(const std::string &dir)
{
    if (dir.empty())
        return nullptr;
    // The name always holds a "/", so the library is taken from that folder
    // and never looked for on the library path.
    void *library = dlopen((dir + "/" + kEngineLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    for (PackEngine *engine : loadedEngines()) {
        if (engine->library == library)
            return engine;
    }
    auto *engine = new PackEngine;
    engine->library = library;
    if (!resolveAll(*engine)) {
        delete engine;
        return nullptr;
    }
    loadedEngines().push_back(engine);
    return engine;
}

void makeEngineFolderCurrent(const std::string &dir)
{
    const char *path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    if (oldPath != dir && oldPath.rfind(dir + ":", 0) != 0)
        setenv("PATH", oldPath.empty() ? dir.c_str() : (dir + ":" + oldPath).c_str(), 1);
    [[maybe_unused]] const int ignored = chdir(dir.c_str());
}

// An object passed with an event, wrapped with a reference of its own so that
// the handler may do with it what it likes.
template <typename Reference> Reference borrow(const PackEngine &engine, AqObject *object)
{
    if (object)
        engine.addRef(object);
    return Reference(&engine, object);
}

// The callbacks run inside the engine; nothing may unwind into it.
void onEngineReady(void *user)
{
    const auto *engine = static_cast<const PackEngine *>(user);
    try {
        if (engine->area)
            engine->area->raise(EventKind::EngineReady);
    } catch (...) {
    }
}

void onBrowserCreated(void *user, AqObject *browser)
{
    const auto *engine = static_cast<const PackEngine *>(user);
    try {
        if (!engine->area)
            return;
        AquaBrowser created = borrow<AquaBrowser>(*engine, browser);
        EventArgs args;
        args.browser = &created;
        engine->area->raise(EventKind::BrowserCreated, args);
    } catch (...) {
    }
}

int onResourceLoadStart(void *user, AqObject *browser, AqObject *frame, AqObject *request,
                        int *copyData)
{
    const auto *engine = static_cast<const PackEngine *>(user);
    try {
        if (!engine->area)
            return 1;
        AquaBrowser eventBrowser = borrow<AquaBrowser>(*engine, browser);
        AquaFrame eventFrame = borrow<AquaFrame>(*engine, frame);
        AquaRequest eventRequest = borrow<AquaRequest>(*engine, request);
        bool copy = copyData && *copyData != 0;
        EventArgs args;
        args.browser = &eventBrowser;
        args.frame = &eventFrame;
        args.request = &eventRequest;
        args.copyData = &copy;
        const EventResult result = engine->area->raise(EventKind::ResourceLoadStart, args);
        if (copyData)
            *copyData = copy ? 1 : 0;
        return result.value_or(true) ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

// The running engine when `reference` came from it; references of an engine
// that quit, or of another library, are not passed on.
const PackEngine *engineFor(const PackReference &reference)
{
    const PackEngine *engine = runningEngine();
    return engine && !reference.empty() && reference.engine() == engine ? engine : nullptr;
}

} // namespace

PackReference &PackReference::operator=(PackReference &&other) noexcept
{
    if (this != &other) {
        reset();
        m_engine = other.m_engine;
        m_object = other.m_object;
        other.m_engine = nullptr;
        other.m_object = nullptr;
    }
    return *this;
}

void PackReference::reset()
{
    if (m_engine && m_object)
        m_engine->release(m_object);
    m_engine = nullptr;
    m_object = nullptr;
}

void PackStartEngine(BrowserArea &area)
{
    if (runningEngine())
        return;
    const std::string &dir = area.framePath; // a path: the file system's own bytes
    PackEngine *engine = loadEngine(dir);
    if (!engine)
        return;
    makeEngineFolderCurrent(dir);
    engine->area = &area;
    const AqCallbacks callbacks{engine, onEngineReady, onBrowserCreated, onResourceLoadStart};
    if (!engine->start(&callbacks, area.framePath.c_str())) {
        engine->area = nullptr;
        return;
    }
    runningEngine() = engine;
}

void PackQuitEngine()
{
    PackEngine *engine = runningEngine();
    if (!engine)
        return;
    runningEngine() = nullptr;
    engine->quit();
    engine->area = nullptr;
}

bool PackEngineLoaded()
{
    return runningEngine() != nullptr;
}

void PackCreateBrowser(BrowserArea &area, const Text &url)
{
    const PackEngine *engine = runningEngine();
    if (!engine)
        return;
    const AqBrowserSettings settings{area.defaultEncoding.c_str(),
                                     area.javascript,
                                     area.plugins,
                                     area.crossOrigin,
                                     area.imageLoading,
                                     area.webgl};
    engine->createBrowser(area.nativeParent(), url.c_str(), &settings);
}

AquaBrowserHost PackGetBrowserHost(const AquaBrowser &browser)
{
    const PackEngine *engine = engineFor(browser);
    return engine ? AquaBrowserHost(engine, engine->browserGetHost(browser.get()))
                  : AquaBrowserHost();
}

std::int32_t PackGetHostWindowHandle(const AquaBrowserHost &host)
{
    const PackEngine *engine = engineFor(host);
    return engine ? static_cast<std::int32_t>(engine->hostWindowHandle(host.get())) : 0;
}

void PackReleaseHost(AquaBrowserHost &host)
{
    host.reset();
}

void PackInitBrowserVar(AquaBrowser &browser)
{
    browser.reset();
}

AquaBrowser PackQueryBrowser(BrowserArea &, std::int32_t windowHandle)
{
    const PackEngine *engine = runningEngine();
    return engine ? AquaBrowser(engine, engine->queryBrowser(windowHandle)) : AquaBrowser();
}

AquaFrame PackGetMainFrame(const AquaBrowser &browser)
{
    const PackEngine *engine = engineFor(browser);
    return engine ? AquaFrame(engine, engine->browserMainFrame(browser.get())) : AquaFrame();
}

void PackLoadUrl(const AquaFrame &frame, const Text &url)
{
    const PackEngine *engine = engineFor(frame);
    if (engine && !url.empty())
        engine->frameLoadUrl(frame.get(), url.c_str());
}

bool PackUrlLoads(const Text &url)
{
    const PackEngine *engine = runningEngine();
    return engine && !url.empty() && engine->urlLoads(url.c_str()) != 0;
}

void PackReleaseFrame(AquaFrame &frame)
{
    frame.reset();
}

void PackReleaseBrowser(AquaBrowser &browser)
{
    browser.reset();
}

Text PackGetRequestUrl(const AquaRequest &request)
{
    const PackEngine *engine = engineFor(request);
    if (!engine)
        return {};
    std::vector<char> buffer(256);
    int length = engine->requestUrl(request.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (length >= static_cast<int>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(length) + 1);
        length = engine->requestUrl(request.get(), buffer.data(), static_cast<int>(buffer.size()));
    }
    if (length <= 0)
        return {};
    return Text(buffer.data(), std::min(static_cast<std::size_t>(length), buffer.size() - 1));
}
