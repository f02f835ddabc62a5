// Start-up and shut-down: the config folder's checks, the filter text kept in
// config.txt, and the end of a run without an engine.

#include "files.h"
#include "main_window_fixture.h"
#include "pack.h"
#include "program.h"
#include "standin.h"
#include "startup.h"
#include "test_names.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class Startup : public MainWindowFixture
{
protected:
    void start() { buildWindow(); }

    void close()
    {
        m_window->window.show();
        m_window->window.close();
    }
};

struct ConfigState
{
    const char *name;
    bool skin;       // config/SkinH_EL.dll as a file
    bool skinFolder; // config/SkinH_EL.dll as a folder
    bool cef;        // config/cef as a folder
    bool cefFile;    // config/cef as a file
    bool starts;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ConfigState &c, std::ostream *os)
{
    *os << c.name;
}

const ConfigState kConfigStates[] = {
    {"NoSkinLibrary", false, false, true, false, false},
    {"SkinLibraryFolder", false, true, true, false, true},
    {"NoCef", true, false, false, false, false},
    {"CefIsAFile", true, false, false, true, false},
    {"NoConfigAtAll", false, false, false, false, false},
    {"AllPresent", true, false, true, false, true},
};

class ConfigStates : public Startup, public testing::WithParamInterface<ConfigState>
{
};

TEST_P(ConfigStates, StartOrEndWithTheMessage)
{
    const ConfigState &state = GetParam();
    fs::create_directories(configDir());
    if (state.skin)
        WriteFileBytes(configDir() / "SkinH_EL.dll", "");
    if (state.skinFolder)
        fs::create_directories(configDir() / "SkinH_EL.dll");
    if (state.cef)
        fs::create_directories(configDir() / "cef");
    if (state.cefFile)
        WriteFileBytes(configDir() / "cef", "");
    WriteFileBytes(configDir() / "config.txt", "gif");

    start();

    if (state.starts) {
        EXPECT_TRUE(m_messages.empty());
        EXPECT_FALSE(ProgramEndCode());
        EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "gif");
        EXPECT_EQ(m_terminated, std::vector<Text>{"Vadida.exe"});
        EXPECT_EQ(m_window->水星领航员1.framePath, m_dir.string() + "/config/cef");
        return;
    }
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "配置文件不完整，程序退出");
    EXPECT_EQ(m_messages[0].title, "信息：");
    EXPECT_EQ(m_messages[0].buttons, 0);
    EXPECT_EQ(ProgramEndCode(), 0);
    EXPECT_TRUE(m_terminated.empty());
    EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "");
    m_window->window.show(); // an ended program never shows its window
    m_window.reset();
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "gif");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigStates, testing::ValuesIn(kConfigStates), ByCaseName());

// The real message box returns at once: the run goes on until the user has
// closed it, and then ends with 0, its window never shown.
TEST_F(Startup, AFailedStartEndsOnceItsMessageIsClosed)
{
    SetMessageBoxHandlerForTest({});
    fs::create_directories(configDir());
    WriteFileBytes(configDir() / "config.txt", "gif");
    QString message;
    bool modalForTheProgram = false;
    bool windowShown = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (top->objectName() == QStringLiteral("MainWindow"))
                windowShown = true;
            if (auto *box = qobject_cast<QMessageBox *>(top)) {
                message = box->text();
                modalForTheProgram = QApplication::activeModalWidget() == box;
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    user.start(20);
    int argc = 1;
    char name[] = "norvask";
    char *argv[] = {name, nullptr};

    const int code = RunProgram(argc, argv);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, QStringLiteral(u"配置文件不完整，程序退出"));
    EXPECT_TRUE(modalForTheProgram);
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(m_terminated.empty());
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "gif");
}

struct FilterFile
{
    const char *name;
    std::optional<std::string> content; // nothing: no config.txt
    Text shown;
    std::string savedUntouched;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FilterFile &c, std::ostream *os)
{
    *os << c.name;
}

// 40,000 bytes of filter text: GBK characters and ASCII, more than a line
// edit holds by default.
std::string longFilter()
{
    std::string text;
    while (text.size() < 40000)
        text += "\xCA\xD3\xC6\xB5|mp4|";
    text.resize(40000);
    return text;
}

// 视频|mp4|图片|jpg saved by an editor in UTF-8.
const std::string kUtf8Filter = "\xE8\xA7\x86\xE9\xA2\x91|mp4|\xE5\x9B\xBE\xE7\x89\x87|jpg";
// Stray lead bytes, each before an ASCII letter or at the end, and 0x80.
const std::string kStrayBytes = "\x61\xFF\x62\x80\x63\x81";
// Pairs the code page does not define, and bytes that cannot lead.
const std::string kOutsideTheCodePage = "\xAA\xA1|\xA1\x40|\xFF\xFE|mp4";

const FilterFile kFilterFiles[] = {
    {"Missing", std::nullopt, "jpg|png|mp4", "jpg|png|mp4"},
    {"Empty", std::string(), "", ""},
    {"ZeroByteInside", std::string("mp4\0flv", 7), "mp4", "mp4"},
    {"CrLfAtTheEnd", std::string("jpg|gif\r\n"), "jpg|gif\r\n", "jpg|gif\r\n"},
    {"Chinese", std::string("\xCA\xD3\xC6\xB5|mp4"), "\xCA\xD3\xC6\xB5|mp4",
     "\xCA\xD3\xC6\xB5|mp4"},
    {"Utf8", kUtf8Filter, kUtf8Filter, kUtf8Filter},
    {"StrayLeadBytes", kStrayBytes, kStrayBytes, kStrayBytes},
    {"OutsideTheCodePage", kOutsideTheCodePage, kOutsideTheCodePage, kOutsideTheCodePage},
    {"FortyThousandBytes", longFilter(), longFilter(), longFilter()},
    {"LongWithZeroByte", longFilter() + std::string("\0tail", 5), longFilter(), longFilter()},
};

class FilterFiles : public Startup, public testing::WithParamInterface<FilterFile>
{
};

TEST_P(FilterFiles, RestoredAtStartAndSavedAtClose)
{
    const FilterFile &c = GetParam();
    layOutConfig(false);
    if (c.content)
        WriteFileBytes(configDir() / "config.txt", *c.content);
    start();
    EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), c.shown);
    close();
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), c.savedUntouched);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterFiles, testing::ValuesIn(kFilterFiles), ByCaseName());

TEST_F(Startup, SavesExactlyWhatTheBoxHoldsAtClose)
{
    layOutConfig(false);
    start();
    EditSetText(m_window->编辑框_探测格式, "flv|\xCA\xD3\xC6\xB5");
    close();
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "flv|\xCA\xD3\xC6\xB5");
}

// What the code page cannot show is on screen as U+FFFD; a byte after a
// stray lead byte keeps its own place.
TEST_F(Startup, BytesOutsideTheCodePageShowAsReplacementCharacters)
{
    layOutConfig(false);
    WriteFileBytes(configDir() / "config.txt", kStrayBytes);
    start();
    const auto *box = qobject_cast<QLineEdit *>(widget(u"编辑框_探测格式"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral(u"a\uFFFDb€c\uFFFD"));
}

// Once the user changes the text, the file holds what the screen shows.
TEST_F(Startup, TypingReplacesTheTextKeptFromTheFile)
{
    layOutConfig(false);
    WriteFileBytes(configDir() / "config.txt", kUtf8Filter);
    start();
    QWidget *box = widget(u"编辑框_探测格式");
    ASSERT_NE(box, nullptr);
    m_window->window.show();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("flv|mp4"));
    m_window->window.close();
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "flv|mp4");
}

// A named pipe is not a file: the start does not wait for a writer, and the
// close writes nothing into it.
TEST_F(Startup, ConfigTextAsANamedPipeCountsAsUnopenable)
{
    layOutConfig(false);
    ASSERT_EQ(::mkfifo((configDir() / "config.txt").c_str(), 0600), 0);
    start();
    EXPECT_FALSE(ProgramEndCode());
    EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "");
    EditSetText(m_window->编辑框_探测格式, "mp4");
    close();
    EXPECT_TRUE(fs::is_fifo(configDir() / "config.txt"));
    EXPECT_TRUE(m_messages.empty());
}

// A program folder named as on a Chinese desktop, with a space: the checks,
// config.txt and the engine folder all use the path's own bytes.
TEST_F(Startup, ProgramFolderWithChineseNameAndSpace)
{
    m_dir /= reinterpret_cast<const char *>(u8"桌面 程序");
    SetRunDirectoryForTest(m_dir.string());
    layOutConfig(true);
    WriteFileBytes(configDir() / "config.txt", "gif");
    StandIn standin;
    start();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "gif");
    EXPECT_EQ(m_window->水星领航员1.framePath, (configDir() / "cef").string());
    EXPECT_TRUE(PackEngineLoaded());
    ASSERT_TRUE(standin.attach((configDir() / "cef" / "libaquarius.so").string()));
    EXPECT_EQ(std::string(standin.engineDir()), (configDir() / "cef").string());
    EditSetText(m_window->编辑框_探测格式, "mp4");
    close();
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "mp4");
}

TEST_F(Startup, UnreadableAndUnwritableConfigTextIsSilent)
{
    layOutConfig(false);
    fs::create_directories(configDir() / "config.txt"); // exists, cannot be read or written
    start();
    EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "");
    EditSetText(m_window->编辑框_探测格式, "mp4");
    close();
    EXPECT_TRUE(fs::is_directory(configDir() / "config.txt"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(Startup, WithoutAnEngineTheWindowWorksAndClosingSaves)
{
    layOutConfig(false);
    start();
    EXPECT_FALSE(PackEngineLoaded());
    EditSetText(m_window->编辑框_url, "http://127.0.0.1:1/");
    m_window->按钮_打开.raise(EventKind::Clicked);
    EXPECT_EQ(ListGetRowCount(m_window->超级列表框_筛选结果), 0);
    close();
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "jpg|png|mp4");
}

TEST_F(Startup, DirectoryTestWantsTheDirectoryAttribute)
{
    layOutConfig(false);
    EXPECT_TRUE(IsDirectoryPath(configDir().string()));
    EXPECT_FALSE(IsDirectoryPath((configDir() / "SkinH_EL.dll").string()));
    EXPECT_FALSE(IsDirectoryPath((configDir() / "nothing").string()));
    EXPECT_FALSE(IsDirectoryPath(""));
}

} // namespace
