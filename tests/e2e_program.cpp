// The program as built, started in a copy of the build folder: it shows its
// start page from a local server, runs its engine's helper processes as
// Vadida.exe, and ends one left over from an earlier run when it starts.

#include "event_loop_wait.h"
#include "http_test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

namespace fs = std::filesystem;

namespace {

std::string readProc(int pid, const char *entry)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + entry);
    return {std::istreambuf_iterator<char>(in), {}};
}

int parentOf(int pid)
{
    const std::string stat = readProc(pid, "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    int parent = 0;
    char state = 0;
    std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent);
    return parent;
}

bool descendsFrom(int pid, int ancestor)
{
    for (int p = pid; p > 1; p = parentOf(p))
        if (p == ancestor)
            return true;
    return false;
}

// Processes below `ancestor` whose executable is named Vadida.exe.
int helperProcessesOf(int ancestor)
{
    int count = 0;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        std::error_code error;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe.filename() == "Vadida.exe" && descendsFrom(pid, ancestor))
            ++count;
    }
    return count;
}

class ProgramAsBuilt : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_server.start());
        m_server.addText("/start.html",
                         "<!doctype html><title>start</title><link rel=icon href=data:,>",
                         "text/html");
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_program, &m_stale}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_server.stop();
    }

    // Puts the program and a copy of its config folder into `folder`.
    void install(const fs::path &folder)
    {
        m_dir = folder;
        fs::create_directories(m_dir);
        fs::copy(fs::path(NORVASK_BUILD_DIR) / "config", m_dir / "config",
                 fs::copy_options::recursive);
        fs::copy_file(fs::path(NORVASK_TEST_BINARY_DIR) / "norvask_with_start_page",
                      m_dir / "norvask");
    }

    void startProgram()
    {
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QFile::decodeName((m_dir / "norvask").c_str()),
                        {QString::fromStdString(m_server.url("/start.html"))});
        ASSERT_TRUE(m_program.waitForStarted());
    }

    // The engine loaded (the start page is asked for) and runs its helper
    // processes under their name.
    void expectStartPageAndHelpers()
    {
        EXPECT_TRUE(m_server.waitFor(
            [](const auto &log) {
                return std::any_of(log.begin(), log.end(),
                                   [](const auto &r) { return r.request.path == "/start.html"; });
            },
            std::chrono::seconds(60)));
        const int pid = static_cast<int>(m_program.processId());
        EXPECT_TRUE(WaitInEventLoop([pid] { return helperProcessesOf(pid) > 0; }, 30000));
        EXPECT_EQ(m_program.state(), QProcess::Running);
    }

    QTemporaryDir m_temp;
    fs::path m_dir;
    HttpTestServer m_server;
    QProcess m_program;
    QProcess m_stale;
};

TEST_F(ProgramAsBuilt, ShowsItsStartPageRunsVadidaAndEndsAStaleOne)
{
    install(m_temp.path().toStdString());
    // A left-over helper of an earlier run, by its name.
    fs::create_directories(m_dir / "stale");
    fs::copy_file("/bin/sleep", m_dir / "stale" / "Vadida.exe");
    m_stale.start(QString::fromStdString((m_dir / "stale" / "Vadida.exe").string()),
                  {QStringLiteral("300")});
    ASSERT_TRUE(m_stale.waitForStarted());

    startProgram();

    EXPECT_TRUE(m_stale.waitForFinished(30000)) << "the stale Vadida.exe was not ended";
    expectStartPageAndHelpers();
}

// A program folder named as on a Chinese desktop, with a space: the engine
// library and its helper are found by the folder's own bytes.
TEST_F(ProgramAsBuilt, RunsFromAFolderWithAChineseNameAndASpace)
{
    install(fs::path(m_temp.path().toStdString()) /
            reinterpret_cast<const char *>(u8"桌面/我的 程序"));
    startProgram();
    expectStartPageAndHelpers();
}

} // namespace
