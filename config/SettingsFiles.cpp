#include <stdexcept>

#include "config/Settings.h"
#include "config/SettingsToml.h"
#include "io/Strings.h"

namespace
{

const char* const kSetupsFolder = "Setups";
const char* const kSettingsFile = "tovak.cfg";
const char* const kBadSuffix = ".bad";

// Load that reports why it failed.
bool LoadSettings(Settings& target, const FsNode& node, std::string& error)
{
	try
	{
		auto reader = node.ToReader();
		ReadSettingsToml(target, io::ReadWholeStream(*reader));
		return true;
	}
	catch (const std::runtime_error& e)
	{
		error = e.what();
		return false;
	}
}

void WriteAll(const FsNode& node, const std::string& text)
{
	auto writer = node.ToWriter();
	writer->Write(text.data(), text.size());
	writer->Close();
}

constexpr int kMaxKeptBadFiles = 1000;

// The first name not yet taken: "tovak.cfg.bad", then "tovak.cfg.bad.1", "tovak.cfg.bad.2", ...
FsNode FreeBadFileName(const FsNode& writeFolder)
{
	std::string base = std::string(kSettingsFile) + kBadSuffix;
	for (int n = 0; n < kMaxKeptBadFiles; ++n)
	{
		FsNode node = writeFolder.GetChild(n == 0 ? base : base + "." + std::to_string(n));
		if (!node.Exists())
			return node;
	}
	throw std::runtime_error("too many kept copies (" + base + ".*) in " + writeFolder.GetPath());
}

// Copies the unreadable settings file beside the new one, never over an older copy; a failure
// is only reported.
void KeepBadFile(const FsNode& bad, const FsNode& writeFolder, const std::string& error)
{
	std::string keptAs;
	try
	{
		auto reader = bad.ToReader();
		std::string bytes = io::ReadWholeStream(*reader);
		FsNode target = FreeBadFileName(writeFolder);
		WriteAll(target, bytes);
		keptAs = target.GetPath();
	}
	catch (const std::runtime_error& e)
	{
		LogWarning("Could not keep the settings file " + bad.GetPath() + ": " + e.what());
		keptAs.clear();
	}
	std::string text = "Could not load the settings file " + bad.GetPath() + ": " + error;
	if (!keptAs.empty())
		text += " (kept as " + keptAs + ")";
	LogWarning(text + "; using defaults");
}

} // namespace

bool Settings::Load(Settings& target, const FsNode& node)
{
	std::string error;
	return LoadSettings(target, node, error);
}

void Settings::Save(const Settings& settings, const FsNode& node)
{
	WriteAll(node, WriteSettingsToml(settings));
}

bool LoadStartupSettings(Settings& target, const FsNode& readRoot, const FsNode& writeRoot)
{
	target = Settings();
	FsNode file = readRoot.GetChild(kSetupsFolder).GetChild(kSettingsFile);
	std::string error;
	if (LoadSettings(target, file, error))
		return true;
	target = Settings();
	FsNode writeFolder = writeRoot.GetChild(kSetupsFolder);
	if (file.Exists())
		KeepBadFile(file, writeFolder, error);
	Settings::Save(target, writeFolder.GetChild(kSettingsFile));
	return false;
}

void SaveStartupSettings(const Settings& settings, const FsNode& writeRoot)
{
	Settings::Save(settings, writeRoot.GetChild(kSetupsFolder).GetChild(kSettingsFile));
}

void WormSettings::LoadProfile(const FsNode& node)
{
	int keptColor = color;
	try
	{
		auto reader = node.ToReader();
		profileNode = node;
		ReadWormSettingsToml(*this, io::ReadWholeStream(*reader));
	}
	catch (const std::runtime_error& e)
	{
		LogWarning(std::string("Error loading profile: ") + e.what());
	}
	color = keptColor;
}

void WormSettings::SaveProfile(const FsNode& node)
{
	try
	{
		auto writer = node.ToWriter();
		profileNode = node;
		std::string text = WriteWormSettingsToml(*this);
		writer->Write(text.data(), text.size());
		writer->Close();
	}
	catch (const std::runtime_error& e)
	{
		LogWarning(std::string("Error saving profile: ") + e.what());
	}
}
