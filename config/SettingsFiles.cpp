/*
 * Reads and writes the settings file and worm profiles as TOML text through FsNode readers and
 * writers. The loaders catch std::runtime_error and turn it into a false result with its text. At
 * startup the file is looked up under the read root, while new files and kept copies go under the
 * write root. A file that is damaged or has values of a wrong type is copied there first, and
 * defaults are written only after that, because both roots may lead to the same folder.
 */
#include <stdexcept>
#include <vector>

#include "config/Settings.h"
#include "config/SettingsToml.h"
#include "io/Strings.h"

namespace {

const char* const kSetupsFolder = "Setups";
const char* const kSettingsFile = "tovak.cfg";
const char* const kBadSuffix = ".bad";

// Load that reports why it failed.
bool LoadSettings(Settings& target, const FsNode& node, std::string& error,
                  std::vector<std::string>* wrongValues)
{
    try {
        auto reader = node.ToReader();
        // The target is filled in place, so after a failure its contents are not to be relied on;
        // LoadStartupSettings resets it for that reason.
        ReadSettingsToml(target, io::ReadWholeStream(*reader), wrongValues);
        return true;
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
}

void WriteAll(const FsNode& node, const std::string& text)
{
    auto writer = node.ToWriter();
    writer->Write(text.data(), text.size());
    // Closed explicitly, so that an error raised by closing reaches the caller.
    writer->Close();
}

constexpr int kMaxKeptBadFiles = 1000;

// The first name not yet taken: "tovak.cfg.bad", then "tovak.cfg.bad.1", "tovak.cfg.bad.2", ...
FsNode FreeBadFileName(const FsNode& writeFolder)
{
    std::string base = std::string(kSettingsFile) + kBadSuffix;
    // Tries at most 1000 names: the bare one for n = 0, then the suffixes 1 to 999. When they are
    // all taken the throw below ends in the handler of KeepOriginal.
    for (int n = 0; n < kMaxKeptBadFiles; ++n) {
        FsNode node = writeFolder.GetChild(n == 0 ? base : base + "." + std::to_string(n));
        if (!node.Exists())
            return node;
    }
    throw std::runtime_error("too many kept copies (" + base + ".*) in " + writeFolder.GetPath());
}

// Copies the settings file beside the new one, never over an older copy; a failure is only
// reported.
void KeepOriginal(const FsNode& original, const FsNode& writeFolder, StartupSettingsReport& report)
{
    try {
        auto reader = original.ToReader();
        // The whole file is read before a target name is picked, so an unreadable original leaves
        // no empty copy behind.
        std::string bytes = io::ReadWholeStream(*reader);
        FsNode target = FreeBadFileName(writeFolder);
        WriteAll(target, bytes);
        // Set after the write has finished: a non-empty keptAs means that the copy was written.
        report.keptAs = target.GetPath();
    } catch (const std::runtime_error& e) {
        report.keepError = e.what();
        LogWarning("Could not keep the settings file " + original.FoundPath() + ": " + e.what());
    }
    std::string text = "The settings file " + report.path;
    if (!report.error.empty())
        text += " did not load: " + report.error;
    // Two entries "a = 1" and "b = 2" give " has values of a wrong type, left out: a = 1, b = 2".
    for (size_t i = 0; i < report.wrongValues.size(); ++i)
        text += (i == 0 ? " has values of a wrong type, left out: " : ", ") + report.wrongValues[i];
    if (!report.keptAs.empty())
        text += " (kept as " + report.keptAs + ")";
    LogWarning(text + (report.error.empty() ? "" : "; using defaults"));
}

}  // namespace

bool Settings::Load(Settings& target, const FsNode& node, std::string* error,
                    std::vector<std::string>* wrongValues)
{
    std::string why;
    bool loaded = LoadSettings(target, node, why, wrongValues);
    // On success the text is empty, so an old message in the caller's string is cleared too.
    if (error)
        *error = why;
    return loaded;
}

void Settings::Save(const Settings& settings, const FsNode& node)
{
    WriteAll(node, WriteSettingsToml(settings));
}

bool LoadStartupSettings(Settings& target, const FsNode& readRoot, const FsNode& writeRoot,
                         StartupSettingsReport* reportOut)
{
    StartupSettingsReport report;
    // Keys missing from the file leave their fields unchanged, so the fields must start from the
    // defaults.
    target = Settings();
    FsNode file = readRoot.GetChild(kSetupsFolder).GetChild(kSettingsFile);
    FsNode writeFolder = writeRoot.GetChild(kSetupsFolder);
    report.path = file.FoundPath();
    bool loaded = LoadSettings(target, file, report.error, &report.wrongValues);
    if (loaded) {
        // The file is rewritten at exit without the values left out: keep it as it was.
        if (!report.wrongValues.empty())
            KeepOriginal(file, writeFolder, report);
    } else {
        // A failed load may have set some fields already; go back to clean defaults, since the
        // target is saved below.
        target = Settings();
        if (file.Exists())
            KeepOriginal(file, writeFolder, report);
        else
            report.error.clear();  // a first start: nothing to report
    }
    // Filled in before the save, whose exceptions are not caught here.
    if (reportOut)
        *reportOut = report;
    if (!loaded)
        Settings::Save(target, writeFolder.GetChild(kSettingsFile));
    return loaded;
}

void SaveStartupSettings(const Settings& settings, const FsNode& writeRoot)
{
    Settings::Save(settings, writeRoot.GetChild(kSetupsFolder).GetChild(kSettingsFile));
}

bool WormSettings::LoadProfile(const FsNode& node, std::string* error)
{
    try {
        auto reader = node.ToReader();
        // Loads into a copy: an error part way leaves this object as it was, and keys missing from
        // the profile keep their current values.
        WormSettings loaded = *this;
        ReadWormSettingsToml(loaded, io::ReadWholeStream(*reader));
        // The colour belongs to the player's slot here, so the one read from the profile is
        // dropped.
        loaded.color = color;
        loaded.profileNode = node;
        *this = std::move(loaded);
        return true;
    } catch (const std::runtime_error& e) {
        LogWarning(std::string("Error loading profile: ") + e.what());
        if (error)
            *error = e.what();
        return false;
    }
}

void WormSettings::SaveProfile(const FsNode& node)
{
    try {
        auto writer = node.ToWriter();
        // Set once the writer is open, so a node that cannot be opened does not replace the old
        // one.
        profileNode = node;
        std::string text = WriteWormSettingsToml(*this);
        writer->Write(text.data(), text.size());
        writer->Close();
    } catch (const std::runtime_error& e) {
        LogWarning(std::string("Error saving profile: ") + e.what());
    }
}
