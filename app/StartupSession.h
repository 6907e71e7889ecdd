#pragma once
// Everything RunApplication does between parsing the command line and shutting SDL down.

#include <string>

#include "fs/FileSystem.h"

class AppFrontEnd;

// Gives the front end the main menu screen (unless it has one), with start-up's stock-file test.
void InstallMainMenu(AppFrontEnd& fe);

// The TC folder `name` under "TC" of the read root. Throws std::runtime_error naming where it
// was looked for and the TCs there are when it has no tc.cfg.
FsNode FindTc(const FsNode& readRoot, const std::string& name);

// Loads "Setups"/"tovak.cfg" from the read root into a new settings object; a file that does not
// load is kept as "tovak.cfg.bad" (or the next free "tovak.cfg.bad.N") and defaults are written
// under the write root.
void LoadSessionSettings(AppFrontEnd& fe);

struct StartupSettingsReport;

// The window's text for what start-up found in the settings file; empty when all is well.
std::string StartupSettingsNotice(const StartupSettingsReport& report);

// Loads the TC the settings name into a new current Common. When it does not load, its
// bundled copy alone is tried (a file of the user folder may break it), and for a name from the
// settings file (`fromSettings`) then the default TC; the one that loads gets a notice for the
// main menu. Returns the name given up for the default (else empty); throws the first error
// when nothing loads.
std::string LoadSessionTc(AppFrontEnd& fe, bool fromSettings);

// Parses the command line, starts SDL, builds the application object, loads settings and the
// TC, runs the loop and saves the settings; returns the exit code. Exceptions pass on.
int RunSession(int argc, char** argv);
