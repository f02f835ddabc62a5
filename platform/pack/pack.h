#pragma once

// pack/: the engine pack, which loads the engine library through the C
// interface of aquarius_api.h (target norvask_engine_api, shared with engine/
// and the tests' stand-in engine). It uses text/, window/ for the browser
// area's events, dl, and the process's PATH and current directory.

// The browser pack: loads the engine library libaquarius.so from the browser
// area's frame_path and wraps its ref-counted objects. When the library was
// not loaded every operation does nothing and yields an empty result, and no
// browser event is ever raised.
//
// Events reach the browser area's bound handlers (EventKind::EngineReady,
// BrowserCreated, ResourceLoadStart) by a direct call from the engine's
// callback. The browser, frame and request passed with an event hold a
// reference of their own that the pack gives back when the handler returns:
// a handler may read them, release them or leave them alone. A handler's
// result false blocks the resource load; no result lets it go on.

#include "text.h"
#include "ui.h"

#include <cstdint>

struct AqObject;
// An engine library the pack has loaded (platform/pack/pack.cpp); kept for the
// whole run so that its references can be given back at any time.
struct PackEngine;

// A reference to an engine object; released when it goes out of scope or by
// the matching PackRelease* operation. An empty reference releases nothing.
// It is given back to the engine library that issued it, also after that
// engine has quit.
class PackReference
{
public:
    PackReference() = default;
    // Takes over one reference of `object`, issued by `engine`.
    PackReference(const PackEngine *engine, AqObject *object) : m_engine(engine), m_object(object)
    {
    }
    ~PackReference() { reset(); }
    PackReference(PackReference &&other) noexcept
        : m_engine(other.m_engine), m_object(other.m_object)
    {
        other.m_engine = nullptr;
        other.m_object = nullptr;
    }
    PackReference &operator=(PackReference &&other) noexcept;
    PackReference(const PackReference &) = delete;
    PackReference &operator=(const PackReference &) = delete;

    AqObject *get() const { return m_object; }
    const PackEngine *engine() const { return m_engine; }
    bool empty() const { return m_object == nullptr; }
    void reset();

private:
    const PackEngine *m_engine = nullptr;
    AqObject *m_object = nullptr;
};

class AquaBrowser : public PackReference
{
public:
    using PackReference::PackReference;
};
class AquaBrowserHost : public PackReference
{
public:
    using PackReference::PackReference;
};
class AquaFrame : public PackReference
{
public:
    using PackReference::PackReference;
};
class AquaRequest : public PackReference
{
public:
    using PackReference::PackReference;
};

// Loads libaquarius.so from area.framePath (adding the folder to PATH and
// making it the current directory), binds the callbacks to the area's events
// and starts the engine. Returns quietly when the library cannot be loaded.
void PackStartEngine(BrowserArea &area);
void PackQuitEngine();
// True when an engine library was loaded and has not quit.
bool PackEngineLoaded();

void PackCreateBrowser(BrowserArea &area, const Text &url);
AquaBrowserHost PackGetBrowserHost(const AquaBrowser &browser);
std::int32_t PackGetHostWindowHandle(const AquaBrowserHost &host);
void PackReleaseHost(AquaBrowserHost &host);
void PackInitBrowserVar(AquaBrowser &browser);
AquaBrowser PackQueryBrowser(BrowserArea &area, std::int32_t windowHandle);
AquaFrame PackGetMainFrame(const AquaBrowser &browser);
void PackLoadUrl(const AquaFrame &frame, const Text &url);
// Whether PackLoadUrl would load `url` into a frame: the engine makes an
// address of it. False when no engine runs.
bool PackUrlLoads(const Text &url);
void PackReleaseFrame(AquaFrame &frame);
void PackReleaseBrowser(AquaBrowser &browser);
Text PackGetRequestUrl(const AquaRequest &request);
