/*
 * Creates a uniquely named folder on construction and deletes it on destruction; the file helpers
 * take paths relative to it.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tovak-test-XXXXXX";
        // mkdtemp fills in the X characters in place, so it needs a writable buffer, and returns
        // null on failure.
        char* made = ::mkdtemp(pattern.data());
        path = made ? made : "";
    }
    ~TempDir()
    {
        // With an error code, a failed removal does not throw from the destructor.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    // A copy would delete the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }

    // Writes a file below the folder, creating the folders on the way.
    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::filesystem::path p = std::filesystem::path(path) / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete on
        // return.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void MakeDir(const std::string& rel) const
    {
        std::filesystem::create_directories(std::filesystem::path(path) / rel);
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(std::filesystem::path(path) / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path;
};
