#pragma once

// The started main window with the real engine from the build in its
// config/cef, and a local server whose start page the browser opens first.

#include "http_test_server.h"
#include "main_window_fixture.h"

#include <string>

class RealEngineFixture : public MainWindowFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Called by SetUp with the server running, before the program starts:
    // the place to serve the test's pages.
    virtual void servePages() {}
    // Whether the browser exists and has asked for the start page.
    bool waitForBrowser();
    // Types the address of `path` on the server into the URL box and presses
    // Enter, as a user would.
    void openPath(const std::string &path);

    HttpTestServer m_server;

private:
    Text m_savedStartPage;
};
