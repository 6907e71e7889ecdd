/*
 * Provides byte streams over C files and memory blocks, plus helpers that open files for writing
 * or find them under different letter case. TryRead reports the end of data by a short count,
 * whereas Get throws EndOfStream; real I/O errors raise StreamError. A file writer may work on a
 * temporary file that replaces its target only when Close succeeds, so the old target stays in
 * place until then.
 */
#include "io/Stream.h"

#include "io/Strings.h"
#include "platform/os/OsFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace io {

EndOfStream::EndOfStream() : std::runtime_error("end of stream") {}
EndOfStream::EndOfStream(const std::string& text) : std::runtime_error(text) {}
StreamError::StreamError(const std::string& text) : std::runtime_error(text) {}

Reader::~Reader() = default;

// Reads and discards in blocks, taking a short read as the end: skipping 2500 bytes asks for 1024,
// 1024 and 452. The result tells how many were really there.
uint64_t Reader::Skip(uint64_t n)
{
    if (n == 0)
        return 0;
    uint8_t scratch[1024];
    uint64_t skipped = 0;
    while (skipped < n) {
        uint64_t ask = std::min<uint64_t>(n - skipped, sizeof scratch);
        uint64_t got = TryRead(scratch, ask);
        skipped += got;
        if (got < ask)
            break;
    }
    return skipped;
}

Writer::~Writer() = default;

void Writer::Close() { Flush(); }

// ---- FileReader

FileReader::FileReader(FILE* file, bool owns) : file(file), owns(owns) {}

FileReader::~FileReader()
{
    if (owns && file)
        std::fclose(file);
}

int FileReader::Get()
{
    int c = std::fgetc(file);
    // fgetc returns EOF both at the end and on an error; ferror tells them apart.
    if (c == EOF) {
        if (std::ferror(file))
            throw StreamError("read failed");
        throw EndOfStream();
    }
    return c;
}

uint64_t FileReader::TryRead(void* buffer, uint64_t n)
{
    if (n == 0)
        return 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(n), file);
    if (got < n && std::ferror(file))
        throw StreamError("read failed");
    return got;
}

// ---- FileWriter

FileWriter::FileWriter(FILE* file, bool owns) : file(file), owns(owns) {}

// Writes go to tempPath, and Close moves that file to targetPath. A non-empty tempPath is what
// selects this behaviour in Close.
FileWriter::FileWriter(FILE* file, std::string tempPath, std::string targetPath)
    : file(file),
      owns(true),
      tempPath(std::move(tempPath)),
      targetPath(std::move(targetPath))
{}

// Does nothing after an explicit Close, which clears file. Otherwise it closes here, where a
// failure can only be logged, so callers who need to know the outcome must call Close themselves.
FileWriter::~FileWriter()
{
    if (!file)
        return;
    bool wasFailed = failed;
    try {
        Close();
    } catch (const std::exception& e) {
        // A failure already raised by Write or Put was heard by the caller.
        if (!wasFailed)
            LogWarning(e.what());
    }
}

std::string FileWriter::FailureText(int error) const
{
    std::string text = targetPath.empty() ? std::string("write failed") : "Could not write " + targetPath;
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text;
}

void FileWriter::Fail()
{
    // errno is saved first because building the message may change it.
    int error = errno;
    failed = true;
    throw StreamError(FailureText(error));
}

void FileWriter::Write(const void* buffer, uint64_t n)
{
    if (n == 0)
        return;
    if (!file || std::fwrite(buffer, 1, static_cast<size_t>(n), file) != n)
        Fail();
}

void FileWriter::Put(uint8_t byte)
{
    if (!file || std::fputc(byte, file) == EOF)
        Fail();
}

// Raises nothing itself. A failed flush leaves the stream's error indicator set, which Close
// checks for an owned file.
void FileWriter::Flush()
{
    if (file)
        std::fflush(file);
}

void FileWriter::Close()
{
    if (!file)
        return;
    FILE* f = file;
    // Cleared before anything can throw, so a second Close or the destructor cannot close the same
    // FILE again.
    file = nullptr;
    // A borrowed file is only flushed; its owner closes it.
    if (!owns) {
        std::fflush(f);
        return;
    }
    errno = 0;
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    int error = errno;
    // fclose stands on the left of && so that it runs even when the flush failed. Its errno is
    // used only if no earlier error was recorded.
    ok = (std::fclose(f) == 0) && ok;
    if (error == 0)
        error = errno;
    if (tempPath.empty()) {
        // A failure that Write or Put already raised is not raised a second time for a plain file.
        if (!ok && !failed)
            throw StreamError(FailureText(error));
        return;
    }
    // One failed write anywhere is enough to keep the target untouched: the temporary file is then
    // removed and Close throws, even if Write already did.
    if (ok && !failed) {
        errno = 0;
        if (os::ReplaceFile(tempPath, targetPath))
            return;
        error = errno;
    }
    os::RemoveFile(tempPath);
    throw StreamError(FailureText(error));
}

// Returns null if the target is not a plain file or no temporary file can be created. An existing
// target is not opened or emptied here.
std::unique_ptr<FileWriter> OpenReplacingFileWriter(const std::string& path)
{
    // A folder (or anything else that is not a file) at the target cannot be replaced.
    os::FileKind kind = os::GetFileKind(path);
    if (kind != os::FileKind::None && kind != os::FileKind::File)
        return nullptr;
    std::string temp;
    FILE* f = os::CreateTempFileBeside(path, temp);
    if (!f)
        return nullptr;
    return std::make_unique<FileWriter>(f, temp, path);
}

// Unlike the replacing writer, this empties an existing file at once, so a later failure leaves it
// incomplete.
std::unique_ptr<FileWriter> OpenFileWriter(const std::string& path)
{
    os::FileKind kind = os::GetFileKind(path);
    if (kind != os::FileKind::None && kind != os::FileKind::File)
        return nullptr;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return nullptr;
    return std::make_unique<FileWriter>(f, true);
}

// ---- MemReader

MemReader::MemReader(const void* data, int64_t size)
    : data(static_cast<const uint8_t*>(data)),
      size(size < 0 ? 0 : size)
{}

// Reads straight from the caller's memory, which must outlive the reader.
int MemReader::Get()
{
    if (position >= static_cast<uint64_t>(size))
        throw EndOfStream();
    return data[position++];
}

uint64_t MemReader::TryRead(void* buffer, uint64_t n)
{
    uint64_t left = position < static_cast<uint64_t>(size) ? static_cast<uint64_t>(size) - position : 0;
    uint64_t count = std::min(left, n);
    if (count)
        std::memcpy(buffer, data + position, static_cast<size_t>(count));
    position += count;
    return count;
}

// The position just past the last byte is allowed: with size 10, seeking to 10 works and the next
// Get throws, while 11 throws here.
void MemReader::Seek(uint64_t pos)
{
    if (pos > static_cast<uint64_t>(size))
        throw EndOfStream("seekg past end");
    position = pos;
}

// ---- free functions

std::string ReadWholeStream(Reader& reader)
{
    std::string text;
    char buf[4096];
    // Only a count of zero ends the loop; a short block is kept and reading goes on.
    for (;;) {
        uint64_t got = reader.TryRead(buf, sizeof buf);
        if (got == 0)
            break;
        text.append(buf, static_cast<size_t>(got));
    }
    return text;
}

namespace {

// The four spellings tried, in order; duplicates are left out.
std::vector<std::string> CaseVariants(const std::string& path, size_t fixedPrefix)
{
    // substr throws when its start lies beyond the string, so the prefix is clamped to the path
    // length.
    fixedPrefix = std::min(fixedPrefix, path.size());
    std::string head = path.substr(0, fixedPrefix);
    std::string tail = path.substr(fixedPrefix);
    std::string upper = tail, lower = tail;
    // The cast matters because toupper is undefined for negative char values, which bytes above
    // 127 can be.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string capital = lower;
    // The first byte of the varying part, skipping the separator that joins it to the prefix.
    size_t first = (!capital.empty() && capital[0] == '/') ? 1 : 0;
    if (first < capital.size())
        capital[first] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[first])));
    // For "data/Foo.Dat" with a prefix of 4 the list is data/Foo.Dat, data/FOO.DAT, data/foo.dat
    // and data/Foo.dat. The prefix keeps its case throughout.
    std::vector<std::string> out;
    for (const std::string* t : {&tail, &upper, &lower, &capital}) {
        std::string v = head + *t;
        if (std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(std::move(v));
    }
    return out;
}

// On POSIX systems fopen can open a directory for reading, so success alone does not prove that a
// file was found.
bool IsDirectory(FILE* f)
{
    struct stat st;
    return ::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Returns the first spelling that opens and is not a directory, with the exact one tried first;
// null if none does. The caller must close the result.
FILE* OpenFileAnyCase(const std::string& path, const char* mode, size_t fixedPrefix)
{
    if (path.empty())
        return nullptr;
    for (const std::string& v : CaseVariants(path, fixedPrefix)) {
        FILE* f = std::fopen(v.c_str(), mode);
        if (!f)
            continue;
        if (IsDirectory(f)) {
            std::fclose(f);
            continue;
        }
        return f;
    }
    return nullptr;
}

// Gives the spelling that exists rather than the one asked for, or an empty string when none
// matches.
std::string FindFileAnyCase(const std::string& path, size_t fixedPrefix)
{
    if (path.empty())
        return {};
    for (const std::string& v : CaseVariants(path, fixedPrefix))
        if (os::PathExists(v))
            return v;
    return {};
}

}  // namespace io

// The reader points into the buffer held by bytes, so bytes must be initialised first and must not
// be resized afterwards.
OwnedMemReader::OwnedMemReader(std::vector<uint8_t> bytesIn)
    : bytes(std::move(bytesIn)),
      reader(bytes.data(), static_cast<int64_t>(bytes.size()))
{}
