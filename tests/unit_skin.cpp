// Finding the skin engine and attaching the skin, against stand-in skin
// engines built in tests/skin_fixtures and candidate folders in a temporary
// directory; the run and system directories come through their test seams.

#include "dll.h"
#include "embedded_skin.h"
#include "files.h"
#include "fixture_libraries.h"
#include "skin.h"
#include "skin_fixtures/skin_fixture_call.h"
#include "system_paths.h"
#include "test_names.h"

#include <QTemporaryDir>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the stand-in engine at `path` last received; nullptr when it is not
// loaded.
const SkinFixtureCall *lastCallOf(const Text &path)
{
    // RTLD_NOLOAD only returns a handle when the library is already in the process, so this never
    // loads a fresh copy; it does take an extra reference, which the dlclose below gives back.
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    // A library without the SkinFixtureLastCall export gives a null symbol, and the function then
    // returns nullptr rather than calling through it.
    auto *lastCall =
        reinterpret_cast<SkinFixtureLastCallFunction *>(::dlsym(handle, "SkinFixtureLastCall"));
    ::dlclose(handle); // still held by the registry
    return lastCall ? lastCall() : nullptr;
}

// Creates or truncates the file and writes a single byte, so the candidate exists as a regular,
// non-empty file that is not a loadable library.
void touch(const Text &path)
{
    std::ofstream(path, std::ios::binary) << "x";
}

class SkinTest : public testing::Test
{
protected:
    // Each test starts with the seams pointing into its own temporary folder, no library held and
    // no path chosen, so a choice or a load from an earlier test cannot leak into this one.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // m_root is the full form of the temporary path, so every path built from it compares
        // equal to what the code under test stores.
        m_root = FullPathOf(m_dir.path().toStdString());
        std::filesystem::create_directories(runDir());
        std::filesystem::create_directories(systemDir());
        SetRunDirectoryForTest(runDir());
        SetSystemDirectoryForTest(systemDir());
        ReleaseHeldDllsForTest();
        SkinLibraryPath.clear();
    }
    // Passing std::nullopt drops the directory overrides, and the registry and chosen path are
    // emptied again so later suites see neither.
    void TearDown() override
    {
        SetRunDirectoryForTest(std::nullopt);
        SetSystemDirectoryForTest(std::nullopt);
        ReleaseHeldDllsForTest();
        SkinLibraryPath.clear();
    }

    // Both candidates carry the engine's file name, one in the run folder and one in the system
    // folder; the folders exist but the files only once a test touches them.
    Text runDir() const { return m_root + "/run"; }
    Text systemDir() const { return m_root + "/system"; }
    Text runCandidate() const { return runDir() + "/SkinH_EL.dll"; }
    Text systemCandidate() const { return systemDir() + "/SkinH_EL.dll"; }
    Text path(const Text &tail) const { return m_root + "/" + tail; }

    QTemporaryDir m_dir;
    Text m_root;
};

// --- LocateSkinLibrary ------------------------------------------------------

enum class Given { Empty, Missing, File, Folder };
// The order of these values must match the expected array in ChoosesAsTheCandidatesExist, which is
// indexed by static_cast<int>(chosen).
enum class Chosen { Empty, Given, Run, System };

struct LocateCase
{
    const char *name;
    Given given;
    Text before; // put around the given path
    Text after;
    // Whether the run or system candidate file is created before the call.
    bool runExists;
    bool systemExists;
    Chosen chosen;
};

// The expected choices rank candidates: a given path that exists, as a file or as a folder, beats
// the system copy, which beats the run copy; a missing given path loses to any existing copy but
// is still kept when none exists. "\xA1\xA1" is the double-byte space that TrimSpaces removes, and
// the trimmed path is what gets checked and stored.
const LocateCase kLocateCases[] = {
    {"nothing anywhere", Given::Empty, "", "", false, false, Chosen::Empty},
    {"run copy only", Given::Empty, "", "", true, false, Chosen::Run},
    {"system copy only", Given::Empty, "", "", false, true, Chosen::System},
    {"both copies: system wins", Given::Empty, "", "", true, true, Chosen::System},
    {"missing given path: system wins", Given::Missing, "", "", true, true, Chosen::System},
    {"missing given path alone stays", Given::Missing, "", "", false, false, Chosen::Given},
    {"existing given path wins", Given::File, "", "", true, true, Chosen::Given},
    {"given folder wins", Given::Folder, "", "", true, true, Chosen::Given},
    {"ASCII spaces trimmed", Given::File, "  ", " ", true, true, Chosen::Given},
    {"double-byte spaces trimmed", Given::File, "\xA1\xA1 ", "\xA1\xA1", true, true, Chosen::Given},
    {"spaces trimmed from a missing path", Given::Missing, " \xA1\xA1", "  ", false, false,
     Chosen::Given},
};

class LocateSkinLibraryCases : public SkinTest, public testing::WithParamInterface<LocateCase>
{
};

TEST_P(LocateSkinLibraryCases, ChoosesAsTheCandidatesExist)
{
    const LocateCase &c = GetParam();
    Text given;
    // The "absent" folder is never created, so this path cannot exist.
    if (c.given == Given::Missing)
        given = path("absent/SkinH_EL.dll");
    if (c.given == Given::File) {
        given = path("given.dll");
        touch(given);
    }
    if (c.given == Given::Folder) {
        given = path("folder.dll");
        std::filesystem::create_directory(given);
    }
    if (c.runExists)
        touch(runCandidate());
    if (c.systemExists)
        touch(systemCandidate());

    // The expectation compares with the untrimmed given path, so spaces placed before and after
    // must be removed, not kept.
    LocateSkinLibrary(c.before + given + c.after);

    const Text expected[] = {"", given, runCandidate(), systemCandidate()};
    EXPECT_EQ(SkinLibraryPath, expected[static_cast<int>(c.chosen)]);
}

INSTANTIATE_TEST_SUITE_P(Candidates, LocateSkinLibraryCases, testing::ValuesIn(kLocateCases),
                         ByCaseName());

// Tabs are not trimmed, so "\t" + given names no existing file and the system copy wins; once that
// copy is gone, only the trailing space is removed and the missing path is kept with its tab.
TEST_F(SkinTest, TabsAroundTheGivenPathAreKept)
{
    const Text given = path("given.dll");
    touch(given);
    touch(systemCandidate());

    LocateSkinLibrary("\t" + given);
    EXPECT_EQ(SkinLibraryPath, systemCandidate());

    ::unlink(systemCandidate().c_str());
    LocateSkinLibrary(given + "\t ");
    EXPECT_EQ(SkinLibraryPath, given + "\t");
}

// The run copy exists throughout; after an empty argument the earlier given path is not remembered
// and the run copy is chosen.
TEST_F(SkinTest, EachCallReplacesTheEarlierChoice)
{
    touch(runCandidate());
    const Text given = path("given.dll");
    touch(given);
    LocateSkinLibrary(given);
    ASSERT_EQ(SkinLibraryPath, given);
    LocateSkinLibrary("");
    EXPECT_EQ(SkinLibraryPath, runCandidate());
}

// The expected path has exactly one slash before the file name, even though the system directory
// already ends in one.
TEST_F(SkinTest, SystemDirectoryEndingInSlashGetsNoSecondOne)
{
    SetSystemDirectoryForTest(systemDir() + "/");
    touch(systemCandidate());
    LocateSkinLibrary("");
    EXPECT_EQ(SkinLibraryPath, systemCandidate());
}

// Makes `root` this process's root directory (as root, or in a user
// namespace of its own); meant for a forked child.
bool enterRoot(const Text &root)
{
    // Plain chroot needs root; otherwise a new user namespace gives this process the right to
    // chroot within it. Both change the whole process, so only a child should call this.
    return ::chroot(root.c_str()) == 0 ||
           (::unshare(CLONE_NEWUSER) == 0 && ::chroot(root.c_str()) == 0);
}

// Probes in a throwaway child whether chroot works here, leaving the test process's root and
// namespaces untouched; std::_Exit skips exit handlers and test teardown inside the fork.
bool canEnterRoot(const Text &root)
{
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(enterRoot(root) ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The engine file sits at the temporary root, so after chroot there it is "/SkinH_EL.dll"; exit
// code 3 tells a failed chroot apart from a wrong choice, and the system directory points nowhere
// so that only the run copy can be found.
TEST_F(SkinTest, RootRunDirectoryGivesOneSlash)
{
    // In a child whose root is the temporary folder, "/" is the run directory.
    touch(path("SkinH_EL.dll"));
    const Text root = m_root;
    if (!canEnterRoot(root))
        GTEST_SKIP() << "this system lets the test change no root directory";
    EXPECT_EXIT(
        {
            if (!enterRoot(root))
                std::_Exit(3);
            SetRunDirectoryForTest(Text());
            SetSystemDirectoryForTest(Text("/nowhere"));
            LocateSkinLibrary("");
            std::_Exit(SkinLibraryPath == "/SkinH_EL.dll" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// --- GetSystemDirectoryWithSlash --------------------------------------------

TEST(SystemDirectory, GetsOneTrailingSlash)
{
    // A 254-byte directory plus its terminator exactly fills the 255-byte buffer; one byte more
    // and the buffer keeps the spaces it started with, to which the slash is still added. An empty
    // report becomes "/".
    const struct
    {
        Text reported;
        Text expected;
    } cases[] = {
        {"/usr/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu/"},
        {"/opt/lib/", "/opt/lib/"},
        {"/", "/"},
        {"", "/"},
        {Text(254, 'd'), Text(254, 'd') + "/"},
        // Too long for the 255-byte buffer: nothing is written.
        {Text(255, 'd'), MakeSpaceText(255) + "/"},
    };
    // EXPECT_EQ does not stop the loop, so the override is always reset after the last case.
    for (const auto &c : cases) {
        SetSystemDirectoryForTest(c.reported);
        EXPECT_EQ(GetSystemDirectoryWithSlash(), c.expected) << c.reported;
    }
    SetSystemDirectoryForTest(std::nullopt);
}

// --- AttachSkinResource -----------------------------------------------------

enum class Library { AnswersZero, AnswersOne, WithoutExport, Folder, TextFile, Missing, None };

struct AttachCase
{
    const char *name;
    Library library;
    bool attached;
    bool held; // the library stays loaded afterwards
};

// Only the engine answering 0 attaches; an engine answering 1 is still loaded and held, while
// every other library fails before anything is held.
const AttachCase kAttachCases[] = {
    {"engine answering 0", Library::AnswersZero, true, true},
    {"engine answering 1", Library::AnswersOne, false, true},
    {"library without the export", Library::WithoutExport, false, false},
    {"folder", Library::Folder, false, false},
    {"file that is no library", Library::TextFile, false, false},
    {"missing file", Library::Missing, false, false},
    {"no path", Library::None, false, false},
};

class AttachSkinResourceCases : public SkinTest, public testing::WithParamInterface<AttachCase>
{
protected:
    // The three engines are built fixture libraries; the folder, text file and missing cases all
    // use the engine's file name under the temporary root, and None gives an empty path.
    Text libraryPath(Library library)
    {
        switch (library) {
        case Library::AnswersZero:
            return SkinFixtureLibrary("skin_answers_zero");
        case Library::AnswersOne:
            return SkinFixtureLibrary("skin_answers_one");
        case Library::WithoutExport:
            return SkinFixtureLibrary("skin_without_export");
        case Library::Folder:
            std::filesystem::create_directory(path("SkinH_EL.dll"));
            return path("SkinH_EL.dll");
        case Library::TextFile:
            touch(path("SkinH_EL.dll"));
            return path("SkinH_EL.dll");
        case Library::Missing:
            return path("SkinH_EL.dll");
        case Library::None:
            break;
        }
        return {};
    }
};

TEST_P(AttachSkinResourceCases, AttachesOnlyWhenTheEngineAnswersZero)
{
    const AttachCase &c = GetParam();
    const Text library = libraryPath(c.library);
    LocateSkinLibrary(library);
    // No run or system copy exists here, so LocateSkinLibrary must keep each given path as it is,
    // including a missing or empty one.
    ASSERT_EQ(SkinLibraryPath, library);

    EXPECT_EQ(AttachSkinResource(EmbeddedSkin()), c.attached);

    EXPECT_EQ(HeldDllPathsForTest().size(), c.held ? 1u : 0u);
    // The library lacking the export must be unloaded, not only left out of the held list.
    if (c.library == Library::WithoutExport) {
        EXPECT_FALSE(IsLibraryLoaded(library));
    }
    EXPECT_EQ(TakeBoundExport(), nullptr) << "no binding outlives the attach";
}

INSTANTIATE_TEST_SUITE_P(Libraries, AttachSkinResourceCases, testing::ValuesIn(kAttachCases),
                         ByCaseName());

// The data pointer must equal the skin's own buffer, so the bytes reach the engine without a copy;
// with no extra arguments there is no text and the three numbers are 0.
TEST_F(SkinTest, PassesTheSkinAndTheOptionalArguments)
{
    const Text engine = SkinFixtureLibrary("skin_answers_zero");
    LocateSkinLibrary(engine);
    const ByteBlock &skin = EmbeddedSkin();

    ASSERT_TRUE(AttachSkinResource(skin));
    const SkinFixtureCall *call = lastCallOf(engine);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->data, skin.data());
    EXPECT_EQ(call->size, GetBytesLength(skin));
    EXPECT_FALSE(call->hasText);
    EXPECT_EQ(call->a, 0);
    EXPECT_EQ(call->b, 0);
    EXPECT_EQ(call->c, 0);

    // The same call record is read again without a new lookup, so the engine updates it in place
    // on each call.
    const ByteBlock small = {1, 2, 3};
    ASSERT_TRUE(AttachSkinResource(small, "dark", 7, -8, 9));
    EXPECT_EQ(call->size, 3);
    EXPECT_TRUE(call->hasText);
    EXPECT_STREQ(call->text, "dark");
    EXPECT_EQ(call->a, 7);
    EXPECT_EQ(call->b, -8);
    EXPECT_EQ(call->c, 9);
}

// A count of 2 in one record together with a single held path shows that both attaches went to the
// one loaded copy.
TEST_F(SkinTest, ASecondAttachLoadsNothingNew)
{
    const Text engine = SkinFixtureLibrary("skin_answers_zero");
    LocateSkinLibrary(engine);
    ASSERT_TRUE(AttachSkinResource(EmbeddedSkin()));
    ASSERT_TRUE(AttachSkinResource(EmbeddedSkin()));

    EXPECT_EQ(HeldDllPathsForTest(), std::vector<Text>{engine});
    const SkinFixtureCall *call = lastCallOf(engine);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->count, 2) << "both calls reached the same loaded copy";
}

TEST_F(SkinTest, ARefusingEngineStaysLoaded)
{
    const Text engine = SkinFixtureLibrary("skin_answers_one");
    LocateSkinLibrary(engine);
    EXPECT_FALSE(AttachSkinResource(EmbeddedSkin()));
    EXPECT_TRUE(IsLibraryLoaded(engine));
}

// A found export stays bound until TakeBoundExport takes it; after a lookup of a missing export
// there is nothing to take.
TEST_F(SkinTest, HasExportBindsTheNextCall)
{
    SkinLibraryPath = SkinFixtureLibrary("skin_answers_zero");
    EXPECT_TRUE(SkinLibraryHasExport("SkinH_AttachRes"));
    EXPECT_NE(TakeBoundExport(), nullptr);
    EXPECT_FALSE(SkinLibraryHasExport("SkinH_Missing"));
    EXPECT_EQ(TakeBoundExport(), nullptr);
}

// The binding made by BindNextDllCall survives a lookup on a path that does not exist, so it is
// still there to take.
TEST_F(SkinTest, HasExportOnAMissingPathLeavesAPendingBinding)
{
    ASSERT_TRUE(BindNextDllCall(SkinFixtureLibrary("skin_answers_zero"), "SkinH_AttachRes"));
    SkinLibraryPath = path("absent.dll");
    EXPECT_FALSE(SkinLibraryHasExport("SkinH_AttachRes"));
    EXPECT_NE(TakeBoundExport(), nullptr);
}

} // namespace
