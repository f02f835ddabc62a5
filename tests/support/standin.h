#pragma once

// The test controls of a stand-in engine library that the pack has loaded,
// resolved from that very library.

#include "standin_control.h"

#include <string>

class StandIn
{
public:
    StandIn() = default;
    // `library` is the path the pack loaded the stand-in from.
    explicit StandIn(const std::string &library) { attach(library); }
    ~StandIn();
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    // Resolves the controls from the instance already loaded from `library`;
    // false when none is.
    bool attach(const std::string &library);
    bool loaded() const { return m_handle != nullptr; }

    decltype(&standin_running) running = nullptr;
    decltype(&standin_start_count) startCount = nullptr;
    decltype(&standin_quit_count) quitCount = nullptr;
    decltype(&standin_engine_dir) engineDir = nullptr;
    decltype(&standin_raise_engine_ready) raiseEngineReady = nullptr;
    decltype(&standin_raise_browser_created) raiseBrowserCreated = nullptr;
    decltype(&standin_raise_browser_created_windowless) raiseBrowserCreatedWindowless = nullptr;
    decltype(&standin_raise_resource_load_start) raiseResourceLoadStart = nullptr;
    decltype(&standin_browser_count) browserCount = nullptr;
    decltype(&standin_browser_info) browserInfo = nullptr;
    decltype(&standin_loaded_url_count) loadedUrlCount = nullptr;
    decltype(&standin_loaded_url) loadedUrl = nullptr;
    decltype(&standin_loaded_url_browser) loadedUrlBrowser = nullptr;
    decltype(&standin_live_references) liveReferences = nullptr;
    decltype(&standin_live_objects) liveObjects = nullptr;
    decltype(&standin_misuse_count) misuseCount = nullptr;

    // The engine is ready and browser 0 was created and reported.
    void bringUpBrowser();
    // Raises the resource event for `url` in browser 0; the handler's answer.
    int resource(const std::string &url);

private:
    void *m_handle = nullptr;
};
