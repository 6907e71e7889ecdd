/*
 * Runs the file system helpers against real files in a temporary folder and checks what they
 * report and leave behind. The first test covers telling kinds of entry apart and listing a
 * folder, the second the steps of saving a file: write a temporary one beside the target, then put
 * it in the target's place.
 */
#include "platform/os/OsFiles.h"
#include "tests/io/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

TEST(OsFiles, KindsAndListing)
{
    TempDir dir;
    dir.Write("file", "x");
    dir.MakeDir("folder");
    std::filesystem::create_directory_symlink(dir / "folder", dir / "link");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    // A named pipe exists but is neither a file nor a folder, which makes it the sample for Other.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    // Links are followed: one to a folder reports Directory, and one to nothing reports None, just
    // like a missing name.
    struct Case {
        const char* name;
        os::FileKind kind;
    } const cases[] = {
        {"file", os::FileKind::File},      {"folder", os::FileKind::Directory},
        {"link", os::FileKind::Directory}, {"dangling", os::FileKind::None},
        {"fifo", os::FileKind::Other},     {"missing", os::FileKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::GetFileKind(dir / c.name), c.kind) << c.name;
    EXPECT_EQ(os::GetFileKind(""), os::FileKind::None);
    EXPECT_TRUE(os::PathExists(dir / "dangling") == false);
    EXPECT_TRUE(os::PathExists(dir / "fifo"));

    std::vector<os::NativeDirEntry> entries;
    ASSERT_EQ(os::ListDirectory(dir.Path(), entries), os::ListResult::Ok);
    // A folder is listed in no fixed order. Sorted by name it reads dangling, fifo, file, folder,
    // link, which gives the indices 0 and 4 used below.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 5u);  // no "." or ".."
    EXPECT_EQ(entries[0].name, "dangling");
    EXPECT_EQ(entries[0].kind, os::FileKind::None);
    EXPECT_EQ(entries[4].name, "link");
    EXPECT_EQ(entries[4].kind, os::FileKind::Directory);

    std::vector<os::NativeDirEntry> none;
    EXPECT_EQ(os::ListDirectory(dir / "missing", none), os::ListResult::CannotOpen);
    EXPECT_EQ(os::ListDirectory(dir / "file", none), os::ListResult::CannotOpen);
    EXPECT_TRUE(none.empty());
}

TEST(OsFiles, TempFileBesideAndReplace)
{
    TempDir dir;
    dir.Write("target", "old");
    std::string temp;
    FILE* f = os::CreateTempFileBeside(dir / "target", temp);
    ASSERT_TRUE(f);
    // The same folder means the same file system, where a rename can replace the target in one
    // step.
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), std::filesystem::path(dir.Path()));
    EXPECT_NE(temp, dir / "target");
    std::fputs("new", f);
    std::fclose(f);
    struct stat st;
    // The mask 0044 holds the read bits of group and others. Under the common umask 022 a file
    // made with 0666 ends as 0644 and passes, while one made with 0600 fails.
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "saved files keep the usual permissions";
    EXPECT_TRUE(os::ReplaceFile(temp, dir / "target"));
    EXPECT_EQ(dir.Read("target"), "new");
    // The replacing moved the file, so its temporary name no longer exists and cannot be removed.
    EXPECT_FALSE(os::RemoveFile(temp));

    EXPECT_FALSE(os::CreateTempFileBeside(dir / "no/such/folder/target", temp));
    EXPECT_TRUE(os::MakeDirectory(dir / "made"));
    EXPECT_FALSE(os::MakeDirectory(dir / "made"));
}
