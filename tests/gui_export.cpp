// Exporting a list's addresses through the save dialog.

#include "list_export.h"
#include "main_window_fixture.h"
#include "size_sort.h"

#include <QTest>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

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

    void clickExport(const char16_t *button) { QTest::mouseClick(widget(button), Qt::LeftButton); }

    Text path(const char *name) const { return (m_dir / name).string(); }

    bool saidSaved() const
    {
        return m_messages.size() == 1 && m_messages[0].text == "保存成功！" &&
               m_messages[0].title == "信息：" && m_messages[0].buttons == 0;
    }
};

TEST_F(Export, CancelTouchesNothing)
{
    fillFiltered();
    m_saveAnswers.push_back(std::nullopt);
    OnExportFilteredClick(*m_window);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_window->通用对话框1.fileName(), "");
    EXPECT_EQ(fs::directory_iterator(m_dir)->path().filename(), "config");
}

TEST_F(Export, EmptyListCreatesAnEmptyFile)
{
    m_saveAnswers.push_back(path("empty.txt"));
    OnExportFilteredClick(*m_window);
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
    OnExportFilteredClick(*m_window);
    EXPECT_EQ(ReadFileBytes(path("sorted.txt")),
              "http://h/a.png\r\nhttp://h/c.mp4\r\nhttp://h/b.jpg\r\n");
}

TEST_F(Export, ExportsAccumulateAndKeepExistingContent)
{
    WriteFileBytes(path("list.txt"), "old line");
    addRow(other(), {"http://h/x.js", "5"});
    m_saveAnswers.push_back(path("list.txt"));
    m_saveAnswers.push_back(path("list.txt"));
    OnExportOtherClick(*m_window);
    OnExportOtherClick(*m_window);
    EXPECT_EQ(ReadFileBytes(path("list.txt")), "old linehttp://h/x.js\r\nhttp://h/x.js\r\n");
    EXPECT_EQ(m_messages.size(), 2u);
}

TEST_F(Export, EmptyAddressGivesAnEmptyLine)
{
    addRow(other(), {"", "0"});
    m_saveAnswers.push_back(path("blank.txt"));
    OnExportOtherClick(*m_window);
    EXPECT_EQ(ReadFileBytes(path("blank.txt")), "\r\n");
}

TEST_F(Export, UnopenableFileChangesNothingAndSaysNothing)
{
    fillFiltered();
    fs::create_directories(m_dir / "folder.txt");
    for (const Text &target : {path("missing/out.txt"), path("folder.txt"), Text()}) {
        SCOPED_TRACE(target);
        m_saveAnswers.push_back(target);
        OnExportFilteredClick(*m_window);
    }
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_TRUE(fs::is_directory(m_dir / "folder.txt"));
}

TEST_F(Export, FullDiskShowsNoSuccess)
{
    fillFiltered();
    m_saveAnswers.push_back("/dev/full");
    OnExportFilteredClick(*m_window);
    EXPECT_TRUE(m_messages.empty());
    // The file was closed: a following export to a real file works as usual.
    m_saveAnswers.push_back(path("after.txt"));
    OnExportFilteredClick(*m_window);
    EXPECT_TRUE(saidSaved());
}

TEST_F(Export, TheOtherButtonStartsWithTheLastConfirmedName)
{
    fillFiltered();
    addRow(other(), {"http://h/o.css", "7"});
    m_saveAnswers.push_back(path("both.txt"));
    OnExportFilteredClick(*m_window);
    m_saveAnswers.push_back(std::nullopt); // a cancel keeps the name
    OnExportOtherClick(*m_window);
    m_saveAnswers.push_back(path("both.txt"));
    OnExportOtherClick(*m_window);
    const std::vector<Text> starts{"", path("both.txt"), path("both.txt")};
    EXPECT_EQ(m_saveDialogStarts, starts);
    EXPECT_EQ(ReadFileBytes(path("both.txt")),
              "http://h/a.png\r\nhttp://h/b.jpg\r\nhttp://h/c.mp4\r\nhttp://h/o.css\r\n");
}

} // namespace
