#include "capture_fixture.h"

#include "browser_area.h"

void CaptureFixture::SetUp()
{
    MainWindowFixture::SetUp();
    ASSERT_TRUE(m_server.start());
    startProgram(true);
    m_engine = std::make_unique<StandIn>((configDir() / "cef" / "libaquarius.so").string());
    ASSERT_TRUE(m_engine->loaded());
    m_engine->bringUpBrowser();
}

void CaptureFixture::TearDown()
{
    m_engine.reset();
    MainWindowFixture::TearDown();
    m_server.stop();
    BrowserWindowHandle = 0;
}
