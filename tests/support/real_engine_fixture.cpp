/*
 * Starts the local server and serves the start page and the test's pages before the window exists.
 * It then points StartPageAddress at that start page and installs the built engine, so that the
 * program's start-up opens the page. TearDown closes the window first and then puts the saved
 * address back.
 */
#include "real_engine_fixture.h"

#include "browser_area.h"
#include "built_engine.h"
#include "event_loop_wait.h"

#include <QTest>
#include <QWidget>

void RealEngineFixture::SetUp()
{
    MainWindowFixture::SetUp();
    ASSERT_TRUE(m_server.start());
    m_server.addText("/start.html",
                     "<!doctype html><title>start</title><link rel=icon href=data:,>", "text/html");
    servePages();
    m_savedStartPage = StartPageAddress;
    StartPageAddress = m_server.url("/start.html");
    // Cleared so that waitForBrowser sees only a browser made by this start.
    BrowserWindowHandle = 0;
    InstallBuiltEngine(m_dir);
    startProgram();
}

void RealEngineFixture::TearDown()
{
    closeWindow();
    MainWindowFixture::TearDown();
    StartPageAddress = m_savedStartPage;
    BrowserWindowHandle = 0;
    m_server.stop();
}

bool RealEngineFixture::waitForBrowser()
{
    return WaitInEventLoop(
        [this] { return BrowserWindowHandle != 0 && m_server.requestCount("/start.html") > 0; },
        60000);
}

void RealEngineFixture::openPath(const std::string &path)
{
    EditSetText(m_window->编辑框_url, m_server.url(path));
    m_window->选择夹1.setCurrentPage(0);
    QTest::keyClick(widget(u"编辑框_url"), Qt::Key_Return);
}
