#pragma once
// Writes a zip archive with libzip for a test.
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

struct ZipEntry {
    std::string name;  // a name ending in "/" is added as a folder entry
    std::string bytes;
};

inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const ZipEntry& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            if (zip_dir_add(za, e.name.substr(0, e.name.size() - 1).c_str(), ZIP_FL_ENC_RAW) < 0)
                return zip_discard(za), false;
            continue;
        }
        zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        if (!src || zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}
