// A stand-in for the engine library: the same C interface without Chromium
// or a display. It keeps every object it ever made (freed ones only marked),
// so that tests can count live references and catch a reference given back
// twice, and it raises its events only when a test asks for them.

#include "standin_control.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Each use checks the kind, so a frame given where a host is wanted counts as misuse.
enum class Kind { Browser, Host, Frame, Request };

struct AqObject
{
    Kind kind = Kind::Browser;
    int browser = -1; // the browser it belongs to
    std::string url;  // a request's URL
    // The first holder's reference; drop marks the object freed when the count reaches 0, but the
    // object stays in Standin::objects.
    int references = 1;
    // Freed objects are never deleted, so a later call with such a pointer is recognised and
    // counted instead of touching released memory.
    bool freed = false;
};

namespace {

// The browser's own reference, from newObject and not counted in liveReferences, is the engine's
// until aq_quit drops it.
struct BrowserRecord
{
    AqObject *object = nullptr;
    void *parent = nullptr;
    std::string url;
    // Holds a copy of the encoding text, because the settings passed in need not outlive the call.
    std::string encoding;
    AqBrowserSettings settings{};
    std::int64_t windowHandle = 0;
};

struct LoadedUrl
{
    int browser;
    std::string url;
};

struct Standin
{
    bool running = false;
    int starts = 0;
    int quits = 0;
    std::string engineDir;
    AqCallbacks callbacks{};
    // unique_ptr keeps each AqObject at a fixed address while the vector grows, so pointers
    // already handed out still name the same object.
    std::vector<std::unique_ptr<AqObject>> objects;
    // The index is the browser number.
    std::vector<BrowserRecord> browsers;
    std::vector<LoadedUrl> loadedUrls;
    // Counts only references handed to callers. The engine's browser references and the objects
    // passed to callbacks are left out.
    int liveReferences = 0;
    int misuses = 0;
};

Standin &theStandin()
{
    // One function-local state shared by the aq_ and standin_ exports. Its counters, objects and
    // browsers are never cleared, so they add up across starts.
    static Standin state;
    return state;
}

// The first window handle; far from 0 so that a handle is never mistaken for
// a browser number.
constexpr std::int64_t kFirstWindowHandle = 0x4001;

// Leaves liveReferences alone: the reference stays with the engine, as for browsers and callback
// arguments.
AqObject *newObject(Kind kind, int browser)
{
    auto object = std::make_unique<AqObject>();
    object->kind = kind;
    object->browser = browser;
    theStandin().objects.push_back(std::move(object));
    return theStandin().objects.back().get();
}

// A new object whose one reference goes to the caller.
AqObject *handOut(Kind kind, int browser)
{
    ++theStandin().liveReferences;
    return newObject(kind, browser);
}

bool known(AqObject *object)
{
    // A pointer is compared before it is read, so an object never made here is told apart from a
    // freed one without dereferencing it.
    for (const auto &owned : theStandin().objects) {
        if (owned.get() == object)
            return !object->freed;
    }
    return false;
}

// The object when it is alive and of the kind; a freed or foreign object, or
// one of another kind, counts as misuse.
AqObject *checked(AqObject *object, Kind kind)
{
    // A null pointer gives null without counting as misuse.
    if (!object)
        return nullptr;
    if (!known(object) || object->kind != kind) {
        ++theStandin().misuses;
        return nullptr;
    }
    return object;
}

void drop(AqObject *object)
{
    if (--object->references == 0)
        object->freed = true;
}

int createBrowserRecord(void *parent, const char *url, const AqBrowserSettings *settings,
                        bool withWindow)
{
    Standin &state = theStandin();
    // Numbers follow creation order. The first browser is 0 with handle kFirstWindowHandle; the
    // second is 1 with kFirstWindowHandle + 1.
    const int number = static_cast<int>(state.browsers.size());
    BrowserRecord record;
    record.object = newObject(Kind::Browser, number);
    record.parent = parent;
    record.url = url ? url : "";
    if (settings) {
        record.settings = *settings;
        record.encoding = settings->default_encoding ? settings->default_encoding : "";
    }
    record.windowHandle = withWindow ? kFirstWindowHandle + number : 0;
    state.browsers.push_back(std::move(record));
    // Points the stored settings at the record's own copy once the record is in the vector.
    // Without settings, default_encoding points to an empty text rather than being null.
    state.browsers.back().settings.default_encoding = state.browsers.back().encoding.c_str();
    return number;
}

bool isBrowser(int browser)
{
    return browser >= 0 && browser < static_cast<int>(theStandin().browsers.size());
}

void raiseCreated(int browser)
{
    // The callbacks are copied first, so a handler that calls aq_quit, which clears them, doesn't
    // change the pair used for this call.
    const AqCallbacks callbacks = theStandin().callbacks;
    if (callbacks.browser_created)
        callbacks.browser_created(callbacks.user, theStandin().browsers[browser].object);
}

} // namespace

extern "C" {

AQ_EXPORT int aq_start(const AqCallbacks *callbacks, const char *engine_dir)
{
    Standin &state = theStandin();
    // A second aq_start while running, or one without callbacks, returns 0 and leaves the first
    // start intact.
    if (state.running || !callbacks)
        return 0;
    state.running = true;
    ++state.starts;
    state.callbacks = *callbacks;
    state.engineDir = engine_dir ? engine_dir : "";
    return 1;
}

AQ_EXPORT void aq_quit(void)
{
    Standin &state = theStandin();
    if (!state.running)
        return;
    state.running = false;
    ++state.quits;
    // Cleared, so the standin_raise_ functions can't call into a program that has quit.
    state.callbacks = {};
    // The browsers close: the engine gives back its own references.
    for (BrowserRecord &browser : state.browsers) {
        // Only the engine's reference is given back. References a caller still holds keep the
        // object alive and stay in liveReferences.
        if (browser.object && !browser.object->freed)
            drop(browser.object);
    }
}

AQ_EXPORT int aq_create_browser(void *parent, const char *url, const AqBrowserSettings *settings)
{
    // Returns 1 without raising browser_created; a test raises it through
    // standin_raise_browser_created.
    if (!theStandin().running || !parent)
        return 0;
    createBrowserRecord(parent, url, settings, true);
    return 1;
}

AQ_EXPORT AqObject *aq_browser_get_host(AqObject *browser)
{
    AqObject *owner = checked(browser, Kind::Browser);
    return theStandin().running && owner ? handOut(Kind::Host, owner->browser) : nullptr;
}

AQ_EXPORT int64_t aq_host_window_handle(AqObject *host)
{
    AqObject *h = checked(host, Kind::Host);
    // A host of a windowless browser gives 0.
    return theStandin().running && h ? theStandin().browsers[h->browser].windowHandle : 0;
}

AQ_EXPORT AqObject *aq_query_browser(int64_t handle)
{
    Standin &state = theStandin();
    if (!state.running || handle == 0)
        return nullptr;
    for (BrowserRecord &browser : state.browsers) {
        if (browser.windowHandle == handle) {
            // The caller gets the browser object with an extra reference to release. Handle 0 is
            // refused above, so windowless browsers can't be found here.
            ++browser.object->references;
            ++state.liveReferences;
            return browser.object;
        }
    }
    return nullptr;
}

AQ_EXPORT AqObject *aq_browser_main_frame(AqObject *browser)
{
    AqObject *owner = checked(browser, Kind::Browser);
    return theStandin().running && owner ? handOut(Kind::Frame, owner->browser) : nullptr;
}

AQ_EXPORT void aq_frame_load_url(AqObject *frame, const char *url)
{
    AqObject *f = checked(frame, Kind::Frame);
    // Empty URLs are not recorded.
    if (theStandin().running && f && url && *url)
        theStandin().loadedUrls.push_back({f->browser, url});
}

// The real engine's test, as far as the tests need it: a text of blanks only
// makes no address.
AQ_EXPORT int aq_url_loads(const char *url)
{
    return theStandin().running && url &&
           std::string_view(url).find_first_not_of(" \t\r\n") != std::string_view::npos;
}

AQ_EXPORT int aq_request_url(AqObject *request, char *buf, int size)
{
    AqObject *r = checked(request, Kind::Request);
    const std::string url = theStandin().running && r ? r->url : std::string();
    if (buf && size > 0) {
        // Copies at most size - 1 bytes plus a terminator and returns the full length. For
        // example, a 20-byte URL with size 8 gets 7 bytes and returns 20, so the caller knows 21
        // bytes are needed.
        const std::size_t copied = std::min(url.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buf, url.data(), copied);
        buf[copied] = '\0';
    }
    return static_cast<int>(url.size());
}

AQ_EXPORT void aq_add_ref(AqObject *object)
{
    if (!object)
        return;
    // Unlike checked, any kind is accepted here.
    if (!known(object)) {
        ++theStandin().misuses;
        return;
    }
    ++object->references;
    ++theStandin().liveReferences;
}

AQ_EXPORT void aq_release(AqObject *object)
{
    if (!object)
        return;
    if (!known(object)) {
        ++theStandin().misuses;
        return;
    }
    --theStandin().liveReferences;
    drop(object);
}

STANDIN_EXPORT int standin_running(void)
{
    return theStandin().running ? 1 : 0;
}
STANDIN_EXPORT int standin_start_count(void)
{
    return theStandin().starts;
}
STANDIN_EXPORT int standin_quit_count(void)
{
    return theStandin().quits;
}
STANDIN_EXPORT const char *standin_engine_dir(void)
{
    return theStandin().engineDir.c_str();
}

STANDIN_EXPORT void standin_raise_engine_ready(void)
{
    const AqCallbacks callbacks = theStandin().callbacks;
    if (theStandin().running && callbacks.engine_ready)
        callbacks.engine_ready(callbacks.user);
}

STANDIN_EXPORT int standin_raise_browser_created(int browser)
{
    if (!theStandin().running || !isBrowser(browser))
        return 0;
    raiseCreated(browser);
    return 1;
}

STANDIN_EXPORT int standin_raise_browser_created_windowless(void)
{
    if (!theStandin().running)
        return -1;
    const int browser = createBrowserRecord(nullptr, "", nullptr, false);
    raiseCreated(browser);
    return browser;
}

STANDIN_EXPORT int standin_raise_resource_load_start(int browser, const char *url, int *copy_data)
{
    const AqCallbacks callbacks = theStandin().callbacks;
    if (!theStandin().running || !isBrowser(browser) || !callbacks.resource_load_start)
        return 1;
    // Frame and request belong to the engine and aren't counted in liveReferences. The drops below
    // free them, unless the handler kept a reference with aq_add_ref.
    AqObject *frame = newObject(Kind::Frame, browser);
    AqObject *request = newObject(Kind::Request, browser);
    request->url = url ? url : "";
    // The handler may change the flag; it is written back only when the caller gave a place for
    // it.
    int copy = copy_data ? *copy_data : 0;
    const int answer = callbacks.resource_load_start(
        callbacks.user, theStandin().browsers[browser].object, frame, request, &copy);
    if (copy_data)
        *copy_data = copy;
    drop(request);
    drop(frame);
    return answer;
}

STANDIN_EXPORT int standin_browser_count(void)
{
    return static_cast<int>(theStandin().browsers.size());
}

STANDIN_EXPORT int standin_browser_info(int browser, StandinBrowser *info)
{
    if (!isBrowser(browser) || !info)
        return 0;
    const BrowserRecord &record = theStandin().browsers[browser];
    *info = {record.parent, record.url.c_str(), record.settings, record.windowHandle};
    return 1;
}

STANDIN_EXPORT int standin_loaded_url_count(void)
{
    return static_cast<int>(theStandin().loadedUrls.size());
}

STANDIN_EXPORT const char *standin_loaded_url(int index)
{
    const auto &urls = theStandin().loadedUrls;
    return index >= 0 && index < static_cast<int>(urls.size()) ? urls[index].url.c_str() : nullptr;
}

STANDIN_EXPORT int standin_loaded_url_browser(int index)
{
    const auto &urls = theStandin().loadedUrls;
    return index >= 0 && index < static_cast<int>(urls.size()) ? urls[index].browser : -1;
}

STANDIN_EXPORT int standin_live_references(void)
{
    return theStandin().liveReferences;
}

STANDIN_EXPORT int standin_live_objects(void)
{
    int live = 0;
    for (const auto &object : theStandin().objects)
        live += object->freed ? 0 : 1;
    return live;
}

STANDIN_EXPORT int standin_misuse_count(void)
{
    return theStandin().misuses;
}

} // extern "C"
