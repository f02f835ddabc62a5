// Shared libraries called by name: the binding of the next call, and the
// registry that holds up to twenty libraries by their full path. The
// libraries are the stand-in skin engines of tests/skin_fixtures and copies
// of them in a temporary folder.

#include "dll.h"
#include "fixture_libraries.h"

#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets its own temporary folder for its copies of the fixture libraries.
class DllTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The full path of the folder, so that expected paths match the full form the registry
        // keeps.
        m_root = FullPathOf(m_dir.path().toStdString());
        // The registry is shared by the whole program, so it is emptied before and after each
        // test.
        ReleaseHeldDllsForTest();
    }
    void TearDown() override { ReleaseHeldDllsForTest(); }

    Text path(const Text &tail) const { return m_root + "/" + tail; }

    QTemporaryDir m_dir;
    Text m_root;
};

TEST_F(DllTest, BindingWithoutArgumentsOnlyEndsThePendingOne)
{
    using Answer = std::int32_t(const void *, std::int32_t, const char *, std::int32_t,
                                std::int32_t, std::int32_t);
    ASSERT_TRUE(BindNextDllCall(SkinFixtureLibrary("skin_answers_one"), "SkinH_AttachRes"));
    EXPECT_TRUE(BindNextDllCall());
    // The binding with no arguments returns true and drops the pending one, so nothing is called.
    EXPECT_EQ(CallBound<Answer>(nullptr, 0, nullptr, 0, 0, 0), std::nullopt);

    ASSERT_TRUE(BindNextDllCall(SkinFixtureLibrary("skin_answers_one"), "SkinH_AttachRes"));
    EXPECT_EQ(CallBound<Answer>(nullptr, 0, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(CallBound<Answer>(nullptr, 0, nullptr, 0, 0, 0), std::nullopt)
        << "the call ended the binding";
    EXPECT_TRUE(BindNextDllCall());
}

TEST_F(DllTest, LibrariesAreHeldByTheirFullPath)
{
    std::filesystem::create_directory(path("libs"));
    std::filesystem::copy_file(SkinFixtureLibrary("skin_answers_zero"), path("libs/engine.so"));
    ASSERT_EQ(::symlink(path("libs/engine.so").c_str(), path("link.so").c_str()), 0);

    // A path through ".." and a symbolic link both come to the same full path, which is held only
    // once.
    ASSERT_TRUE(BindNextDllCall(path("libs/../libs/engine.so"), "SkinH_AttachRes"));
    ASSERT_TRUE(BindNextDllCall(path("link.so"), "SkinH_AttachRes"));
    EXPECT_EQ(HeldDllPathsForTest(), std::vector<Text>{path("libs/engine.so")});
}

TEST_F(DllTest, LibrariesAreIdentifiedWithoutRegardToCase)
{
    std::filesystem::copy_file(SkinFixtureLibrary("skin_answers_zero"), path("Engine.so"));
    std::filesystem::copy_file(SkinFixtureLibrary("skin_answers_one"), path("ENGINE.so"));

    ASSERT_TRUE(BindNextDllCall(path("Engine.so"), "SkinH_AttachRes"));
    ASSERT_TRUE(BindNextDllCall(path("ENGINE.so"), "SkinH_AttachRes"));
    EXPECT_EQ(HeldDllPathsForTest(), std::vector<Text>{path("Engine.so")});
    // ENGINE.so is taken as the held Engine.so, so it is never loaded itself.
    EXPECT_FALSE(IsLibraryLoaded(path("ENGINE.so")));
}

TEST_F(DllTest, KeepsTwentyLibrariesAndUnloadsTheOldestForTheNext)
{
    std::vector<Text> copies;
    // There are kMaxHeldDlls + 1 copies: twenty fill the registry, and the last one pushes out the
    // oldest.
    for (int i = 0; i <= kMaxHeldDlls; ++i) {
        copies.push_back(path("engine" + std::to_string(i) + ".so"));
        std::filesystem::copy_file(SkinFixtureLibrary("skin_answers_zero"), copies.back());
    }
    for (int i = 0; i < kMaxHeldDlls; ++i)
        ASSERT_TRUE(BindNextDllCall(copies[i], "SkinH_AttachRes")) << i;
    // The registry holds them in the order they were bound.
    ASSERT_EQ(HeldDllPathsForTest(), std::vector<Text>(copies.begin(), copies.end() - 1));

    // Binding a held one again neither loads nor reorders anything.
    ASSERT_TRUE(BindNextDllCall(copies[0], "SkinH_AttachRes"));
    EXPECT_EQ(HeldDllPathsForTest().size(), 20u);
    EXPECT_TRUE(IsLibraryLoaded(copies[0]));

    // A library that fails the test does not push one out.
    EXPECT_FALSE(BindNextDllCall(SkinFixtureLibrary("skin_without_export"), "SkinH_AttachRes"));
    EXPECT_TRUE(IsLibraryLoaded(copies[0]));

    // The twenty-first library pushes out copies[0], the oldest, and unloads it, while copies[1]
    // stays loaded.
    ASSERT_TRUE(BindNextDllCall(copies[kMaxHeldDlls], "SkinH_AttachRes"));
    EXPECT_EQ(HeldDllPathsForTest(), std::vector<Text>(copies.begin() + 1, copies.end()));
    EXPECT_FALSE(IsLibraryLoaded(copies[0]));
    EXPECT_TRUE(IsLibraryLoaded(copies[1]));
}

} // namespace
