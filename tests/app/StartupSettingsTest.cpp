// The whole program started on a config root whose settings file does not load: the file is kept
// beside as "tovak.cfg.bad", the program runs on defaults and writes them at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/FrontEnd.h"
#include "app/Startup.h"
#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "platform/Events.h"
#include "tests/io/TempDir.h"

namespace fs = std::filesystem;

TEST(StartupSettings, BrokenSettingsFileIsKeptAsBad)
{
    // A scratch root given as the config root, so the run reads its settings and writes its files
    // here.
    TempDir root;
    // The program needs a TC to start, so the shipped ones are copied under the root before the
    // run.
    fs::copy(fs::path(TOVAK_DATA_DIR) / "TC", fs::path(root.Path()) / "TC", fs::copy_options::recursive);
    const std::string broken = "[settings\nlives = = 3\n";
    root.Write("Setups/tovak.cfg", broken);

    // A Quit left queued by another test could end the run before the script has seen any
    // settings.
    platform::ClearPushedEvents();
    bool sawSettings = false;
    int lives = -1;
    // Records lives once settings exist, then pushes the Quit that ends the run; the flag keeps
    // this to a single time.
    FrontEndFrameScript() = [&](AppFrontEnd& fe) {
        if (!sawSettings && fe.settings) {
            sawSettings = true;
            lives = fe.settings->lives;
            platform::Event quit;
            quit.type = platform::EventType::Quit;
            platform::PushEvent(quit);
        }
    };
    std::string rootText = root.Path();
    char arg0[] = "tovak";
    char arg1[] = "--config-root";
    char* argv[] = {arg0, arg1, rootText.data(), nullptr};
    int rc = RunApplication(3, argv);
    // The script captures locals by reference, so it is dropped before they go out of scope.
    FrontEndFrameScript() = nullptr;
    platform::ClearPushedEvents();

    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(sawSettings);
    EXPECT_EQ(lives, Settings().lives) << "the program runs on defaults";
    EXPECT_EQ(root.Read("Setups/tovak.cfg.bad"), broken);
    Settings saved;
    // Starts one off the default, so the last check passes only if Load really set lives from the
    // file.
    saved.lives = Settings().lives + 1;
    EXPECT_TRUE(Settings::Load(saved, NodeFromNativePath(root / "Setups/tovak.cfg")));
    EXPECT_EQ(saved.lives, Settings().lives) << "defaults replace the broken file";
}
