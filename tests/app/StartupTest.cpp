#include "app/Startup.h"
#include "app/StartupSession.h"
#include "config/Settings.h"
#include "tests/io/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Sets (or clears) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

CommandLine Parse(std::vector<std::string> args, const std::string& exeFolder)
{
    std::vector<const char*> argv{"tovak"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), exeFolder);
}

std::string ReadNode(const FsNode& node)
{
    auto r = node.ToReader();
    return io::ReadWholeStream(*r);
}

// A user folder, a data folder and an executable folder, with the environment pointing at the
// first two.
struct Roots : ::testing::Test {
    TempDir dir;
    std::string user = dir / "home/user";
    std::string data = dir / "share/data";
    std::string exe = dir / "bin";
    ScopedEnv userEnv{"QUARNDELL_TEST_USER_DIR", user};
    ScopedEnv dataEnv{"QUARNDELL_DATADIR", data};

    Roots()
    {
        dir.MakeDir("share/data/Setups");
        dir.MakeDir("bin");
    }
};

}  // namespace

TEST_F(Roots, CommandLineOptions)
{
    const std::string cfg = dir / "cfg";
    struct Case {
        std::vector<std::string> args;
        bool configRoot;  // both roots are `cfg`
        int port;
        std::vector<std::string> positional;
    } const cases[] = {
        {{}, false, 0, {}},
        {{"--config-root=" + cfg}, true, 0, {}},
        {{"--config-root", cfg, "tc2"}, true, 0, {"tc2"}},
        {{"--config-root"}, false, 0, {}},                                    // no value
        {{"--config-root", "-x", "tc"}, false, 0, {"tc"}},                    // a dash is no value
        {{"--config-rootx=" + cfg}, false, 0, {}},                            // name only begins with it
        {{"--config-root=/elsewhere", "--config-root=" + cfg}, true, 0, {}},  // the later wins
        {{"--port=1234"}, false, 1234, {}},
        {{"--port", "4321", "tc"}, false, 4321, {"tc"}},
        {{"--port=abc"}, false, 0, {}},
        {{"--port=12ab"}, false, 0, {}},
        {{"--port=0"}, false, 0, {}},
        {{"--port=65535"}, false, 65535, {}},
        {{"--port=65536"}, false, 0, {}},
        {{"--port=-5"}, false, 0, {}},
        {{"--port=99999999999"}, false, 0, {}},
        {{"--port1=77"}, false, 0, {}},
        {{"--port"}, false, 0, {}},
        {{"-port=5", "-config-root", "a", "b"}, false, 0, {"a", "b"}},  // single dashes are ignored
        {{"--other", "first", "second"}, false, 0, {"first", "second"}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args)
            label += a + " ";
        CommandLine cmd = Parse(c.args, exe);
        EXPECT_EQ(cmd.port, c.port) << label;
        EXPECT_EQ(cmd.positional, c.positional) << label;
        if (c.configRoot) {
            EXPECT_EQ(cmd.readRoot.GetPath(), cfg) << label;
            EXPECT_EQ(cmd.writeRoot.GetPath(), cfg) << label;
        } else {
            EXPECT_EQ(cmd.writeRoot.GetPath(), user) << label;
        }
    }
}

TEST_F(Roots, UserOverDataFromEnvironment)
{
    dir.Write("share/data/Setups/tovak.cfg", "data");
    dir.Write("share/data/TC/quarndell/tc.cfg", "tc");
    CommandLine cmd = Parse({}, exe);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "home")) << "parents of the user folder are created";
    EXPECT_EQ(cmd.writeRoot.GetPath(), user);
    EXPECT_EQ(cmd.readRoot.GetPath(), user);                  // a join reports its first side
    EXPECT_EQ(cmd.readRoot.FoundPath(), dir / "share/data");  // the user folder is not made yet
    EXPECT_EQ(ReadNode(cmd.readRoot.GetChild("Setups").GetChild("tovak.cfg")), "data");
    EXPECT_TRUE(cmd.readRoot.GetChild("TC").GetChild("quarndell").GetChild("tc.cfg").Exists());

    dir.Write("home/user/Setups/tovak.cfg", "user");
    EXPECT_EQ(ReadNode(cmd.readRoot.GetChild("Setups").GetChild("tovak.cfg")), "user");
}

TEST_F(Roots, DataAndUserDirectories)
{
    EXPECT_EQ(FindDataDirectory().GetPath(), data);
    {
        // A data folder that does not exist is passed over.
        ScopedEnv missing("QUARNDELL_DATADIR", std::string(dir / "nowhere"));
        EXPECT_NE(FindDataDirectory().GetPath(), dir / "nowhere");
    }
    {
        ScopedEnv empty("QUARNDELL_DATADIR", std::string());
        EXPECT_NE(FindDataDirectory().GetPath(), data);
    }
    {
        // A trailing separator makes the folder itself be created.
        ScopedEnv slash("QUARNDELL_TEST_USER_DIR", dir / "made/here/");
        EXPECT_EQ(FindUserDirectory().GetPath(), dir / "made/here");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "made/here"));
    }
}

TEST_F(Roots, PortableMarkerBesideExecutable)
{
    dir.Write("bin/portable.txt", "");
    dir.Write("bin/Setups/tovak.cfg", "portable");
    CommandLine cmd = Parse({"tc"}, exe);
    EXPECT_EQ(cmd.readRoot.GetPath(), exe);
    EXPECT_EQ(cmd.writeRoot.GetPath(), exe);
    EXPECT_EQ(ReadNode(cmd.readRoot.GetChild("Setups").GetChild("tovak.cfg")), "portable");
    EXPECT_EQ(cmd.positional, std::vector<std::string>{"tc"});

    // A config root still takes precedence.
    EXPECT_EQ(Parse({"--config-root=" + (dir / "cfg")}, exe).writeRoot.GetPath(), dir / "cfg");

    // A folder of that name is no marker.
    std::filesystem::remove(dir / "bin/portable.txt");
    dir.MakeDir("bin/portable.txt");
    EXPECT_EQ(Parse({}, exe).writeRoot.GetPath(), user);
}

// A config root and a portable folder hold every file the program writes; the bundled data
// stays readable below them, and their own files win over it.
TEST_F(Roots, OneFolderModesStillReadTheBundledData)
{
    dir.Write("share/data/TC/quarndell/tc.cfg", "bundled tc");
    dir.Write("share/data/Setups/tovak.cfg", "bundled");
    dir.Write("bin/portable.txt", "");
    dir.Write("bin/Setups/tovak.cfg", "portable");
    dir.Write("cfg/Setups/tovak.cfg", "config root");
    struct Case {
        std::vector<std::string> args;
        std::string root, settings;
    } const cases[] = {
        {{"--config-root=" + (dir / "cfg")}, dir / "cfg", "config root"},
        {{}, exe, "portable"},
    };
    for (const Case& c : cases) {
        CommandLine cmd = Parse(c.args, exe);
        EXPECT_EQ(cmd.writeRoot.GetPath(), c.root);
        EXPECT_EQ(ReadNode(cmd.readRoot.GetChild("Setups").GetChild("tovak.cfg")), c.settings) << c.root;
        EXPECT_EQ(ReadNode(cmd.readRoot.GetChild("TC").GetChild("quarndell").GetChild("tc.cfg")),
                  "bundled tc")
            << c.root;
        EXPECT_FALSE(cmd.writeRoot.GetChild("TC").Exists()) << "nothing is written into " << c.root;
    }
}

TEST_F(Roots, StockFiles)
{
    dir.Write("share/data/Setups/tournament.cfg", "");
    dir.Write("share/data/Profiles/worm.lpf", "");
    FsNode writeRoot = NodeFromNativePath(user);
    struct Case {
        const char *folder, *file;
        bool stock;
    } const cases[] =
        {
            {"Setups", "tovak.cfg", true},
            {"Setups", "TOVAK.CFG", false},  // the table compares exactly; the file is not in data
            {"Setups", "tournament.cfg", true},
            {"Setups", "mine.cfg", false},
            {"Profiles", "worm.lpf", true},
            {"Setups", "worm.lpf", false},
            {"Setups", "../Profiles", false},
        };
    for (const Case& c : cases)
        EXPECT_EQ(IsStockFile(writeRoot, c.folder, c.file), c.stock) << c.folder << "/" << c.file;

    // Writing into the data folder itself (portable use) shadows nothing but the table's row.
    FsNode dataRoot = NodeFromNativePath(data);
    EXPECT_FALSE(IsStockFile(dataRoot, "Setups", "tournament.cfg"));
    EXPECT_TRUE(IsStockFile(dataRoot, "Setups", "tovak.cfg"));
    EXPECT_TRUE(IsStockFile(FsNode(), "Setups", "tournament.cfg"));
}

TEST(Startup, FatalTextAndBuildIdentifier)
{
    EXPECT_EQ(FatalMessageText("Could not read TC/x/tc.cfg"),
              "Sorry, something went wrong :(\r\n\r\nCould not read TC/x/tc.cfg");
    EXPECT_FALSE(BuildIdentifier().empty());
}

TEST_F(Roots, FailedStartShowsTheErrorAndExitsWithOne)
{
    // The test harness runs SDL with the dummy video driver, so no box is shown.
    const std::string root = dir / "cfg";
    // The bundled data folder is read below the config root.
    auto lookedFor = [&](const std::string& tc) {
        return root + "/TC/" + tc + "/tc.cfg or " + data + "/TC/" + tc + "/tc.cfg";
    };
    struct Case {
        std::vector<std::string> extra;
        std::string error;
    } const cases[] = {
        {{}, "No TC \"quarndell\": could not read " + lookedFor("quarndell") + "; there is no TC"},
        {{"missingtc", "second"},
         "No TC \"missingtc\": could not read " + lookedFor("missingtc") + "; there is no TC"},
        {{"../escape"}, "Invalid name: \"../escape\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"tovak", "--config-root=" + root};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        int rc = MainCallback(static_cast<int>(args.size()), argv.data());
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 1);
        EXPECT_NE(err.find("Tovak: " + FatalMessageText(c.error)), std::string::npos) << err;
    }
    // The failed settings load wrote defaults under the config root first.
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/Setups/tovak.cfg"));
}

// The start-up box lists the values left out, as many as it has room for.
TEST(StartupNotice, NamesWhatWasLeftOutAndWhereTheOriginalIs)
{
    StartupSettingsReport report;
    report.path = "S/tovak.cfg";
    EXPECT_EQ(StartupSettingsNotice(report), "") << "a file that loaded as it is";
    for (int i = 0; i < 10; ++i)
        report.wrongValues.push_back("settings.k" + std::to_string(i) + " = 'x'");
    report.keptAs = "S/tovak.cfg.bad";
    std::string text = StartupSettingsNotice(report);
    EXPECT_NE(text.find("settings.k7 = 'x'\nand 2 more\nThe original is kept as S/tovak.cfg.bad."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("settings.k8"), std::string::npos) << text;
}
