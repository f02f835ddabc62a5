#include "standin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

template <typename Fn> void resolve(void *handle, Fn &fn, const char *name)
{
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    // A missing export is a non-fatal failure that names it, and it leaves that control null.
    EXPECT_NE(fn, nullptr) << name;
}

} // namespace

bool StandIn::attach(const std::string &library)
{
    // RTLD_NOLOAD never loads anything: it only gives a handle to a library already loaded from
    // this path, taking a reference that the destructor's dlclose gives back.
    m_handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!m_handle)
        return false;
    resolve(m_handle, running, "standin_running");
    resolve(m_handle, startCount, "standin_start_count");
    resolve(m_handle, quitCount, "standin_quit_count");
    resolve(m_handle, engineDir, "standin_engine_dir");
    resolve(m_handle, raiseEngineReady, "standin_raise_engine_ready");
    resolve(m_handle, raiseBrowserCreated, "standin_raise_browser_created");
    resolve(m_handle, raiseBrowserCreatedWindowless, "standin_raise_browser_created_windowless");
    resolve(m_handle, raiseResourceLoadStart, "standin_raise_resource_load_start");
    resolve(m_handle, browserCount, "standin_browser_count");
    resolve(m_handle, browserInfo, "standin_browser_info");
    resolve(m_handle, loadedUrlCount, "standin_loaded_url_count");
    resolve(m_handle, loadedUrl, "standin_loaded_url");
    resolve(m_handle, loadedUrlBrowser, "standin_loaded_url_browser");
    resolve(m_handle, liveReferences, "standin_live_references");
    resolve(m_handle, liveObjects, "standin_live_objects");
    resolve(m_handle, misuseCount, "standin_misuse_count");
    return true;
}

StandIn::~StandIn()
{
    if (m_handle)
        dlclose(m_handle);
}

void StandIn::bringUpBrowser()
{
    raiseEngineReady();
    ASSERT_EQ(browserCount(), 1);
    // Each ASSERT ends this function at its first failure, so browser 0 is reported only when
    // exactly one browser exists.
    ASSERT_EQ(raiseBrowserCreated(0), 1);
}

int StandIn::resource(const std::string &url)
{
    int copyData = 0;
    // The copy flag that the handler may set is not passed on to the caller.
    return raiseResourceLoadStart(0, url.c_str(), &copyData);
}
