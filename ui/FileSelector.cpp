/*
 * Browses folders of the virtual file system as menus, and applies the picked level, setup,
 * profile, replay or TC to the front end. Each screen's Enter builds a fresh FileSelector, whose
 * tree is listed folder by folder as the user moves or a path is searched. Every frame Update
 * passes keys to HandleInput, then gives a confirmed file to the screen's OnSelect, and Draw shows
 * the current folder beside its parent. A folder's menu items and its children are matched by
 * index, so children may be changed only before the menu is first built. Replay and TC picks also
 * queue a main-menu action in pendingMenuAction.
 */
#include "ui/FileSelector.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "config/Settings.h"
#include "control/Controller.h"
#include "control/ReplayController.h"
#include "game/Level.h"
#include "io/Stream.h"
#include "io/Strings.h"
#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "sound/DefaultSoundPlayer.h"
#include "tc/Common.h"
#include "ui/ItemBehavior.h"
#include "ui/MainMenu.h"
#include "ui/ModalBox.h"
#include "ui/ProgramMenus.h"
#include "ui/MenuKeys.h"

using namespace menukeys;

namespace {

// Main-menu actions queued for the loop.
constexpr int kActionPlayReplay = 8;
constexpr int kActionChangeTc = 9;

// Left edge of the current folder's column. CurrentHeading derives the heading's width from it,
// and the menu in FileNode repeats the same 178.
constexpr int kMenuX = 178;
constexpr int kParentX = 28;
constexpr int kHeadingY = 20;
constexpr int kHeadingColour = 50;
constexpr int kDirectoryColour = 47;
constexpr int kFileColour = 48;
constexpr int kDisabledColour = 7;

constexpr int kPreviewX = 134, kPreviewY = 162;
constexpr int kPreviewMaxW = 52, kPreviewMaxH = 36;
constexpr int kBigPreviewW = 252, kBigPreviewH = 175;

// Division rounded up, for a >= 0 and b > 0. Rounding down would make previews too large: 504 / 52
// gives 9, and a step of 9 needs 56 pixels, while CeilDiv gives 10 and fits in 52.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

bool SameExtension(const std::string& extension, const char* wanted)
{
    return EqualsIgnoreCase(extension, wanted);
}

// The screen's 320x200 bitmap becomes a copy of the menu background.
void CopyBackground(FrontEnd& fe)
{
    Bitmap& screen = fe.screen320->bitmap;
    if (fe.menuBackground && fe.menuBackground->width > 0)
        screen.CopyFrom(*fe.menuBackground);
    screen.ResetClip();
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The path of `folderPath` below `rootPath`; the whole path when it is not below it.
std::string PathBelowRoot(const std::string& folderPath, const std::string& rootPath)
{
    if (!StartsWithIgnoreCase(folderPath, rootPath))
        return folderPath;
    size_t start = rootPath.size();
    // With the root "data", the folder "data2/x" passes the prefix test, but the character after
    // the prefix is '2', so it is not below the root. A root that ends in a separator needs no
    // such check.
    if (start > 0 && start < folderPath.size() && !IsSeparator(rootPath.back()) &&
        !IsSeparator(folderPath[start]))
        return folderPath;  // a sibling whose name begins like the root's
    while (start < folderPath.size() && IsSeparator(folderPath[start]))
        ++start;
    // For the root folder itself nothing is left, and SelectorHeading takes the empty result to
    // mean the title alone.
    return folderPath.substr(start);
}

// The heading of the current folder, sized for the screen right of the menu's column.
std::string CurrentHeading(FrontEnd& fe, const Font& font, const std::string& title, const FileNode& current)
{
    // On a 320-pixel screen this leaves 320 - 178 - 4 = 138 pixels.
    int maxWidth = fe.screen320->bitmap.width - kMenuX - 4;
    return SelectorHeading(font, title, current.fullPath, fe.readRoot.GetPath(), maxWidth);
}

// A box over the selector: what was chosen and why it did not load; nothing else changed.
void ShowLoadFailure(FrontEnd& fe, const char* what, FileNode& node, const std::string& error)
{
    std::string text =
        std::string("Could not load the ") + what + " " + node.GetNode().FoundPath() + ": " + error;
    fe.PushState(std::make_unique<InfoBoxState>(text, 160, 100));
}

}  // namespace

std::string SelectorHeading(const Font& font, const std::string& title, const std::string& folderPath,
                            const std::string& rootPath, int maxWidth)
{
    std::string path = PathBelowRoot(folderPath, rootPath);
    if (path.empty())
        return title;
    std::string lead = title.empty() ? std::string() : title + " ";
    std::string text = lead + path;
    // `cut` counts bytes of the uncut path, and the text is rebuilt from that path each time. The
    // first cut can even widen the text, as "..." replaces a single character, so the width is
    // measured again on every turn. When the whole path is used up the loop ends with the title
    // and "...", even if that is still too wide.
    for (size_t cut = 0; font.MeasureText(text) > maxWidth && cut < path.size();) {
        // One whole character at a time: UTF-8 continuation bytes go with their lead byte.
        do
            ++cut;
        while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80);
        text = lead + "..." + path.substr(cut);
    }
    return text;
}

bool LevelFileFilter(const DirEntry&, const std::string& extension)
{
    return SameExtension(extension, "LEV");
}

bool SetupFileFilter(const DirEntry&, const std::string& extension)
{
    return SameExtension(extension, "CFG");
}

bool ProfileFileFilter(const DirEntry&, const std::string& extension)
{
    return SameExtension(extension, "TOML");
}

bool ReplayFileFilter(const DirEntry&, const std::string& extension)
{
    return SameExtension(extension, "TRP");
}

// ---- FileNode

const FsNode& FileNode::GetNode()
{
    // Opening climbs through the parents until it meets an opened node, and each result is kept.
    // The root has no parent, so it depends on SetRoot having filled `node`.
    if (!nodeOpened && parent) {
        node = parent->GetNode().GetChild(childName);
        nodeOpened = true;
    }
    return node;
}

// Listing again destroys the old children unless someone else shares them, so raw pointers such as
// FileSelector::current must not point at them. The menu is not rebuilt here.
void FileNode::List()
{
    children.clear();
    for (const DirEntry& entry : GetNode().List()) {
        // A listing name is only ever used as one component below this folder.
        if (!IsValidPathComponent(entry.name))
            continue;
        auto child = std::make_shared<FileNode>();
        child->fullPath = JoinPath(fullPath, entry.name);
        child->childName = entry.name;
        // A raw pointer is enough because the parent owns the child, and nodes cannot be copied,
        // so their addresses stay fixed.
        child->parent = this;
        child->filter = filter;
        // Folders bypass the filter; otherwise matching files further down could not be reached.
        if (entry.isDir) {
            child->name = entry.name;
            child->isDirectory = true;
        } else {
            if (filter && !filter(entry, GetExtension(entry.name)))
                continue;
            child->name = RemoveExtension(entry.name);
        }
        children.push_back(std::move(child));
    }
    // Folders "b" and "c" with a file "A" sort as b, c, A. Names that differ only in case compare
    // equal, and their order among themselves is unspecified.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
        if (a->isDirectory != b->isDirectory)
            return a->isDirectory;
        return LessIgnoreCase(a->name, b->name);
    });
    // Set last, so that a listing that throws is tried again at the next GetMenu or Find.
    listed = true;
}

Menu& FileNode::GetMenu()
{
    // The root is left out because SetRoot has already listed it, and its children may since have
    // been edited by a selector.
    if (!listed && parent)
        List();
    // Built once, with item i standing for children[i]. Children inserted or removed after this
    // point would no longer match the items. An empty folder stays at zero items and simply passes
    // through here again.
    if (menu.Count() == 0) {
        for (const auto& child : children)
            menu.AddItem(
                MenuItem(child->isDirectory ? kDirectoryColour : kFileColour, kDisabledColour, child->name));
        menu.SelectFirst();
    }
    return menu;
}

FileNode* FileNode::Find(const std::string& path)
{
    // The final match is exact, including case, while the test below ignores case and only prunes
    // branches.
    if (fullPath == path)
        return this;
    // A plain prefix test also lets "Levels" through for "Levels2/a.lev". That costs a listing of
    // "Levels" which finds nothing, and the search goes on with the next sibling.
    if (!isDirectory || !StartsWithIgnoreCase(path, fullPath))
        return nullptr;
    if (!listed && parent)
        List();
    for (const auto& child : children)
        if (FileNode* found = child->Find(path))
            return found;
    return nullptr;
}

int FileNode::IndexOf(const FileNode* child) const
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

// ---- FileSelector

void FileSelector::SetRoot(const FsNode& node, FileNode::Filter filter)
{
    root.node = node;
    root.nodeOpened = true;
    root.fullPath = node.GetPath();
    root.filter = filter;
    // Must come after the node, path and filter are set, since List reads all three and hands the
    // filter on to the children. GetMenu does not list a node without a parent, so the root has to
    // be listed here.
    root.List();
}

bool FileSelector::SelectPath(const std::string& path)
{
    FileNode* n = root.Find(path);
    if (!n)
        return false;
    // The root has no parent menu to select it in, and `current` is left as it was.
    if (!n->parent)
        return true;
    // Works upwards from the node found: for "Levels/a.lev" it selects a in the menu of Levels,
    // then Levels in the root's menu. The folder shown becomes Levels, with the root's menu as its
    // parent column.
    for (FileNode* child = n; child->parent; child = child->parent)
        child->parent->GetMenu().SelectIndex(child->parent->IndexOf(child));
    current = n->isDirectory ? n : n->parent;
    return true;
}

FileNode* FileSelector::SelectedChild()
{
    int index = current->GetMenu().selection;
    // An empty folder has no child for any selection, so callers must expect null.
    if (index < 0 || index >= static_cast<int>(current->children.size()))
        return nullptr;
    return current->children[static_cast<size_t>(index)].get();
}

FileNode* FileSelector::EnterSelected()
{
    FileNode* child = SelectedChild();
    if (child && child->isDirectory) {
        current = child;
        return nullptr;
    }
    return child;
}

bool FileSelector::HandleInput(FrontEnd& fe)
{
    Menu& menu = current->GetMenu();
    if (MenuInputPressed(fe, kScanUp, kControlUp, kPadUp)) {
        PlayMenuSound(*common, NamedSound::MenuMoveDown);
        menu.MoveSelection(-1);
    }
    if (MenuInputPressed(fe, kScanDown, kControlDown, kPadDown)) {
        PlayMenuSound(*common, NamedSound::MenuMoveUp);
        menu.MoveSelection(+1);
    }
    if (fe.ScancodePressed(kScanPageUp)) {
        PlayMenuSound(*common, NamedSound::MenuMoveDown);
        menu.PageMove(-1);
    }
    if (fe.ScancodePressed(kScanPageDown)) {
        PlayMenuSound(*common, NamedSound::MenuMoveUp);
        menu.PageMove(+1);
    }
    if (fe.ScancodePressed(kScanEscape))
        return false;
    // No scancode is given here because Escape, tested just above, is the keyboard's way out.
    if (MenuInputPressed(fe, -1, kControlJump, kPadB))
        return false;
    // The press is asked for before the parent is tested, so at the root it is still taken but
    // moves nowhere.
    if (MenuInputPressed(fe, kScanLeft, kControlLeft, kPadLeft) && current->parent)
        current = current->parent;
    if (MenuInputPressed(fe, kScanRight, kControlRight, kPadRight))
        EnterSelected();
    // Fetched anew instead of using `menu`, because left or right may have changed the folder in
    // this same frame. The clamp keeps the span inside the typedScancodes array, whatever the
    // public counter holds.
    current->GetMenu().TypeToSearch(
        std::span<const int>(fe.typedScancodes,
                             static_cast<size_t>(std::clamp(fe.typedScancodeCount, 0, kMaxTypedScancodes))),
        true);
    return true;
}

// ---- FileSelectorState

void FileSelectorState::StartBrowser(const FsNode& rootNode, FileNode::Filter filter)
{
    // FileSelector keeps only a raw pointer to Common, while the front end holds the shared one.
    selector = std::make_unique<FileSelector>(frontEnd->common.get());
    selector->SetRoot(rootNode, filter);
    selector->current = &selector->root;
}

bool FileSelectorState::Update()
{
    // A finished screen handles no more input. After a TC pick this matters, because fe.common has
    // been replaced and the selector still points to the former one.
    if (done)
        return false;
    FrontEnd& fe = *frontEnd;
    if (!selector->HandleInput(fe)) {
        done = true;
        return false;
    }
    bool enter = fe.ScancodePressed(kScanEnter);
    // The call stands to the left of || so that it is made even when Enter was already seen; the
    // other way round, short-circuiting would leave this press untaken.
    enter = fe.ScancodePressed(kScanKeypadEnter) || enter;
    enter = MenuInputPressed(fe, -1, kControlFire, kPadA) || enter;
    if (!enter)
        return true;
    PlayMenuSound(*fe.common, NamedSound::MenuSelect);
    FileNode* s = selector->SelectedChild();
    if (!s)
        return true;
    if (s->isDirectory) {
        selector->current = s;
        return true;
    }
    // A refusal by OnSelect keeps the selector open at the same entry.
    if (!OnSelect(*s))
        return true;
    done = true;
    return false;
}

void FileSelectorState::Draw()
{
    FrontEnd& fe = *frontEnd;
    const Common& common = *fe.common;
    Font font(common);
    CopyBackground(fe);
    Bitmap& screen = fe.screen320->bitmap;
    FileNode& current = *selector->current;
    // The level selector passes an empty title and draws its own heading in DrawPreview, since its
    // text comes from the loaded Common.
    if (!title.empty())
        font.DrawLabel(screen, CurrentHeading(fe, font, title, current), kMenuX, kHeadingY, kHeadingColour);
    DrawPreview();
    if (current.parent) {
        font.DrawLabel(screen, "Parent directory", kParentX, kHeadingY, kHeadingColour);
        current.parent->GetMenu().Draw(common, screen, true, kParentX, true);
    }
    current.GetMenu().Draw(common, screen, false, kMenuX, false);
}

// ---- the five kinds

void LevelSelectorState::Enter()
{
    FrontEnd& fe = *frontEnd;
    selector = std::make_unique<FileSelector>(fe.common.get());
    randomEntry = std::make_shared<FileNode>();
    randomEntry->name = fe.common->T(TextKey::Random);
    randomEntry->parent = &selector->root;
    selector->SetRoot(fe.readRoot, LevelFileFilter);
    // Has to follow SetRoot, whose listing clears the children, and precede SelectPath, which may
    // build the root's menu.
    selector->root.children.insert(selector->root.children.begin(), randomEntry);
    selector->current = &selector->root;
    // An empty levelFile, as left by a random choice, matches no entry below the root, so the menu
    // starts at its first item, the random entry.
    selector->SelectPath(fe.settings->levelFile);
    // Any earlier pointer would refer to a node of the previous tree; null makes the first Draw
    // read the selected level.
    lastPreviewed = nullptr;
    previewWidth = kPreviewMaxW;
    previewHeight = kPreviewMaxH;
}

void LevelSelectorState::DrawPreview()
{
    FrontEnd& fe = *frontEnd;
    UpdatePreview();
    Font font(*fe.common);
    Bitmap& screen = fe.screen320->bitmap;
    std::string text = CurrentHeading(fe, font, fe.common->T(TextKey::SelLevel), *selector->current);
    screen.DrawBox(kMenuX, kHeadingY, 0, 7, font.MeasureText(text));
    font.DrawText(screen, text, kMenuX + 2, kHeadingY + 1, kHeadingColour);
}

void LevelSelectorState::UpdatePreview()
{
    FrontEnd& fe = *frontEnd;
    FileNode* c = selector->SelectedChild();
    // Folders and the random entry leave lastPreviewed alone, so the last level's picture stays
    // and returning to that level does not read it again.
    if (c == lastPreviewed || !c || c == randomEntry.get() || c->isDirectory)
        return;
    try {
        std::unique_ptr<io::Reader> reader = c->GetNode().ToReader();
        Level level(*fe.common);
        if (level.Load(*fe.common, *fe.settings, *reader) && level.width > 0 && level.height > 0) {
            if (Bitmap* bg = fe.menuBackground; bg && bg->width > 0) {
                // Clears the area of the previous preview, whose size was kept from the last
                // drawing, so a smaller level leaves no remains of a larger one. The picture goes
                // into the menu background, which Draw has already copied, so it appears from the
                // next Draw on.
                bg->FillRect(kPreviewX, kPreviewY, previewWidth, previewHeight, 0);
                int stepX = std::max(1, CeilDiv(level.width, kPreviewMaxW));
                int stepY = std::max(1, CeilDiv(level.height, kPreviewMaxH));
                DrawLevelPreview(*bg, level, kPreviewX, kPreviewY, stepX, stepY);
                // For a 504x350 level both steps are 10, giving (504 + 5) / 10 = 50 by (350 + 5) /
                // 10 = 35 pixels.
                previewWidth = (level.width + stepX / 2) / stepX;
                previewHeight = (level.height + stepY / 2) / stepY;
            }
            Bitmap* big = fe.spectatorMenuBackground;
            if (big && big->width > 0 && fe.screen640) {
                // On the 640x400 screen the area starts at 320 - 126 = 194 across and 400 - 208 =
                // 192 down. It is cleared at full size each time, so no earlier size has to be
                // remembered.
                int x = fe.screen640->Width() / 2 - kBigPreviewW / 2;
                int y = fe.screen640->Height() - 208;
                big->FillRect(x, y, kBigPreviewW, kBigPreviewH, 0);
                int stepX = std::max(1, CeilDiv(level.width, kBigPreviewW));
                int stepY = std::max(1, CeilDiv(level.height, kBigPreviewH));
                DrawLevelPreview(*big, level, x, y, stepX, stepY);
            }
        }
    } catch (const std::runtime_error&) {
        // An unreadable level keeps the old preview.
    }
    // Set after a failed read too, so a bad file is not read again on every frame.
    lastPreviewed = c;
}

bool LevelSelectorState::OnSelect(FileNode& node)
{
    FrontEnd& fe = *frontEnd;
    // Recognised by address, as the random entry stands for no file and its node must not be
    // opened.
    if (&node == randomEntry.get()) {
        fe.settings->randomLevel = true;
        fe.settings->levelFile.clear();
    } else {
        fe.settings->randomLevel = false;
        fe.settings->levelFile = node.fullPath;
    }
    if (fe.settingsMenu)
        fe.settingsMenu->UpdateItems(*fe.common);
    return true;
}

void OptionsSelectorState::Enter()
{
    StartBrowser(frontEnd->readRoot, SetupFileFilter);
    // The result is ignored: without a "Setups" folder the browser stays at the read root.
    selector->SelectPath(JoinPath(frontEnd->readRoot.GetPath(), "Setups"));
}

bool OptionsSelectorState::OnSelect(FileNode& node)
{
    FrontEnd& fe = *frontEnd;
    std::string error;
    if (!fe.LoadSettings(node.GetNode(), &error))
        ShowLoadFailure(fe, "setup", node, error);
    if (fe.settingsMenu)
        fe.settingsMenu->UpdateItems(*fe.common);
    // The selector ends whether or not the setup loaded; on failure the pushed box gives the
    // reason.
    return true;
}

void ProfileSelectorState::Enter()
{
    StartBrowser(frontEnd->readRoot, ProfileFileFilter);
    selector->SelectPath(JoinPath(frontEnd->readRoot.GetPath(), "Profiles"));
}

bool ProfileSelectorState::OnSelect(FileNode& node)
{
    FrontEnd& fe = *frontEnd;
    std::string error;
    // Without a worm nothing is loaded and the selector just closes.
    if (worm && !worm->LoadProfile(node.GetNode(), &error))
        ShowLoadFailure(fe, "profile", node, error);
    if (fe.playerMenu)
        fe.playerMenu->UpdateItems(*fe.common);
    return true;
}

void ReplaySelectorState::Enter()
{
    FrontEnd& fe = *frontEnd;
    StartBrowser(fe.readRoot, ReplayFileFilter);
    // A last replay that can no longer be found falls through to the "Replays" folder.
    if (!fe.lastReplayPath.empty() && selector->SelectPath(fe.lastReplayPath))
        return;
    selector->SelectPath(JoinPath(fe.readRoot.GetPath(), "Replays"));
}

bool ReplaySelectorState::OnSelect(FileNode& node)
{
    FrontEnd& fe = *frontEnd;
    // Stored before the file is opened, so even a replay that fails to open is selected the next
    // time.
    fe.lastReplayPath = node.fullPath;
    // The old controller is released first, so after the throw below fe.controller is empty.
    fe.controller.reset();
    const FsNode& file = node.GetNode();
    std::unique_ptr<io::Reader> reader = file.TryToReader();
    if (!reader)
        throw std::runtime_error("Could not read " + file.GetPath());
    if (makeController)
        fe.controller = makeController(std::move(reader), fe.common);
    else
        fe.controller = std::make_shared<ReplayController>(fe.common, std::move(reader), fe.settings);
    fe.pendingMenuAction = kActionPlayReplay;
    return true;
}

void TcSelectorState::Enter()
{
    FrontEnd& fe = *frontEnd;
    StartBrowser(fe.readRoot.GetChild("TC"), nullptr);
    auto& list = selector->root.children;
    // Keeps only entries with a tc.cfg inside; as StartBrowser was given no filter, plain files
    // are listed too and drop out here. StartBrowser builds no menu, so the list can still be
    // edited.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<FileNode>& child) {
                                  return !child->GetNode().GetChild("tc.cfg").Exists();
                              }),
               list.end());
    for (auto& child : list)
        child->isDirectory = false;  // a TC folder is chosen, not entered
}

bool TcSelectorState::OnSelect(FileNode& node)
{
    FrontEnd& fe = *frontEnd;
    // Loaded into a separate object, so a TC that fails halfway leaves the running one untouched.
    auto common = std::make_shared<Common>();
    try {
        LoadTc(*common, node.GetNode());
    } catch (const std::exception& e) {
        LogWarning(std::string("Error loading TC: ") + e.what());
        ShowLoadFailure(fe, "TC", node, e.what());
        return false;
    }
    fe.settings->tc = node.name;
    fe.tcChosen = true;
    // The blood setting was chosen under the former TC and must fit the new one's limit.
    ClampBlood(*fe.settings, common->C(Constant::BloodLimit));
    fe.common = common;
    // The cast gives null for no player or one of another type, and then there is nothing to
    // update.
    if (auto* player = dynamic_cast<DefaultSoundPlayer*>(fe.soundPlayer.get()))
        player->SetCommon(common);
    fe.pendingMenuAction = kActionChangeTc;
    return true;
}

void InstallFileSelectors(MainMenuScreens& screens, ReplayControllerFactory makeReplayController)
{
    screens.levelSelector = [](FrontEnd&) -> std::unique_ptr<AppState> {
        return std::make_unique<LevelSelectorState>();
    };
    screens.optionsSelector = [](FrontEnd&) -> std::unique_ptr<AppState> {
        return std::make_unique<OptionsSelectorState>();
    };
    screens.profileSelector = [](FrontEnd&, std::shared_ptr<WormSettings> worm) -> std::unique_ptr<AppState> {
        return std::make_unique<ProfileSelectorState>(std::move(worm));
    };
    // The factory is captured by copy, so it outlives this call and each replay selector receives
    // its own copy.
    screens.replaySelector = [makeReplayController](FrontEnd&) -> std::unique_ptr<AppState> {
        return std::make_unique<ReplaySelectorState>(makeReplayController);
    };
    screens.tcSelector = [](FrontEnd&) -> std::unique_ptr<AppState> {
        return std::make_unique<TcSelectorState>();
    };
}
