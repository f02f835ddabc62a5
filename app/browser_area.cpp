/*
 * Holds the embedded browser's host window handle and drives navigation. The engine-ready event
 * creates a browser at the start page, and the browser-created event records its handle. Open then
 * finds the browser by that handle, empties both result lists and loads the URL box's text into
 * the main frame.
 */
#include "browser_area.h"

#include "main_window.h"

std::int32_t BrowserWindowHandle = 0;
Text StartPageAddress = "https://www.wikipedia.org/";

void OnEngineReady(MainWindow &window)
{
    PackCreateBrowser(window.水星领航员1, StartPageAddress);
}

void OnBrowserCreated(MainWindow &, AquaBrowser &浏览器)
{
    AquaBrowserHost host = PackGetBrowserHost(浏览器);
    const std::int32_t handle = PackGetHostWindowHandle(host);
    PackReleaseHost(host);
    // Stored only after the host is released; a nonzero value is what lets Open and OpenWillLoad
    // act.
    BrowserWindowHandle = handle;
}

namespace {

// Open's guards: a browser exists and the URL box holds a text.
bool browserAndText(MainWindow &window)
{
    return BrowserWindowHandle != 0 && !EditGetText(window.编辑框_url).empty();
}

} // namespace

bool OpenWillLoad(MainWindow &window)
{
    return browserAndText(window) && PackUrlLoads(EditGetText(window.编辑框_url));
}

void OnOpenButtonClick(MainWindow &window)
{
    AquaBrowser browser;
    PackInitBrowserVar(browser);
    if (browserAndText(window)) {
        // Emptied before the load so that the lists hold only the new page's resources.
        ListDeleteAllRows(window.超级列表框_筛选结果);
        ListDeleteAllRows(window.超级列表框_其他结果);
        browser = PackQueryBrowser(window.水星领航员1, BrowserWindowHandle);
        AquaFrame frame = PackGetMainFrame(browser);
        PackLoadUrl(frame, EditGetText(window.编辑框_url));
        PackReleaseFrame(frame);
    }
    PackReleaseBrowser(browser);
}

void OnUrlBoxKeyDown(MainWindow &window, int keyCode, int)
{
    if (keyCode == kEnterKey)
        OnOpenButtonClick(window);
}

void OnUrlBoxDoubleClick(MainWindow &window, int, int, int)
{
    EditSetSelectionLength(window.编辑框_url, -1);
}
