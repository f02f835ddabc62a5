// Exporting a list's addresses through the save dialog.

#include "list_export.h"
#include "main_window_fixture.h"
#include "qt_dialogs.h"
#include "size_sort.h"
#include "test_names.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

Text utf8(const char8_t *text)
{
    return reinterpret_cast<const char *>(text);
}

// Names as a desktop gives them: UTF-8 with spaces.
const Text kHomeName = utf8(u8"家 目录");
const Text kDocumentsName = utf8(u8"文档 资料");

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const Text &value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::optional<Text> m_old;
};

// Makes a folder current for the life of the object, as the browser pack
// makes the engine folder current.
class ScopedCurrentDirectory
{
public:
    explicit ScopedCurrentDirectory(const fs::path &folder)
    {
        // An earlier test may have left a folder current that is gone since.
        std::error_code gone;
        m_old = fs::current_path(gone);
        if (gone)
            m_old = NORVASK_TEST_BINARY_DIR;
        fs::current_path(folder);
    }
    ~ScopedCurrentDirectory() { fs::current_path(m_old); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory &) = delete;
    ScopedCurrentDirectory &operator=(const ScopedCurrentDirectory &) = delete;

private:
    fs::path m_old;
};

// The process may write no file beyond `bytes` while the object lives; a
// write past it fails instead of ending the process, as on a full disk.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The user's home with a documents folder, both named as on a Chinese
// desktop, and the desktop's record of where the documents folder is.
class DesktopHome
{
public:
    DesktopHome()
        : m_home(fs::path(m_temp.path().toStdString()) / kHomeName),
          m_documents(m_home / kDocumentsName), m_homeVariable("HOME", m_home.string()),
          m_configVariable("XDG_CONFIG_HOME", (m_home / ".config").string())
    {
        fs::create_directories(m_documents);
        fs::create_directories(m_home / ".config");
        WriteFileBytes(m_home / ".config" / "user-dirs.dirs",
                       "XDG_DOCUMENTS_DIR=\"$HOME/" + kDocumentsName + "\"\n");
    }

    const fs::path &home() const { return m_home; }
    const fs::path &documents() const { return m_documents; }

private:
    QTemporaryDir m_temp;
    fs::path m_home;
    fs::path m_documents;
    ScopedEnvironment m_homeVariable;
    ScopedEnvironment m_configVariable;
};

class Export : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        startProgram();
    }

    ListView &filtered() { return m_window->超级列表框_筛选结果; }
    ListView &other() { return m_window->超级列表框_其他结果; }

    void fillFiltered()
    {
        addRow(filtered(), {"http://h/b.jpg", "jpg", "10"});
        addRow(filtered(), {"http://h/a.png", "png", "300"});
        addRow(filtered(), {"http://h/c.mp4", "mp4", "20"});
    }

    // Each export's dialog returns at once; the user answers it from the
    // event loop, and the export goes on when the file is confirmed.
    void clickExport(const char16_t *button)
    {
        QTest::mouseClick(widget(button), Qt::LeftButton);
        letDialogsBeAnswered();
    }
    void exportFiltered()
    {
        OnExportFilteredClick(*m_window);
        letDialogsBeAnswered();
    }
    void exportOther()
    {
        OnExportOtherClick(*m_window);
        letDialogsBeAnswered();
    }

    Text path(const Text &name) const { return (m_dir / name).string(); }

    bool saidSaved() const
    {
        return m_messages.size() == 1 && m_messages[0].text == "保存成功！" &&
               m_messages[0].title == "信息：" && m_messages[0].buttons == 0;
    }

    DesktopHome m_desktop;
};

TEST_F(Export, CancelTouchesNothing)
{
    fillFiltered();
    m_saveAnswers.push_back(std::nullopt);
    exportFiltered();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_window->通用对话框1.fileName(), "");
    EXPECT_EQ(fs::directory_iterator(m_dir)->path().filename(), "config");
}

TEST_F(Export, EmptyListCreatesAnEmptyFile)
{
    m_saveAnswers.push_back(path("empty.txt"));
    exportFiltered();
    EXPECT_TRUE(fs::exists(path("empty.txt")));
    EXPECT_EQ(ReadFileBytes(path("empty.txt")), "");
    EXPECT_TRUE(saidSaved());
}

TEST_F(Export, OneCrLfLinePerRowInDisplayOrderAddressesOnly)
{
    fillFiltered();
    m_saveAnswers.push_back(path("out.txt"));
    clickExport(u"按钮_常规结果导出");
    EXPECT_EQ(ReadFileBytes(path("out.txt")),
              "http://h/a.png\r\nhttp://h/b.jpg\r\nhttp://h/c.mp4\r\n");
    EXPECT_TRUE(saidSaved());
}

TEST_F(Export, AfterASizeSortInSizeOrder)
{
    fillFiltered();
    OnFilteredListHeaderClick(*m_window, 0); // largest first
    m_saveAnswers.push_back(path("sorted.txt"));
    exportFiltered();
    EXPECT_EQ(ReadFileBytes(path("sorted.txt")),
              "http://h/a.png\r\nhttp://h/c.mp4\r\nhttp://h/b.jpg\r\n");
}

TEST_F(Export, ExportsAccumulateAndKeepExistingContent)
{
    WriteFileBytes(path("list.txt"), "old line");
    addRow(other(), {"http://h/x.js", "5"});
    m_saveAnswers.push_back(path("list.txt"));
    m_saveAnswers.push_back(path("list.txt"));
    exportOther();
    exportOther();
    EXPECT_EQ(ReadFileBytes(path("list.txt")), "old linehttp://h/x.js\r\nhttp://h/x.js\r\n");
    EXPECT_EQ(m_messages.size(), 2u);
}

TEST_F(Export, EmptyAddressGivesAnEmptyLine)
{
    addRow(other(), {"", "0"});
    m_saveAnswers.push_back(path("blank.txt"));
    exportOther();
    EXPECT_EQ(ReadFileBytes(path("blank.txt")), "\r\n");
}

TEST_F(Export, UnopenableFileChangesNothingAndSaysNothing)
{
    fillFiltered();
    fs::create_directories(m_dir / "folder.txt");
    // A named pipe nobody reads from, and a device: neither is a file.
    ASSERT_EQ(::mkfifo(path("pipe.txt").c_str(), 0600), 0);
    for (const Text &target :
         {path("missing/out.txt"), path("folder.txt"), path("pipe.txt"), Text("/dev/null")}) {
        SCOPED_TRACE(target);
        m_saveAnswers.push_back(target);
        exportFiltered();
    }
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_TRUE(fs::is_directory(m_dir / "folder.txt"));
    EXPECT_TRUE(fs::is_fifo(m_dir / "pipe.txt"));
}

TEST_F(Export, FullDiskShowsNoSuccess)
{
    fillFiltered();
    m_saveAnswers.push_back(path("full.txt"));
    {
        // Room for the first line and a part of the second.
        const ScopedFileSizeLimit limit(20);
        exportFiltered();
    }
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ReadFileBytes(path("full.txt")), "http://h/a.png\r\nhttp");
    // The file was closed: a following export to a real file works as usual.
    m_saveAnswers.push_back(path("after.txt"));
    exportFiltered();
    EXPECT_TRUE(saidSaved());
}

TEST_F(Export, TheOtherButtonStartsWithTheLastConfirmedName)
{
    fillFiltered();
    addRow(other(), {"http://h/o.css", "7"});
    m_saveAnswers.push_back(path("both.txt"));
    exportFiltered();
    m_saveAnswers.push_back(std::nullopt); // a cancel keeps the name
    exportOther();
    m_saveAnswers.push_back(path("both.txt"));
    exportOther();
    const std::vector<Text> starts{m_desktop.documents().string(), path("both.txt"),
                                   path("both.txt")};
    EXPECT_EQ(m_saveDialogStarts, starts);
    EXPECT_EQ(ReadFileBytes(path("both.txt")),
              "http://h/a.png\r\nhttp://h/b.jpg\r\nhttp://h/c.mp4\r\nhttp://h/o.css\r\n");
}

TEST_F(Export, FirstDialogOfARunOpensInTheDocumentsFolderElseHome)
{
    m_saveAnswers.push_back(std::nullopt);
    exportFiltered();
    fs::remove(m_desktop.documents());
    m_saveAnswers.push_back(std::nullopt);
    exportFiltered();
    const std::vector<Text> starts{m_desktop.documents().string(), m_desktop.home().string()};
    EXPECT_EQ(m_saveDialogStarts, starts);
}

struct TypedName
{
    const char *name;
    Text typed;       // as the user types it, relative to the test's folders
    bool inDocuments; // a bare name: saved in the documents folder
    Text savedAs;     // the file's path below its folder
};

// Test names and failure messages show the case by its name.
void PrintTo(const TypedName &c, std::ostream *os)
{
    *os << c.name;
}

const TypedName kTypedNames[] = {
    {"ChineseFileInChineseFolder", utf8(u8"中文 目录/导出 列表.txt"), false,
     utf8(u8"中文 目录/导出 列表.txt")},
    {"OutsideTheCodePage", utf8(u8"a😀.txt"), false, utf8(u8"a😀.txt")},
    {"BareNameGoesToDocuments", utf8(u8"导出.txt"), true, utf8(u8"导出.txt")},
    {"DefaultExtensionAdded", utf8(u8"导出 列表"), true, utf8(u8"导出 列表.txt")},
};

class TypedNames : public Export, public testing::WithParamInterface<TypedName>
{
};

// The name goes from the dialog to the disk as the file system's bytes, and is
// where the next dialog starts.
TEST_P(TypedNames, ReachTheDiskAsTyped)
{
    const TypedName &c = GetParam();
    fs::create_directories(m_dir / utf8(u8"中文 目录"));
    fillFiltered();
    const fs::path base = c.inDocuments ? m_desktop.documents() : m_dir;
    const Text expected = (base / c.savedAs).string();
    {
        // The pack leaves the engine folder current; a bare name must not
        // land there.
        const ScopedCurrentDirectory current(configDir() / "cef");
        m_saveAnswers.push_back(c.inDocuments ? c.typed : path(c.typed));
        exportFiltered();
        m_saveAnswers.push_back(std::nullopt);
        exportFiltered();
    }
    EXPECT_EQ(ReadFileBytes(expected), "http://h/a.png\r\nhttp://h/b.jpg\r\nhttp://h/c.mp4\r\n");
    EXPECT_TRUE(saidSaved());
    EXPECT_EQ(m_window->通用对话框1.fileName(), expected);
    ASSERT_EQ(m_saveDialogStarts.size(), 2u);
    EXPECT_EQ(m_saveDialogStarts[1], expected);
    EXPECT_TRUE(fs::is_empty(configDir() / "cef"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedNames, testing::ValuesIn(kTypedNames), ByCaseName());

// The dialog as it runs: a name typed into its file box and Enter.
TEST_F(Export, TheRunningDialogSavesATypedChineseName)
{
    SetSaveDialogDriverForTest({});
    addRow(other(), {"http://h/x.js", "5"});
    QTimer typist;
    bool typed = false;
    QObject::connect(&typist, &QTimer::timeout, [&typed] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            TypeIntoSaveDialog(*dialog, QStringLiteral(u"导出 列表"));
            QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")),
                            Qt::Key_Return);
            typed = true;
            if (dialog->isVisible())
                static_cast<QDialog *>(dialog)->reject(); // a failure, not a hang
        }
    });
    typist.start(20);
    QTest::mouseClick(widget(u"按钮_其他结果导出"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&typed] { return typed; }));
    typist.stop();
    EXPECT_EQ(ReadFileBytes(m_desktop.documents() / utf8(u8"导出 列表.txt")), "http://h/x.js\r\n");
    EXPECT_TRUE(saidSaved());
}

// The question before an existing file turns no event loop of its own either:
// "No" leaves the dialog open and the file untouched, "Yes" confirms it and
// the addresses follow the file's content.
TEST_F(Export, TheRunningDialogAsksBeforeReplacingAndWaitsForNothing)
{
    SetSaveDialogDriverForTest({});
    WriteFileBytes(path("kept.txt"), "old\r\n");
    addRow(other(), {"http://h/x.js", "5"});
    clickExport(u"按钮_其他结果导出");
    QFileDialog *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<QFileDialog *>(top); found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    const auto question = [dialog] {
        for (QMessageBox *box : dialog->findChildren<QMessageBox *>())
            if (box->isVisible())
                return box;
        return static_cast<QMessageBox *>(nullptr);
    };

    TypeIntoSaveDialog(*dialog, QFile::decodeName(QByteArray::fromStdString(path("kept.txt"))));
    static_cast<QDialog *>(dialog)->accept(); // the Save button
    ASSERT_NE(question(), nullptr);
    question()->button(QMessageBox::No)->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ReadFileBytes(path("kept.txt")), "old\r\n");
    EXPECT_TRUE(m_messages.empty());

    static_cast<QDialog *>(dialog)->accept();
    ASSERT_NE(question(), nullptr);
    question()->button(QMessageBox::Yes)->click();
    EXPECT_EQ(ReadFileBytes(path("kept.txt")), "old\r\nhttp://h/x.js\r\n");
    EXPECT_TRUE(saidSaved());
    EXPECT_EQ(m_window->通用对话框1.fileName(), path("kept.txt"));
}

} // namespace
