// The system library directory: where the program finds it, and how it is
// handed over in a caller's buffer.

#include "files.h"
#include "skin.h"
#include "system_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemDirectory, IsTheFolderOfTheCLibrary)
{
    const Text directory = GetSystemDirectoryWithSlash();
    EXPECT_EQ(directory.front(), '/');
    EXPECT_EQ(directory.back(), '/');
    EXPECT_EQ(PathIsDirectory(directory), 16);
    EXPECT_TRUE(CheckFileExists(directory + "libc.so.6")) << directory;
}

TEST(SystemDirectory, ReportsTheSizeItNeedsWhenTheBufferIsShort)
{
    SetSystemDirectoryForTest(Text("/usr/lib"));
    char buffer[8] = "1234567";
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "1234567");
    char fits[9] = {};
    EXPECT_EQ(GetSystemDirectoryA(fits, sizeof fits), 8);
    EXPECT_STREQ(fits, "/usr/lib");
    SetSystemDirectoryForTest(std::nullopt);
}

} // namespace
