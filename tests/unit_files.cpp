// The file routines on real files in a temporary folder. Paths are the file
// system's own bytes, handed to it unchanged whatever they hold.

#include "files.h"

#include <QTemporaryDir>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "配置" as code page 936 bytes (this file's literals are GBK): bytes that are
// not UTF-8 still name a file.
const Text kGbkName = "配置.txt";

Text utf8(const char8_t *text)
{
    // C++20 u8 literals are char8_t, which does not convert to char, so the pointer is
    // reinterpreted; the bytes reach Text unchanged.
    return reinterpret_cast<const char *>(text);
}

// The names a desktop gives: UTF-8, with a space and a character outside the
// code page.
const Text kUtf8Name = utf8(u8"配置 文件😀.txt");

// Each test gets a fresh temporary folder holding a regular file with "content", a folder, a link
// whose target never exists, a link to the folder and a named pipe; the QTemporaryDir member
// removes it all when the fixture goes.
class FilesTest : public testing::Test
{
protected:
    // An ASSERT failing here stops the test before its body runs, so no test works on a half-built
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The root is kept as bytes so that every later path is built without going through
        // QString again.
        m_root = m_dir.path().toStdString();
        writeRaw("file.txt", "content");
        ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
        // "gone" is never created, so this link has an entry of its own while its target does not;
        // the tests tell apart routines that follow links from those that do not by it.
        ASSERT_EQ(::symlink(path("gone").c_str(), path("dangling").c_str()), 0);
        ASSERT_EQ(::symlink(path("folder").c_str(), path("folder-link").c_str()), 0);
        // Opening this pipe for reading waits for a writer, so any routine that opens it plainly
        // would hang the test.
        ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    }

    // Joined with exactly one slash and no conversion, so tails holding non-UTF-8 bytes reach the
    // system as written.
    Text path(const Text &tail) const { return m_root + "/" + tail; }

    void writeRaw(const Text &tail, const std::string &content) const
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the next line reads it.
        std::ofstream(path(tail), std::ios::binary) << content;
    }

    std::string readRaw(const Text &tail) const
    {
        std::ifstream file(path(tail), std::ios::binary);
        // A missing file leaves the stream failed and gives an empty string rather than an error.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    QTemporaryDir m_dir;
    Text m_root;
};

ByteBlock bytesOf(const std::string &text)
{
    // Copied byte by byte from the string's range, so embedded zeros are kept.
    return ByteBlock(text.begin(), text.end());
}

TEST(RunDirectory, IsTheProgramFilesFolderWithoutTrailingSlash)
{
    char expected[PATH_MAX];
    // realpath resolves links and dot segments, so the comparison is against the canonical form of
    // the build folder.
    ASSERT_NE(::realpath(NORVASK_TEST_BINARY_DIR, expected), nullptr);
    const Text directory = GetRunDirectory();
    EXPECT_EQ(directory, Text(expected));
    EXPECT_NE(directory.back(), '/');
}

// A value, even an empty one, replaces the result; nullopt restores the real folder, which must
// happen before the test ends so later tests see the real one.
TEST(RunDirectory, TestSeamReplacesAndRestores)
{
    const Text real = GetRunDirectory();
    SetRunDirectoryForTest(Text());
    EXPECT_EQ(GetRunDirectory(), "");
    SetRunDirectoryForTest(Text("/opt/norvask"));
    EXPECT_EQ(GetRunDirectory(), "/opt/norvask");
    SetRunDirectoryForTest(std::nullopt);
    EXPECT_EQ(GetRunDirectory(), real);
}

// The folder part drops the last slash and keeps anything before it: "a//b" keeps one slash, "/"
// gives two empty parts, and a path without a slash has an empty folder.
TEST(PathParts, SplitAtTheLastSlash)
{
    const struct
    {
        Text path;
        Text folder;
        Text name;
    } cases[] = {
        {"/usr/lib/libc.so.6", "/usr/lib", "libc.so.6"},
        {"/program", "", "program"},
        {"/", "", ""},
        {"folder/", "folder", ""},
        {"name", "", "name"},
        {"", "", ""},
        {"a//b", "a/", "b"},
        {"/\xC5\xE4\xD6\xC3/Vadida.exe", "/\xC5\xE4\xD6\xC3", "Vadida.exe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOfPath(c.path), c.folder);
        EXPECT_EQ(NameOfPath(c.path), c.name);
    }
}

TEST_F(FilesTest, ReadLinkTargetGivesTheStoredTarget)
{
    // The target is relative and does not exist; it is stored, not resolved.
    ASSERT_EQ(::symlink("relative/target", path("relative-link").c_str()), 0);
    // The stored text comes back as given, relative or absolute; a regular file, a missing path
    // and an empty path all give an empty result.
    EXPECT_EQ(ReadLinkTarget(path("dangling")), path("gone"));
    EXPECT_EQ(ReadLinkTarget(path("folder-link")), path("folder"));
    EXPECT_EQ(ReadLinkTarget(path("relative-link")), "relative/target");
    EXPECT_EQ(ReadLinkTarget(path("file.txt")), "");
    EXPECT_EQ(ReadLinkTarget(path("missing")), "");
    EXPECT_EQ(ReadLinkTarget(""), "");
}

// The dangling link and the pipe count as existing, so the check looks at the entry itself; a
// regular file used as a folder gives false.
TEST_F(FilesTest, CheckFileExistsFindsFilesFoldersAndLinks)
{
    writeRaw(kGbkName, "x");
    const struct
    {
        Text path;
        bool exists;
    } cases[] = {
        {path("file.txt"), true},
        {path("folder"), true},
        {path("dangling"), true},
        {path(kGbkName), true},
        {path("pipe"), true},
        {path("missing"), false},
        {path("file.txt/inside"), false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckFileExists(c.path), c.exists) << c.path;
}

// The link to the folder gives 16, so links are followed here; the dangling link gives 0.
TEST_F(FilesTest, PathIsDirectoryGivesSixteenForFoldersOnly)
{
    const struct
    {
        Text path;
        int result;
    } cases[] = {
        {path("folder"), 16},
        {path("folder-link"), 16},
        {m_root + "/", 16},
        {path("file.txt"), 0},
        {path("dangling"), 0},
        {path("missing"), 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathIsDirectory(c.path), c.result) << c.path;
}

TEST_F(FilesTest, ReadWholeFileGivesEveryByte)
{
    // The length is given because the literal holds a zero byte, which would otherwise end the
    // string after "mp4".
    const std::string withZero("mp4\0flv\r\n", 9);
    writeRaw("zero.txt", withZero);
    writeRaw("empty.txt", "");
    writeRaw(kGbkName, "网址");
    writeRaw(kUtf8Name, "mp4");
    const struct
    {
        Text path;
        std::string content;
    } cases[] = {
        {path("file.txt"), "content"},
        {path("zero.txt"), withZero},
        {path("empty.txt"), ""},
        {path(kGbkName), "网址"},
        {path(kUtf8Name), "mp4"},
        {path("missing"), ""},
        {path("folder"), ""},
        // Not regular files: neither waits for a writer nor reads forever.
        {path("pipe"), ""},
        {"/dev/zero", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadWholeFile(c.path), bytesOf(c.content)) << c.path;
}

// One 'b' at offset 123456 in 300 KiB of 'a', so a block that is dropped, repeated or read out of
// place changes the result.
TEST_F(FilesTest, ReadWholeFileReadsLargeFiles)
{
    std::string large(300 * 1024, 'a');
    large[123456] = 'b';
    writeRaw("large.bin", large);
    EXPECT_EQ(ReadWholeFile(path("large.bin")), bytesOf(large));
}

// Existing files are cut to the new length: "shorter.txt" must read exactly "mp4" afterwards, and
// writing zero bytes leaves an empty file that still exists.
TEST_F(FilesTest, WriteWholeFileCreatesAndTruncates)
{
    const struct
    {
        Text tail;
        std::string before; // empty: the file does not exist yet
        std::string written;
    } cases[] = {
        {"new.txt", "", "jpg|png|mp4"}, {"shorter.txt", "a much longer earlier text", "mp4"},
        {"emptied.txt", "old", ""},     {kGbkName, "", "网址\r\n"},
        {kUtf8Name, "", "jpg"},
    };
    for (const auto &c : cases) {
        // An empty "before" means the file is not created first, so these cases test creation.
        if (!c.before.empty())
            writeRaw(c.tail, c.before);
        EXPECT_TRUE(WriteWholeFile(path(c.tail), bytesOf(c.written))) << c.tail;
        EXPECT_TRUE(CheckFileExists(path(c.tail))) << c.tail;
        EXPECT_EQ(readRaw(c.tail), c.written) << c.tail;
    }
}

// A folder, a missing parent, a regular file as parent, a pipe and an empty path all fail;
// afterwards the folder and file.txt must be as they were.
TEST_F(FilesTest, WriteWholeFileFailsWhereItCannotOpen)
{
    const Text cases[] = {path("folder"), path("missing/config.txt"), path("file.txt/inside"),
                          path("pipe"), ""};
    for (const Text &target : cases)
        EXPECT_FALSE(WriteWholeFile(target, bytesOf("text"))) << target;
    EXPECT_EQ(PathIsDirectory(path("folder")), 16);
    EXPECT_EQ(readRaw("file.txt"), "content");
}

// With a reader at its other end a pipe could be opened for writing; it is
// still not a file, so nothing goes into it.
TEST_F(FilesTest, WriteWholeFileWritesNothingIntoAPipeWithAReader)
{
    // O_NONBLOCK lets the read end of the pipe open without a writer; once it is open, a writer's
    // open would no longer wait.
    const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(WriteWholeFile(path("pipe"), bytesOf("text")));
    char buffer[8];
    // With no writer left the read returns 0; had "text" gone into the pipe it would return 4.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);
    ::close(reader);
}

TEST_F(FilesTest, WriteWholeFileLeavesAFileHeldByAnotherWriter)
{
    const int other = ::open(path("file.txt").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // flock locks belong to this descriptor, so an open of the same file elsewhere still meets the
    // lock.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(WriteWholeFile(path("file.txt"), bytesOf("new")));
    ::close(other);
    EXPECT_EQ(readRaw("file.txt"), "content");
    // Closing the descriptor releases the lock, after which the same write succeeds.
    EXPECT_TRUE(WriteWholeFile(path("file.txt"), bytesOf("new")));
    EXPECT_EQ(readRaw("file.txt"), "new");
}

TEST_F(FilesTest, WriteWholeFileFailsOnAReadOnlyFile)
{
    // Root ignores permission bits, so the failure cannot be shown.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write a read-only file";
    ASSERT_EQ(::chmod(path("file.txt").c_str(), 0444), 0);
    EXPECT_FALSE(WriteWholeFile(path("file.txt"), bytesOf("new")));
    EXPECT_EQ(readRaw("file.txt"), "content");
}

} // namespace
