/*
 * Checks the case-blind comparisons, their use as a sort order, and the exact text of a logged
 * warning.
 */
#include "io/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(Strings, CaseInsensitiveComparisons)
{
    EXPECT_TRUE(EqualsIgnoreCase("abc", "ABC"));
    EXPECT_FALSE(EqualsIgnoreCase("abc", "abcd"));
    EXPECT_TRUE(LessIgnoreCase("a", "B"));
    EXPECT_TRUE(LessIgnoreCase("abc", "ABCD"));
    // Names that differ only in case are equal: neither is less than the other.
    EXPECT_FALSE(LessIgnoreCase("abc", "ABC"));
    EXPECT_FALSE(LessIgnoreCase("ABC", "abc"));
    EXPECT_TRUE(StartsWithIgnoreCase("Replays", "RE"));
    EXPECT_FALSE(StartsWithIgnoreCase("RE", "Replays"));
    EXPECT_TRUE(StartsWithIgnoreCase("", ""));
    // Bytes above 127 do not fold and compare as unsigned.
    EXPECT_TRUE(LessIgnoreCase("z", "\xC3\xA9"));
}

TEST(Strings, SortsAsStrictWeakOrder)
{
    std::vector<std::string> names{"beta", "Alpha", "ALPHA2", "alpha", "Beta"};
    // A stable sort keeps equal names in input order, so Alpha stays before alpha and beta before
    // Beta. An order that told cases apart could swap them.
    std::stable_sort(names.begin(), names.end(), LessIgnoreCase);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "ALPHA2", "beta", "Beta"}));
}

TEST(Strings, WarningLogFormat)
{
    testing::internal::CaptureStdout();
    LogWarning("");
    LogWarning("x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: \nWARNING: x\n");
}
