/*
 * Loads small TOML texts into sample records, writes records back out, and compares the fields,
 * the listed wrong values and the re-parsed text. LoadOuter reads fields straight from the top
 * level, while the wrong-value and round-trip tests put the record in a table named outer. The
 * records start with recognisable values, so a field that a load skipped can be told from one it
 * filled. Output text is read after the output archive has been destroyed, because that is when it
 * gets printed.
 */
#include "config/TomlArchive.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cereal/types/array.hpp>
#include <cereal/types/vector.hpp>

using cereal::make_nvp;

namespace {

struct Inner {
    int a = 1;
    std::string s = "x";
    template <class Ar> void serialize(Ar& ar) { ar(make_nvp("a", a), make_nvp("s", s)); }
};

struct Empty {
    template <class Ar> void serialize(Ar&) {}
};

struct Outer {
    bool flag = false;
    unsigned u = 7;
    // No text in these tests stores a 9 here, so a 9 after loading marks an element that was left
    // alone.
    std::array<int, 5> arr{{9, 9, 9, 9, 9}};
    std::vector<std::string> names{"keep"};
    Inner inner;
    std::vector<Inner> list;
    template <class Ar> void serialize(Ar& ar)
    {
        ar(make_nvp("flag", flag), make_nvp("u", u), make_nvp("arr", arr), make_nvp("names", names),
           make_nvp("inner", inner), make_nvp("list", list));
    }
};

Outer LoadOuter(const std::string& text)
{
    Outer o;
    cereal::TomlInputArchive ar(text);
    // Calling serialize directly, not ar(o), hands over the fields one by one, so their names are
    // looked up at the root of the text.
    o.serialize(ar);  // the fields at the top level
    return o;
}

std::string Save(const Outer& o)
{
    // The stream is declared outside the block, since the archive writes to it while being
    // destroyed and str() must come after that.
    std::ostringstream out;
    {
        cereal::TomlOutputArchive ar(out);
        ar(make_nvp("outer", o));
    }
    return out.str();
}

}  // namespace

TEST(TomlArchive, LenientLoads)
{
    struct Case {
        const char* text;
        int arr[5];
        unsigned u;
        bool flag;
    };
    // Out-of-range numbers wrap to 32 bits: 4294967301 is 4294967296 + 5, so u becomes 5, and -1
    // becomes 0xFFFFFFFF.
    const Case cases[] = {
        {"", {9, 9, 9, 9, 9}, 7, false},
        {"u = 'five'\nflag = 1", {9, 9, 9, 9, 9}, 7, false},  // wrong types keep defaults
        {"u = 4294967301", {9, 9, 9, 9, 9}, 5, false},        // beyond 32 bits: low bits
        {"u = -1\nflag = true", {9, 9, 9, 9, 9}, 0xFFFFFFFFu, true},
        {"arr = [1, 2]", {1, 2, 9, 9, 9}, 7, false},       // short array
        {"arr = [1, 'x', 3]", {1, 9, 3, 9, 9}, 7, false},  // index still advances
        {"arr = [1, 2, 3, 4, 5, 6, 7]", {1, 2, 3, 4, 5}, 7, false},
        {"arr = 3", {9, 9, 9, 9, 9}, 7, false},  // not an array
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outer o = LoadOuter(c.text);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(o.arr[i], c.arr[i]) << i;
        EXPECT_EQ(o.u, c.u);
        EXPECT_EQ(o.flag, c.flag);
    }
}

// What a lenient load left out is listed with its key and value, so it can be reported.
TEST(TomlArchive, WrongValuesAreListedWithTheirKeys)
{
    struct Case {
        const char* text;
        std::vector<std::string> wrong;
    };
    // Reading order is that of serialize, so flag is listed before u although the text has u
    // first. The short array in the first case is not an error, as absent elements are not listed.
    const Case cases[] = {
        {"u = 5\nflag = true\narr = [1, 2]", {}},
        {"u = 'five'\nflag = 1", {"outer.flag = 1", "outer.u = 'five'"}},  // in reading order
        {"arr = [1, 'x', 3.5]", {"outer.arr[1] = 'x'", "outer.arr[2] = 3.5"}},
        {"arr = 3", {"outer.arr = 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The header line moves the case's keys into the outer table, which gives the listed paths
        // their "outer." prefix.
        cereal::TomlInputArchive ar(std::string("[outer]\n") + c.text);
        Outer o;
        ar(make_nvp("outer", o));
        EXPECT_EQ(ar.WrongValues(), c.wrong);
    }
}

TEST(TomlArchive, MissingTableKeepsRecordAndVectorOfStringsFollowsArray)
{
    // The number 2 cannot become a string, yet it still takes a slot: the vector grows to three
    // and the new element stays empty.
    Outer o = LoadOuter("names = ['a', 2, 'c']\n[inner]\na = 5\n");
    EXPECT_EQ(o.inner.a, 5);
    EXPECT_EQ(o.inner.s, "x");
    ASSERT_EQ(o.names.size(), 3u);
    EXPECT_EQ(o.names[0], "a");
    EXPECT_EQ(o.names[1], "");
    EXPECT_EQ(o.names[2], "c");

    Outer missing = LoadOuter("u = 3");
    EXPECT_EQ(missing.inner.a, 1);
    EXPECT_EQ(missing.inner.s, "x");
    EXPECT_TRUE(missing.names.empty());  // a missing list empties the vector
}

TEST(TomlArchive, RoundTripNestedRecordsAndArraysOfTables)
{
    Outer o;
    o.flag = true;
    // Above the signed 32-bit maximum of 2147483647, so sign extension on the way out would store
    // -294967296 instead.
    o.u = 4000000000u;
    o.arr = {{-1, 2, -3, 4, -5}};
    o.names = {"one", "two"};
    o.inner = {42, "deep"};
    o.list = {{1, "p"}, {2, "q"}};
    std::string text = Save(o);

    cereal::TomlInputArchive ar(text);
    Outer back;
    // Emptied so that the names compared below can come from the text alone.
    back.names.clear();
    ar(make_nvp("outer", back));
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.u, 4000000000u);
    EXPECT_EQ(back.arr, o.arr);
    EXPECT_EQ(back.names, o.names);
    EXPECT_EQ(back.inner.a, 42);
    EXPECT_EQ(back.inner.s, "deep");
    ASSERT_EQ(back.list.size(), 2u);
    EXPECT_EQ(back.list[1].a, 2);
    EXPECT_EQ(back.list[1].s, "q");

    // Integers are plain 64-bit TOML integers: unsigned values are not sign-extended.
    const toml::table& root = ar.Root();
    EXPECT_EQ(root["outer"]["u"].value<int64_t>(), 4000000000ll);
    EXPECT_TRUE(root["outer"]["arr"].is_array());
    EXPECT_TRUE(root["outer"]["list"][0].is_table());
}

TEST(TomlArchive, OutputNamesAndEmptyRecords)
{
    std::ostringstream out;
    {
        cereal::TomlOutputArchive ar(out);
        // Values without a name are stored as value0, value1 and so on, counted in the order they
        // are passed.
        ar(1, true);
        ar(make_nvp("empty", Empty()));
        EXPECT_EQ(out.str(), "");  // nothing is printed before the archive ends
    }
    std::string text = out.str();
    // Must stop the test on failure, because calling back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    toml::table t = toml::parse(text);
    EXPECT_EQ(t["value0"].value<int64_t>(), 1);
    EXPECT_EQ(t["value1"].value<bool>(), true);
    ASSERT_TRUE(t["empty"].is_table());
    EXPECT_TRUE(t["empty"].as_table()->empty());
}

TEST(TomlArchive, InvalidTextRaisesParseError)
{
    try {
        cereal::TomlInputArchive ar(std::string("[\n"));
        FAIL() << "no exception";
    } catch (const cereal::TomlParseError& e) {
        std::string what = e.what();
        // rfind with position 0 can match at the start alone, which makes this a prefix check.
        EXPECT_EQ(what.rfind("TOML parse error: ", 0), 0u) << what;
        EXPECT_NE(what.find("(line 1)"), std::string::npos) << "the parser's line: " << what;
    }
}
