// The browser area's handlers against the stand-in engine: creating the
// browser, keeping its handle, and Open / Enter in the URL box.

#include "browser_area.h"
#include "main_window_fixture.h"
#include "standin.h"
#include "test_names.h"

#include <QLineEdit>
#include <QTest>
#include <ostream>

namespace {

class Browser : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // BrowserWindowHandle is global state that outlives a test, so it is zeroed before the
        // program starts and again after teardown; a handle left from an earlier test would change
        // what Open does (see the stale-handle cases).
        BrowserWindowHandle = 0;
        startProgram(true);
        // The engine library is taken from the test config folder's cef directory; without it
        // loaded, no test here can raise engine events, so setup stops.
        m_engine = std::make_unique<StandIn>((configDir() / "cef" / "libaquarius.so").string());
        ASSERT_TRUE(m_engine->loaded());
        // One row in each list, three cells in the filtered one and two in the other, so rows()
        // starts at 2 and a handler that empties both lists drops it to 0.
        addRow(m_window->超级列表框_筛选结果, {"http://h/a.jpg", "jpg", "1"});
        addRow(m_window->超级列表框_其他结果, {"http://h/a.js", "1"});
    }

    void TearDown() override
    {
        // The engine is released before the base teardown runs, and the global handle is cleared
        // only after both are gone.
        m_engine.reset();
        MainWindowFixture::TearDown();
        BrowserWindowHandle = 0;
    }

    // Both lists counted together, as LoadsNothingCase::rowsAfter records them: 2 when untouched,
    // 0 when emptied.
    int rows() const
    {
        return ListGetRowCount(m_window->超级列表框_筛选结果) +
               ListGetRowCount(m_window->超级列表框_其他结果);
    }

    // The URLs the engine was asked to load, in call order, read one by one through the engine's
    // indexed accessors.
    std::vector<std::string> loads() const
    {
        std::vector<std::string> urls;
        for (int i = 0; i < m_engine->loadedUrlCount(); ++i)
            urls.emplace_back(m_engine->loadedUrl(i));
        return urls;
    }

    // Sets the box text directly, with no key events, so typing here never sends Enter.
    void typeUrl(const Text &url) { EditSetText(m_window->编辑框_url, url); }

    std::unique_ptr<StandIn> m_engine;
};

TEST_F(Browser, EngineReadyCreatesTheBrowserWithTheStartPageAndSettings)
{
    EXPECT_EQ(EditGetText(m_window->编辑框_url), StartPageAddress);
    // The first engine-ready notice creates exactly one browser with the box's start page,
    // parented under 水星领航员1's native parent, with JavaScript and plugins on and the other settings
    // off.
    m_engine->raiseEngineReady();
    ASSERT_EQ(m_engine->browserCount(), 1);
    StandinBrowser info{};
    ASSERT_EQ(m_engine->browserInfo(0, &info), 1);
    EXPECT_EQ(std::string(info.url), StartPageAddress);
    EXPECT_EQ(info.parent, m_window->水星领航员1.nativeParent());
    EXPECT_EQ(info.settings.javascript, 1);
    EXPECT_EQ(info.settings.plugins, 1);
    EXPECT_EQ(info.settings.cross_origin, 0);
    EXPECT_EQ(info.settings.image_loading, 0);
    EXPECT_EQ(info.settings.webgl, 0);
    EXPECT_EQ(std::string(info.settings.default_encoding), "");
    // The handle is not taken when the browser is asked for; it is set only when the created
    // notice arrives.
    EXPECT_EQ(BrowserWindowHandle, 0);
    m_engine->raiseBrowserCreated(0);
    EXPECT_EQ(BrowserWindowHandle, info.window_handle);
    EXPECT_NE(BrowserWindowHandle, 0);
    // Every reference the handlers took from the engine has been released by the end.
    EXPECT_EQ(m_engine->liveReferences(), 0);
}

// Declared ahead because LoadsNothingCase holds a pointer to one of its members while the class
// itself is parameterised on LoadsNothingCase.
class OpenWithoutABrowserToLoadIn;

// Open or Enter where no browser takes the load. Nothing loads; the lists
// stay as they stood, unless Open's guards let it through to a handle that
// names no browser.
struct LoadsNothingCase
{
    const char *name;
    // Called on the test object before the key press or click, to put the browser and box into the
    // case's state.
    void (OpenWithoutABrowserToLoadIn::*arrange)();
    // true presses Return in 编辑框_url; false clicks 按钮_打开.
    bool enter;
    int rowsAfter; // of both lists together: 2 as they stood, 0 emptied
};

void PrintTo(const LoadsNothingCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenWithoutABrowserToLoadIn : public Browser,
                                    public testing::WithParamInterface<LoadsNothingCase>
{
public:
    void beforeTheBrowserExists() {} // the box holds the start page
    void withAnEmptyBox()
    {
        // The browser is brought up first, so only the empty box stands between Open and a load.
        m_engine->bringUpBrowser();
        typeUrl("");
    }
    void afterAHostWithoutAWindow()
    {
        m_engine->bringUpBrowser();
        // The browser exists but reports no window, so the handle stays 0 and Open has nowhere to
        // load.
        m_engine->raiseBrowserCreatedWindowless();
        EXPECT_EQ(BrowserWindowHandle, 0);
        typeUrl("http://127.0.0.1/");
    }
    void withAStaleHandle()
    {
        m_engine->bringUpBrowser();
        // A nonzero handle passes Open's guards, so both lists are emptied (rowsAfter 0), yet no
        // browser matches it and nothing is loaded.
        BrowserWindowHandle = 0x7ffffff0; // names no browser
        typeUrl("http://127.0.0.1/");
    }
};

using NoBrowser = OpenWithoutABrowserToLoadIn;
const LoadsNothingCase kLoadsNothingCases[] = {
    {"OpenBeforeTheBrowserExists", &NoBrowser::beforeTheBrowserExists, false, 2},
    {"EnterBeforeTheBrowserExists", &NoBrowser::beforeTheBrowserExists, true, 2},
    {"OpenWithAnEmptyBox", &NoBrowser::withAnEmptyBox, false, 2},
    {"EnterWithAnEmptyBox", &NoBrowser::withAnEmptyBox, true, 2},
    // The host's window is what Open loads in: without it Open is inert again.
    {"OpenAfterAHostWithoutAWindow", &NoBrowser::afterAHostWithoutAWindow, false, 2},
    {"EnterAfterAHostWithoutAWindow", &NoBrowser::afterAHostWithoutAWindow, true, 2},
    {"OpenWithAStaleHandle", &NoBrowser::withAStaleHandle, false, 0},
    {"EnterWithAStaleHandle", &NoBrowser::withAStaleHandle, true, 0},
};

TEST_P(OpenWithoutABrowserToLoadIn, LoadsNothing)
{
    const LoadsNothingCase &c = GetParam();
    (this->*c.arrange)();
    if (c.enter)
        QTest::keyClick(widget(u"编辑框_url"), Qt::Key_Return);
    else
        m_window->按钮_打开.raise(EventKind::Clicked);
    // Only the stale-handle cases expect 0 here; every other case leaves the two seeded rows.
    EXPECT_EQ(rows(), c.rowsAfter);
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(m_engine->liveReferences(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenWithoutABrowserToLoadIn, testing::ValuesIn(kLoadsNothingCases),
                         ByCaseName());

TEST_F(Browser, OpenEmptiesBothListsKeepsTitlesAndLoadsTheTextAsTyped)
{
    // The title of column 0 is changed first so the test can show that emptying the list keeps it.
    m_engine->bringUpBrowser();
    ListSetColumnTitle(m_window->超级列表框_筛选结果, 0, "网址↓");
    for (const Text &typed :
         {Text("   "), Text("example.org/a b"), Text("http://127.0.0.1/\xD6\xD0")}) {
        // A row is added on each pass so every Open has something to empty.
        addRow(m_window->超级列表框_其他结果, {"http://h/z.css", "2"});
        typeUrl(typed);
        m_window->按钮_打开.raise(EventKind::Clicked);
        EXPECT_EQ(rows(), 0);
    }
    // Each text reaches the engine exactly as typed: spaces only, an inner space and high bytes
    // are neither trimmed nor rewritten.
    EXPECT_EQ(loads(),
              (std::vector<std::string>{"   ", "example.org/a b", "http://127.0.0.1/\xD6\xD0"}));
    EXPECT_EQ(ListGetColumnTitle(m_window->超级列表框_筛选结果, 0), "网址↓");
    EXPECT_EQ(m_engine->liveReferences(), 0);
    // No engine call was made out of order or with bad arguments during the three loads.
    EXPECT_EQ(m_engine->misuseCount(), 0);
}

TEST_F(Browser, EnterWithAnyModifierAndTheKeypadEnterOpen)
{
    m_engine->bringUpBrowser();
    typeUrl("http://127.0.0.1/page");
    QWidget *box = widget(u"编辑框_url");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Tab);
    // Five of the six keys open: Return with or without Ctrl, Alt or Shift and keypad Enter each
    // load once, while Tab loads nothing.
    EXPECT_EQ(loads().size(), 5u);
    EXPECT_EQ(EditGetText(m_window->编辑框_url), "http://127.0.0.1/page");
}

TEST_F(Browser, ASecondCreatedBrowserTakesTheLoads)
{
    m_engine->bringUpBrowser();
    // A second engine-ready notice creates another browser, index 1, beside the first.
    m_engine->raiseEngineReady(); // a second browser
    ASSERT_EQ(m_engine->browserCount(), 2);
    m_engine->raiseBrowserCreated(1);
    typeUrl("http://127.0.0.1/second");
    m_window->按钮_打开.raise(EventKind::Clicked);
    ASSERT_EQ(m_engine->loadedUrlCount(), 1);
    // After browser 1's created notice the handle names it, so the load goes there and not to
    // browser 0.
    EXPECT_EQ(m_engine->loadedUrlBrowser(0), 1);
}

TEST_F(Browser, DoubleClickSelectsTheWholeUrl)
{
    auto *box = qobject_cast<QLineEdit *>(widget(u"编辑框_url"));
    typeUrl("http://127.0.0.1/some/long/path");
    // x = 20 at half the box height lands inside the typed text; a double-click there selects all
    // of it, and on an empty box selects nothing.
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
    EXPECT_EQ(box->selectedText(), box->text());
    typeUrl("");
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
    EXPECT_EQ(box->selectedText(), QString());
}

TEST_F(Browser, ClosingQuitsTheEngineEvenBeforeItWasReady)
{
    // The window is closed without any engine-ready notice having been raised.
    closeWindow();
    EXPECT_EQ(m_engine->quitCount(), 1);
    // Closing also writes config.txt, here with the content "jpg|png|mp4".
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "jpg|png|mp4");
}

} // namespace
