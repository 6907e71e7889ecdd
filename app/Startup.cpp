/*
 * Turns the command line and environment into the read and write roots, and wraps the program's
 * run in two layers of exception handling. ParseCommandLine picks one write root and lays it over
 * the directory from FindDataDirectory to make the read root; IsStockFile consults that same
 * directory to tell which files came with the program. Control goes from MainCallback through
 * RunApplication to RunSession, and an exception comes back the same way: the system is shut down
 * first, then the message is shown.
 */
#include "app/Startup.h"

#include "app/StartupSession.h"
#include "platform/System.h"
#include "platform/os/OsFiles.h"

#include <cstring>
#include <exception>

#ifndef TOVAK_BUILD_ID
#define TOVAK_BUILD_ID "unknown"
#endif
#ifndef TOVAK_DATA_INSTALL_DIR
#define TOVAK_DATA_INSTALL_DIR "/usr/local/share/tovak"
#endif

namespace {

// Serves as both names given to GetPrefPath, so changing it moves the user folder away from
// settings already saved.
const char* const kAppName = "quarndell";

bool StartsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A port number in 1..65535 written in decimal digits only; anything else is 0.
int ParsePort(const std::string& text)
{
    // Five digits at most keep the value within 99999, so the sum below cannot overflow.
    if (text.empty() || text.size() > 5)
        return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535 ? value : 0;
}

// "--name=value" or "--name value" (the value not beginning with "-"). `i` moves past a
// consumed value. False when the argument is not that option.
bool TakeOption(int argc, const char* const* argv, int& i, const char* name, std::string& value)
{
    // The caller has already checked for the leading "--".
    const char* rest = argv[i] + 2;
    size_t n = std::strlen(name);
    if (std::strncmp(rest, name, n) != 0)
        return false;
    // A matching start is not enough: for "port", the argument "--portable" leaves 'a' here and is
    // refused.
    if (rest[n] == '=') {
        value = rest + n + 1;
        return true;
    }
    if (rest[n] == '\0' && i + 1 < argc && argv[i + 1][0] != '-') {
        value = argv[++i];
        return true;
    }
    return false;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& exeFolder)
{
    CommandLine cmd;
    std::string configRoot;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            cmd.positional.push_back(arg);
            continue;
        }
        if (!StartsWith(arg, "--"))
            continue;
        std::string value;
        if (TakeOption(argc, argv, i, "config-root", value))
            configRoot = value;
        else if (TakeOption(argc, argv, i, "port", value))
            cmd.port = ParsePort(value);
    }

    // One folder for every file the program writes; the bundled data stays readable under it
    // (its files lose to the folder's own).
    auto readOver = [](const FsNode& own) {
        FsNode data = FindDataDirectory();
        if (data.IsEmpty() || own.IsEmpty() || data.GetPath() == own.GetPath())
            return own;
        return FsNode(JoinNodes(own.GetImp(), data.GetImp()));
    };
    // An explicit folder wins over portable.txt and the user folder; an empty value counts as not
    // given.
    if (!configRoot.empty()) {
        cmd.writeRoot = NodeFromNativePath(configRoot);
        cmd.readRoot = readOver(cmd.writeRoot);
        return cmd;
    }

    std::string folder = exeFolder.empty() ? platform::GetBasePath() : exeFolder;
    // A portable.txt beside the executable makes that folder the write root.
    if (!folder.empty() && os::GetFileKind(JoinPath(folder, "portable.txt")) == os::FileKind::File) {
        cmd.writeRoot = NodeFromNativePath(folder);
        cmd.readRoot = readOver(cmd.writeRoot);
        return cmd;
    }

    cmd.writeRoot = FindUserDirectory();
    cmd.readRoot = readOver(cmd.writeRoot);
    return cmd;
}

FsNode FindDataDirectory()
{
    std::string candidates[] = {os::GetEnvironment("QUARNDELL_DATADIR"), TOVAK_DATA_INSTALL_DIR,
                                std::string()};
    for (int k = 0; k < 3; ++k) {
        // The executable's folder is asked for only once the first two candidates have failed.
        if (k == 2)
            candidates[2] = platform::GetBasePath();
        if (candidates[k].empty())
            continue;
        FsNode node = NodeFromNativePath(candidates[k]);
        if (node.Exists())
            return node;
    }
    return FsNode();
}

FsNode FindUserDirectory()
{
    std::string path = os::GetEnvironment("QUARNDELL_TEST_USER_DIR");
    if (path.empty())
        path = platform::GetPrefPath(kAppName, kAppName);
    if (path.empty())
        return FsNode();
    CreateParentDirectories(path);
    return NodeFromNativePath(path);
}

bool IsStockFile(const FsNode& writeRoot, const std::string& folder, const std::string& file)
{
    if (folder == "Setups" && file == "tovak.cfg")
        return true;
    FsNode data = FindDataDirectory();
    if (data.IsEmpty())
        return false;
    // Writing into the data directory itself replaces a file rather than shadowing it.
    if (!writeRoot.IsEmpty() && writeRoot.GetPath() == data.GetPath())
        return false;
    if (!IsValidPathComponent(folder) || !IsValidPathComponent(file))
        return false;
    return data.GetChild(folder).GetChild(file).Exists();
}

std::string BuildIdentifier() { return TOVAK_BUILD_ID; }

std::string FatalMessageText(const std::string& what)
{
    return "Sorry, something went wrong :(\r\n\r\n" + what;
}

int RunApplication(int argc, char** argv)
{
    try {
        return RunSession(argc, argv);
    } catch (const std::exception&) {
        // An exception skips the QuitSystem in RunSession, so it is done here; the bare throw
        // keeps the original object and its text for MainCallback.
        platform::QuitSystem();
        throw;
    }
}

int MainCallback(int argc, char** argv)
{
    try {
        return RunApplication(argc, argv);
    } catch (const std::exception& e) {
        platform::ShowFatalMessage("Tovak", FatalMessageText(e.what()));
        return 1;
    }
}
