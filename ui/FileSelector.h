#pragma once
// The file browser behind the level, setup, profile, replay and TC selectors: a tree of nodes
// over the virtual file system, listed one folder at a time, each folder shown as a menu.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileSystem.h"
#include "ui/AppState.h"
#include "ui/Menu.h"

class Controller;
class Font;
struct Common;
struct WormSettings;
struct MainMenuScreens;

namespace io {
class Reader;
}

// One entry of the browsed tree.
struct FileNode {
    // Which files of a folder are listed: (entry, its extension) -> listed.
    using Filter = bool (*)(const DirEntry& entry, const std::string& extension);

    FileNode() = default;
    FileNode(const FileNode&) = delete;
    FileNode& operator=(const FileNode&) = delete;

    std::string name;      // shown text: a file's entry name without extension, a folder's name
    std::string fullPath;  // parent's path joined with the entry name
    bool isDirectory = false;
    FileNode* parent = nullptr;
    std::vector<std::shared_ptr<FileNode>> children;
    Filter filter = nullptr;  // null lists every file
    Menu menu{178, 28, 14};
    std::string childName;  // entry name in the parent's folder
    bool listed = false;
    FsNode node;  // empty until first needed
    bool nodeOpened = false;

    // The node's file-system node, opened from the parent's on first use.
    const FsNode& GetNode();
    // Fills `children` from the folder listing: folders first, then the files the filter
    // accepts, each group by name ignoring case. Entries that are not a single path component
    // are left out.
    void List();
    // The folder's menu, listing the folder and building the menu first when needed.
    Menu& GetMenu();
    // The node whose fullPath is `path`, searching down the tree; null when none.
    FileNode* Find(const std::string& path);
    // Position of `child` in `children`, -1 when it is not one of them.
    int IndexOf(const FileNode* child) const;
};

class FileSelector {
public:
    explicit FileSelector(const Common* common) : common(common) { root.isDirectory = true; }
    FileSelector(const FileSelector&) = delete;
    FileSelector& operator=(const FileSelector&) = delete;

    const Common* common;
    FileNode root;
    FileNode* current = &root;

    // The root becomes `node` with `filter`, and is listed at once.
    void SetRoot(const FsNode& node, FileNode::Filter filter);
    // Opens the folder of `path` (or the folder itself) with the way to it selected in every
    // menu above; false when the path is not below the root.
    bool SelectPath(const std::string& path);
    FileNode* SelectedChild();
    // The selected child; a folder is entered instead (then null).
    FileNode* EnterSelected();
    // One frame of navigation keys; false: the screen is to close.
    bool HandleInput(FrontEnd& frontEnd);
};

// Base of the five selector screens.
class FileSelectorState : public AppState {
public:
    explicit FileSelectorState(std::string title) : title(std::move(title)) {}

    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    // Acts on the chosen file; true closes the screen.
    virtual bool OnSelect(FileNode& node) = 0;
    virtual void DrawPreview() {}

    std::string title;
    std::unique_ptr<FileSelector> selector;
    bool done = false;

protected:
    // A fresh browser over the read root (or `rootNode`) with `filter`, showing the root.
    void StartBrowser(const FsNode& rootNode, FileNode::Filter filter);
};

class LevelSelectorState : public FileSelectorState {
public:
    LevelSelectorState() : FileSelectorState("") {}
    void Enter() override;
    bool OnSelect(FileNode& node) override;
    // The preview of the selected level (read when the selection changed), then the heading.
    void DrawPreview() override;

    std::shared_ptr<FileNode> randomEntry;
    FileNode* lastPreviewed = nullptr;
    int previewWidth = 52;
    int previewHeight = 36;

private:
    void UpdatePreview();
};

class OptionsSelectorState : public FileSelectorState {
public:
    OptionsSelectorState() : FileSelectorState("Select options:") {}
    void Enter() override;
    bool OnSelect(FileNode& node) override;
};

class ProfileSelectorState : public FileSelectorState {
public:
    explicit ProfileSelectorState(std::shared_ptr<WormSettings> worm)
        : FileSelectorState("Select profile:"),
          worm(std::move(worm))
    {}
    void Enter() override;
    bool OnSelect(FileNode& node) override;

    std::shared_ptr<WormSettings> worm;  // receives the profile
};

// Makes the controller that plays a replay from its opened file; without one a ReplayController
// over the program's settings plays it.
using ReplayControllerFactory = std::function<std::shared_ptr<Controller>(std::unique_ptr<io::Reader> reader,
                                                                          std::shared_ptr<Common> common)>;

class ReplaySelectorState : public FileSelectorState {
public:
    explicit ReplaySelectorState(ReplayControllerFactory makeController = {})
        : FileSelectorState("Select replay:"),
          makeController(std::move(makeController))
    {}
    void Enter() override;
    // Throws std::runtime_error "Could not read " + path when the file does not open.
    bool OnSelect(FileNode& node) override;

    ReplayControllerFactory makeController;
};

class TcSelectorState : public FileSelectorState {
public:
    TcSelectorState() : FileSelectorState("Select TC:") {}
    void Enter() override;
    // A TC that fails to load is reported as a warning and the screen stays.
    bool OnSelect(FileNode& node) override;
};

// A selector's heading: `title`, then the shown folder's path below the read root at
// `rootPath` (nothing for the read root itself), or its whole path when it lies elsewhere. The
// path is cut from the left, behind "...", so that the text fits `maxWidth` pixels and the
// folder's own name stays in sight.
std::string SelectorHeading(const Font& font, const std::string& title, const std::string& folderPath,
                            const std::string& rootPath, int maxWidth);

// Filters of the selectors: the extension is "LEV", "CFG", "TOML" or "TRP", in any case.
bool LevelFileFilter(const DirEntry& entry, const std::string& extension);
bool SetupFileFilter(const DirEntry& entry, const std::string& extension);
bool ProfileFileFilter(const DirEntry& entry, const std::string& extension);
bool ReplayFileFilter(const DirEntry& entry, const std::string& extension);

// Puts the five selectors into the main menu's screen factories.
void InstallFileSelectors(MainMenuScreens& screens, ReplayControllerFactory makeReplayController = {});
