/*
 * Exercises the path text helpers and FsNode trees over native folders, joined layers, zip
 * archives and in-memory maps. Tests that need real files build them in a TempDir, wrap the folder
 * or archive in an FsNode, walk it with GetChild, and compare contents, listings or error texts
 * through the small helpers below. Steps within a test share one tree, so later expectations
 * depend on what earlier lines wrote or removed.
 */
#include "fs/FileSystem.h"
#include "tests/io/TempDir.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::string ReadNode(const FsNode& node)
{
    auto r = node.ToReader();
    return io::ReadWholeStream(*r);
}

void WriteNode(const FsNode& node, const std::string& text)
{
    // The writer goes out of scope on return, and callers read the file back straight afterwards,
    // so its output has to be complete by then.
    auto w = node.ToWriter();
    w->Write(text.data(), text.size());
}

// Keeps the order List gave and marks folders with a trailing slash, so a single string compare
// checks order, kind and number of entries. An empty listing gives "".
std::string Names(const std::vector<DirEntry>& entries)
{
    std::string s;
    for (const DirEntry& e : entries)
        s += (s.empty() ? "" : " ") + e.name + (e.isDir ? "/" : "");
    return s;
}

// Returns "" when f does not throw, so expecting a non-empty text also proves that a throw
// happened. Exceptions not derived from std::runtime_error pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(PathTexts, JoinLeafExtension)
{
    // A separator is added only when the left side is non-empty and does not already end in either
    // kind of slash: "a" gains a "/", while "a\" keeps its backslash.
    struct Join {
        const char *left, *right, *expect;
    } const joins[] = {
        {"", "a", "a"}, {"a/", "b", "a/b"}, {"a", "b", "a/b"}, {"a\\", "b", "a\\b"}, {"/", "etc", "/etc"},
    };
    for (const Join& j : joins)
        EXPECT_EQ(JoinPath(j.left, j.right), j.expect) << j.left << " + " << j.right;

    // Both slash kinds end the folder part, and only the last dot starts the extension, so
    // "x.tar.gz" yields "gz" and leaves "x.tar". Without a dot the extension is empty and the path
    // comes back unchanged.
    struct Split {
        const char *path, *leaf, *ext, *noExt;
    } const splits[] = {
        {"dir\\x.lev", "x.lev", "lev", "dir\\x"},
        {"a/b/x.tar.gz", "x.tar.gz", "gz", "a/b/x.tar"},
        {"plain", "plain", "", "plain"},
        {"a.b/c", "c", "b/c", "a"},  // the last '.' of the whole text
        {"dir/", "", "", "dir/"},
    };
    for (const Split& s : splits) {
        EXPECT_EQ(GetLeafName(s.path), s.leaf) << s.path;
        EXPECT_EQ(GetExtension(s.path), s.ext) << s.path;
        EXPECT_EQ(RemoveExtension(s.path), s.noExt) << s.path;
    }

    // Only the leaf's own extension goes, and a leading dot is part of the name.
    struct Stem {
        const char *path, *stem;
    } const stems[] = {
        {"dir\\x.lev", "x"}, {"a/b/x.tar.gz", "x.tar"}, {"a.b/c", "c"}, {"lv/.hidden", ".hidden"},
        {"dir/", ""},
    };
    for (const Stem& s : stems)
        EXPECT_EQ(GetLeafNameWithoutExtension(s.path), s.stem) << s.path;
}

TEST(PathComponents, OnlySingleComponentsAreWalked)
{
    // The empty name, the two dot entries, and names holding a slash, backslash or colon are
    // refused, so one component can neither climb out of its folder nor stand for several levels.
    const char* bad[] = {"", ".", "..", "a/b", "/etc", "a\\b", "c:", "x:y"};
    for (const char* name : bad) {
        EXPECT_FALSE(IsValidPathComponent(name)) << name;
        EXPECT_THROW(CheckPathComponent(name), std::runtime_error) << name;
    }
    // The explicit length keeps the embedded NUL in the string. Built from the bare literal, it
    // would end after "a" and the check would never meet the NUL.
    EXPECT_FALSE(IsValidPathComponent(std::string("a\0b", 3)));
    // Only the exact names "." and ".." are special; three dots, a leading dot, a space and UTF-8
    // bytes are all accepted.
    for (const char* name : {"tovak.cfg", "...", ".hidden", "a b", "\xC3\xA9t\xC3\xA9"})
        EXPECT_TRUE(IsValidPathComponent(name)) << name;

    TempDir dir;
    // This file really exists beside inner, so a walk that followed "../secret" would find it
    // instead of failing for lack of a file.
    dir.Write("secret", "s");
    dir.Write("inner/x", "x");
    FsNode inner = NodeFromNativePath(dir / "inner");
    EXPECT_EQ(ErrorOf([&] { inner.GetChild(".."); }), "Invalid name: \"..\"");
    EXPECT_THROW(inner.GetChild("../secret"), std::runtime_error);
    // The name check holds on an empty node too, and below on a memory tree that has a key spelt
    // exactly "a/b": such a key is reached by two GetChild steps, not one.
    EXPECT_THROW(FsNode().GetChild(".."), std::runtime_error);
    MemoryFs mem;
    mem.files["a/b"] = {1};
    EXPECT_THROW(MakeMemoryFsRoot(mem).GetChild("a/b"), std::runtime_error);
}

TEST(FsNode, EmptyNodeIsSafe)
{
    FsNode empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Exists());
    EXPECT_TRUE(empty.List().empty());
    // A child of an empty node is again empty, so a chain of lookups needs no test between steps;
    // the failure shows up when the end of the chain is opened.
    EXPECT_TRUE(empty.GetChild("x").IsEmpty());
    EXPECT_EQ(empty.GetPath(), "");
    EXPECT_FALSE(empty.TryToReader());
    // An empty handle is what the program has without a user folder.
    const std::string why =
        ": there is no user folder (set HOME or XDG_DATA_HOME, or start with --config-root=DIR)";
    EXPECT_EQ(ErrorOf([&] { empty.ToReader(); }), "Could not read" + why);
    EXPECT_EQ(ErrorOf([&] { empty.ToWriter(); }), "Could not write" + why);
}

TEST(NativeNodes, PathsFromNativeText)
{
    // Relative text is rooted at "." and absolute text at "/", with repeated and trailing slashes
    // dropped: "//tmp///x" becomes "/tmp/x". "C:" counts as a relative name here, not as a drive.
    struct Case {
        const char *native, *path;
    } const cases[] = {
        {"", "."},  {"data/TC", "./data/TC"}, {"data/TC/", "./data/TC"}, {"./data", "./data"},
        {"/", "/"}, {"/tmp", "/tmp"},         {"//tmp///x", "/tmp/x"},   {"C:", "./C:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeFromNativePath(c.native).GetPath(), c.path) << c.native;
    EXPECT_TRUE(NodeFromNativePath("/").Exists());
    EXPECT_EQ(FsNodeFilesystem("").GetPath(), ".");
}

TEST(NativeNodes, ReadWriteListAndCaseTolerance)
{
    TempDir dir;
    // The root's own spelling is kept; only the part below it varies in case.
    dir.Write("Root/SETUPS/TOVAK.CFG", "shouted");
    dir.MakeDir("Root/sub.dir");
    dir.Write("Root/b.txt", "b");
    // maps.zip sits beside a folder maps, while only.zip stands alone, so the listing below must
    // give one merged "maps/" and a plain "only/". Neither holds a real archive, which shows that
    // listing does not depend on valid contents.
    dir.Write("Root/maps.zip", "not really a zip");
    dir.MakeDir("Root/maps");
    dir.Write("Root/only.zip", "z");
    // stat follows the link to a target that does not exist and fails, which provides the name
    // that the listing has to leave out.
    std::filesystem::create_symlink(dir / "nowhere", dir / "Root/dangling");
    FsNode root = NodeFromNativePath(dir / "Root");

    FsNode cfg = root.GetChild("Setups").GetChild("tovak.cfg");
    EXPECT_TRUE(cfg.Exists());
    EXPECT_EQ(ReadNode(cfg), "shouted");
    // The path reports the spelling that was asked for, although the file found on disk is
    // SETUPS/TOVAK.CFG.
    EXPECT_EQ(cfg.GetPath(), dir / "Root/Setups/tovak.cfg");
    // This expects a case-sensitive file system; elsewhere "ROOT" and "Root" would be the same
    // folder.
    EXPECT_FALSE(NodeFromNativePath(dir.Path() + "/ROOT").GetChild("b.txt").Exists());

    // Listing: archives list as folders of their own name, merged with a same-named folder;
    // names that fail stat are left out.
    EXPECT_EQ(Names(root.List()), "SETUPS/ b.txt maps/ only/ sub.dir/");
    // Listing a missing folder or a plain file gives an empty result rather than an exception.
    EXPECT_TRUE(NodeFromNativePath(dir / "missing").List().empty());
    EXPECT_TRUE(root.GetChild("b.txt").List().empty());

    // A folder cannot be opened as a file.
    EXPECT_EQ(ErrorOf([&] { root.GetChild("sub.dir").ToReader(); }),
              "Could not read " + (dir / "Root/sub.dir"));

    // Writing creates the folders on the way and replaces the file whole.
    FsNode deep = root.GetChild("new").GetChild("deeper").GetChild("f.txt");
    WriteNode(deep, "first");
    WriteNode(deep, "second");
    EXPECT_EQ(dir.Read("Root/new/deeper/f.txt"), "second");
    EXPECT_EQ(Names(root.GetChild("new").GetChild("deeper").List()), "f.txt");
    // A file in the way of the folders cannot be written through.
    EXPECT_FALSE(root.GetChild("b.txt").GetChild("x").TryToWriter());
    EXPECT_EQ(ErrorOf([&] { root.GetChild("sub.dir").ToWriter(); }),
              "Could not write " + (dir / "Root/sub.dir"));
}

TEST(NativeNodes, CreateParentDirectories)
{
    TempDir dir;
    // The last component is taken as a file name and is not created, so "a/b/c/file" makes just a,
    // b and c.
    EXPECT_TRUE(CreateParentDirectories(dir / "a/b/c/file"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b/c/file"));
    dir.Write("plain", "");
    // plain is a file, so no folder can be made beneath it and the call reports false.
    EXPECT_FALSE(CreateParentDirectories(dir / "plain/x/y"));
    EXPECT_FALSE(std::filesystem::exists(dir / "plain/x"));
}

TEST(JoinNodes, UserCopyWinsAndListingsMerge)
{
    TempDir dir;
    dir.Write("user/Setups/tovak.cfg", "user");
    dir.Write("user/Setups/mine.cfg", "mine");
    // The name both is a file on the user side and a folder on the data side. The listing shows
    // the user's file, yet a lookup of both/inner still falls through to the data folder.
    dir.Write("user/both", "user file");
    dir.Write("data/Setups/tovak.cfg", "data");
    dir.Write("data/Setups/stock.cfg", "stock");
    dir.Write("data/both/inner", "data folder");
    FsNode user = NodeFromNativePath(dir / "user");
    FsNode data = NodeFromNativePath(dir / "data");
    FsNode root(JoinNodes(user.GetImp(), data.GetImp()));

    EXPECT_EQ(root.GetPath(), user.GetPath());
    EXPECT_EQ(ReadNode(root.GetChild("Setups").GetChild("tovak.cfg")), "user");
    EXPECT_EQ(ReadNode(root.GetChild("Setups").GetChild("stock.cfg")), "stock");
    EXPECT_EQ(Names(root.GetChild("Setups").List()), "mine.cfg stock.cfg tovak.cfg");
    EXPECT_EQ(Names(root.List()), "Setups/ both");  // the first side's entry wins

    // The removal happens after root was built, so the next lookup has to follow the disk and fall
    // back to the data copy.
    std::filesystem::remove(dir / "user/Setups/tovak.cfg");
    EXPECT_EQ(ReadNode(root.GetChild("Setups").GetChild("tovak.cfg")), "data");

    // Writes go to the user side, creating folders there.
    std::filesystem::remove_all(dir / "user/Setups");
    WriteNode(root.GetChild("Setups").GetChild("tovak.cfg"), "saved");
    EXPECT_EQ(dir.Read("user/Setups/tovak.cfg"), "saved");
    // The stock copy must keep its contents after a save, or removing the user's file could no
    // longer bring the original back.
    EXPECT_EQ(dir.Read("data/Setups/tovak.cfg"), "data");

    EXPECT_FALSE(root.GetChild("nothing").Exists());
    EXPECT_TRUE(root.GetChild("both").GetChild("inner").Exists());
    // With one side null the other pointer comes back itself, with no join wrapped around it, and
    // two nulls stay null.
    EXPECT_EQ(JoinNodes(nullptr, data.GetImp()), data.GetImp());
    EXPECT_EQ(JoinNodes(user.GetImp(), nullptr), user.GetImp());
    EXPECT_EQ(JoinNodes(nullptr, nullptr), nullptr);
}

TEST(JoinNodes, FailuresNameEveryLayerAndTheReason)
{
    TempDir dir;
    dir.Write("user/Replays", "a file where a folder should be");
    dir.MakeDir("data");
    FsNode root(
        JoinNodes(NodeFromNativePath(dir / "user").GetImp(), NodeFromNativePath(dir / "data").GetImp()));
    // Neither layer has this file, so the message names both candidates in lookup order, joined by
    // " or ".
    FsNode missing = root.GetChild("TC").GetChild("x").GetChild("tc.cfg");
    EXPECT_EQ(ErrorOf([&] { missing.ToReader(); }),
              "Could not read " + dir / "user/TC/x/tc.cfg" + " or " + dir / "data/TC/x/tc.cfg");
    // Replays is a plain file, so the folder needed for a.trp cannot exist. This node covers the
    // user layer alone, hence one path followed by the system's reason.
    FsNode blocked = NodeFromNativePath(dir / "user").GetChild("Replays").GetChild("a.trp");
    EXPECT_EQ(ErrorOf([&] { blocked.ToWriter(); }),
              "Could not write " + dir / "user/Replays/a.trp" + ": Not a directory");
}

TEST(ZipNodes, ArchiveBesideOrInPlaceOfFolder)
{
    TempDir dir;
    dir.MakeDir("TC");
    // The length 4 keeps the zero byte inside the sprite data; the bare literal would be cut after
    // two bytes.
    ASSERT_TRUE(WriteZip(dir / "TC/foo.zip", {{"tc.cfg", "name = 'foo'"},
                                              {"sprites/small.tga", std::string("\x01\x02\x00\x03", 4)}}));
    FsNode tc = NodeFromNativePath(dir / "TC");
    EXPECT_EQ(Names(tc.List()), "foo/");

    FsNode foo = tc.GetChild("foo");
    // Only foo.zip exists at this point, yet the child is a join of a folder side and an archive
    // side. That is why a loose file written to TC/foo later is seen through this same node.
    EXPECT_NE(dynamic_cast<FsNodeJoin*>(foo.GetImp().get()), nullptr);
    EXPECT_TRUE(foo.Exists());
    EXPECT_EQ(Names(foo.List()), "sprites/ tc.cfg");
    FsNode small = foo.GetChild("sprites").GetChild("small.tga");
    EXPECT_EQ(ReadNode(small), std::string("\x01\x02\x00\x03", 4));
    // GetPath gives the folder-side name even though no such file is there, while FoundPath names
    // the archive that supplied the bytes.
    EXPECT_EQ(small.GetPath(), dir / "TC/foo/sprites/small.tga");
    EXPECT_EQ(small.FoundPath(), dir / "TC/foo.zip/sprites/small.tga");  // the layer that has it
    EXPECT_FALSE(foo.GetChild("sprites").TryToReader());
    EXPECT_FALSE(foo.GetChild("missing").Exists());

    // A real file shadows the zip entry; writing goes to the folder side.
    dir.Write("TC/foo/tc.cfg", "name = 'loose'");
    EXPECT_EQ(ReadNode(foo.GetChild("tc.cfg")), "name = 'loose'");

    // Asked by its own name, the archive is both the file and a folder.
    FsNode byName = tc.GetChild("foo.zip");
    EXPECT_EQ(Names(byName.List()), "sprites/ tc.cfg");

    // A walk from the native text applies the overlay at every level.
    EXPECT_EQ(ReadNode(NodeFromNativePath(dir / "TC/foo/sprites/small.tga")),
              std::string("\x01\x02\x00\x03", 4));
}

TEST(ZipNodes, TreeFromEntryNames)
{
    TempDir dir;
    // 65 << 20 is 68157440 bytes, just over the 64 MiB limit of 67108864.
    std::string big(65u << 20, '\0');  // deflates to a small archive; declared size above the cap
    ASSERT_TRUE(WriteZip(dir / "t.zip", {
                                            {"a/b/c.txt", "deep"},
                                            {"x/", ""},
                                            {"../escape.txt", "up"},
                                            {"./dot/../y.txt", "y"},
                                            {"win\\style.txt", "w"},
                                            {"big.bin", big},
                                            {"small.bin", "ok"},
                                        }));
    big.clear();
    FsNode root(std::make_shared<FsNodeZipFile>(dir / "t.zip"));
    // Folders arise from the names alone: "a/b/c.txt" creates a and b without entries of their
    // own, and a backslash splits like a slash. Dot parts are dropped, not resolved, so
    // "./dot/../y.txt" ends up as dot/y.txt.
    EXPECT_EQ(Names(root.List()), "a/ big.bin dot/ escape.txt small.bin win/ x/");
    EXPECT_EQ(Names(root.GetChild("a").List()), "b/");
    EXPECT_EQ(Names(root.GetChild("a").GetChild("b").List()), "c.txt");
    EXPECT_EQ(ReadNode(root.GetChild("a").GetChild("b").GetChild("c.txt")), "deep");
    EXPECT_EQ(root.GetChild("a").GetChild("b").GetChild("c.txt").GetPath(), dir / "t.zip/a/b/c.txt");
    EXPECT_EQ(ReadNode(root.GetChild("win").GetChild("style.txt")), "w");

    // "../escape.txt" stays inside the archive's tree.
    EXPECT_EQ(ReadNode(root.GetChild("escape.txt")), "up");
    EXPECT_EQ(ReadNode(root.GetChild("dot").GetChild("y.txt")), "y");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/../escape.txt"));

    // A folder entry makes a folder that cannot be read.
    auto* x = dynamic_cast<FsNodeZipFile*>(root.GetChild("x").GetImp().get());
    ASSERT_NE(x, nullptr);
    // The index -1 marks a node with no readable file entry behind it.
    EXPECT_EQ(x->GetFileIndex(), -1);
    EXPECT_TRUE(x->IsDir());
    EXPECT_FALSE(root.GetChild("x").TryToReader());

    // Entries declared above 64 MiB are refused; the others still read.
    EXPECT_TRUE(root.GetChild("big.bin").Exists());
    EXPECT_FALSE(root.GetChild("big.bin").TryToReader());
    EXPECT_EQ(ReadNode(root.GetChild("small.bin")), "ok");

    // Missing names are null, so a join over the zip answers with the other side alone.
    EXPECT_TRUE(root.GetChild("none").IsEmpty());
    FsNode other = NodeFromNativePath(dir / "other");
    FsNode joined(JoinNodes(root.GetImp(), other.GetImp()));
    // A join reports its first side's path, so a zip node for a missing name would have shown up
    // here as t.zip/none.
    EXPECT_EQ(joined.GetChild("none").GetImp()->GetPath(), dir / "other/none");
    EXPECT_FALSE(root.GetChild("small.bin").TryToWriter());
}

TEST(ZipNodes, DamagedArchiveIsEmptyFolder)
{
    TempDir dir;
    dir.Write("bad.zip", "PK\x03\x04 definitely not an archive");
    FsNode root(std::make_shared<FsNodeZipFile>(dir / "bad.zip"));
    EXPECT_TRUE(root.Exists());
    EXPECT_TRUE(root.List().empty());
    EXPECT_TRUE(root.GetChild("tc.cfg").IsEmpty());
    // There is no folder named bad; the file bad.zip alone makes this node exist, while lookups
    // inside it find nothing.
    FsNode viaFolder = NodeFromNativePath(dir.Path()).GetChild("bad");
    EXPECT_TRUE(viaFolder.Exists());
    EXPECT_FALSE(viaFolder.GetChild("tc.cfg").Exists());
}

TEST(MemoryFsNodes, ListExistsRead)
{
    MemoryFs mem;
    mem.files["tc.cfg"] = {'t'};
    mem.files["sprites/small.tga"] = {1, 2, 3};
    mem.files["sprites/large.tga"] = {4};
    // This key shares its first letters with the sprites folder but must stay a separate file, so
    // folder matching has to stop at a slash.
    mem.files["spritesheet"] = {5};
    FsNode root = MakeMemoryFsRoot(mem);
    EXPECT_EQ(Names(root.List()), "sprites/ spritesheet tc.cfg");
    EXPECT_EQ(Names(root.GetChild("sprites").List()), "large.tga small.tga");

    // sprites has no key of its own and exists because keys begin with "sprites/". "sprite" and
    // "sprites/small" are also the start of keys, but no slash follows them there, so they do not
    // exist. The empty walk checks the root itself.
    struct Case {
        std::vector<std::string> walk;
        bool exists;
    } const cases[] = {
        {{}, true},          {{"sprites"}, true}, {{"sprites", "small.tga"}, true},
        {{"sprite"}, false}, {{"sounds"}, false}, {{"sprites", "small"}, false},
    };
    for (const Case& c : cases) {
        FsNode n = root;
        for (const auto& part : c.walk)
            n = n.GetChild(part);
        EXPECT_EQ(n.Exists(), c.exists) << n.GetPath();
    }
    EXPECT_EQ(root.GetChild("sprites").GetChild("small.tga").GetPath(), "sprites/small.tga");
    EXPECT_EQ(ReadNode(root.GetChild("sprites").GetChild("small.tga")), std::string("\x01\x02\x03"));
    EXPECT_FALSE(root.GetChild("sprites").TryToReader());
    EXPECT_FALSE(root.GetChild("tc.cfg").TryToWriter());

    // With keys a and a/b, a lists as a file (the first seen).
    MemoryFs both;
    both.files["a"] = {};
    both.files["a/b"] = {};
    EXPECT_EQ(Names(MakeMemoryFsRoot(both).List()), "a");
    // Listing a as a file does not hide what lies below it: its child b is still reached.
    EXPECT_EQ(Names(MakeMemoryFsRoot(both).GetChild("a").List()), "b");
}
