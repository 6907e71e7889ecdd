/*
 * Checks the folders the platform reports for the program and for its saved data, and that the
 * system layer can be started again after it was shut down.
 */
#include "platform/System.h"
#include "tests/io/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(System, BaseAndPreferencePaths)
{
    std::string base = platform::GetBasePath();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.back(), '/');
    // The base path is the folder of the running program, here the test binary itself.
    EXPECT_TRUE(std::filesystem::exists(base + "test_platform"));

    TempDir dir;
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied because a later setenv may overwrite or free the string getenv points to.
    std::string saved = oldData ? oldData : "";
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    std::string pref = platform::GetPrefPath("quarndell", "quarndell");
    // The variable is put back before the first ASSERT, since a failing ASSERT leaves the test at
    // once and would skip it.
    if (oldData)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(pref.empty());
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(pref.rfind(dir.Path(), 0), 0u) << pref;
    EXPECT_NE(pref.find("quarndell"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(pref)) << "the platform creates the folder";
}

TEST(System, InitAndQuit)
{
    // The test harness selects SDL's dummy video driver.
    ASSERT_TRUE(platform::InitSystem()) << platform::LastError();
    platform::QuitSystem();
    ASSERT_TRUE(platform::InitSystem()) << platform::LastError();
    platform::QuitSystem();
}
