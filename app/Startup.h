#pragma once
// Process entry: the command line, the read and write roots, and the program's life from
// start-up to shut-down.
#include "fs/FileSystem.h"

#include <string>
#include <vector>

struct CommandLine {
    FsNode readRoot;  // empty when no directory could be found
    FsNode writeRoot;
    int port = 0;                         // 0 when not given or not in 1..65535
    std::vector<std::string> positional;  // arguments not beginning with "-", in order
};

// `exeFolder` empty: the platform is asked for the executable's folder.
CommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& exeFolder);
// QUARNDELL_DATADIR, the built-in install path, then the executable's folder: the first that
// exists, or an empty node.
FsNode FindDataDirectory();
// QUARNDELL_TEST_USER_DIR, else the platform's preference folder; an empty node when neither.
FsNode FindUserDirectory();
// Whether saving `file` under `folder` of the write root would shadow a file that ships with
// the program.
bool IsStockFile(const FsNode& writeRoot, const std::string& folder, const std::string& file);
std::string BuildIdentifier();

// The whole life of the program; returns 0. Exceptions pass on after SDL is shut down.
int RunApplication(int argc, char** argv);
// The program's main: RunApplication, with an escaping std::exception shown in a warning box
// and returned as exit code 1.
int MainCallback(int argc, char** argv);

// The text of the warning box for an exception text.
std::string FatalMessageText(const std::string& what);
