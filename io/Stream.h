#pragma once
// Byte streams: readers and writers over files and memory, and their two exceptions.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace io {

// A read past the end of the data ("end of stream", or "seekg past end" from MemReader::Seek).
class EndOfStream : public std::runtime_error {
public:
    EndOfStream();
    explicit EndOfStream(const std::string& text);
};

// Any other stream failure ("write failed", "read failed", compressed-stream errors).
class StreamError : public std::runtime_error {
public:
    explicit StreamError(const std::string& text);
};

class Reader {
public:
    virtual ~Reader();
    // The next byte, 0..255; raises EndOfStream when none is left.
    virtual int Get() = 0;
    // Copies up to n bytes; fewer than n only at the end of the data. Never raises at the end.
    virtual uint64_t TryRead(void* buffer, uint64_t n) = 0;
    // Skips up to n bytes through TryRead in chunks of 1024; returns the count skipped.
    virtual uint64_t Skip(uint64_t n);
};

class Writer {
public:
    virtual ~Writer();
    // Writes all n bytes or raises StreamError.
    virtual void Write(const void* buffer, uint64_t n) = 0;
    virtual void Put(uint8_t byte) = 0;
    // Pushes buffered bytes on to the sink; reports nothing.
    virtual void Flush() = 0;
    // Finishes the stream now and raises StreamError when that fails. Destroying a writer
    // finishes it too, but can only log a failure. The default just flushes.
    virtual void Close();
};

class FileReader : public Reader {
public:
    FileReader(FILE* file, bool owns);
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // A read error (ferror) raises StreamError "read failed"; it is not taken for the end.
    int Get() override;
    uint64_t TryRead(void* buffer, uint64_t n) override;

private:
    FILE* file;
    bool owns;
};

class FileWriter : public Writer {
public:
    // Writes straight into `file`; when `owns`, destruction flushes and closes it.
    FileWriter(FILE* file, bool owns);
    // Writes into the temporary file `file` at `tempPath` (owned). Close renames it over
    // `targetPath` only when every write, the flush and the close succeeded; otherwise the
    // temporary is removed and the target keeps its old contents.
    FileWriter(FILE* file, std::string tempPath, std::string targetPath);
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void Write(const void* buffer, uint64_t n) override;
    void Put(uint8_t byte) override;
    void Flush() override;
    void Close() override;

private:
    void Fail();
    // "Could not write " + the target path (or "write failed" without one) and the reason.
    std::string FailureText(int error) const;

    FILE* file;
    bool owns;
    bool failed = false;
    std::string tempPath;  // empty for a plain writer
    std::string targetPath;
};

// Opens `path` for writing through a temporary file beside it (see FileWriter). Null when the
// temporary cannot be created.
std::unique_ptr<FileWriter> OpenReplacingFileWriter(const std::string& path);

// Opens `path` for writing into the file itself (created or emptied). Null when it cannot be
// opened.
std::unique_ptr<FileWriter> OpenFileWriter(const std::string& path);

// A reader over memory it does not own; the block must outlive the reader.
class MemReader : public Reader {
public:
    MemReader(const void* data, int64_t size);

    int Get() override;
    uint64_t TryRead(void* buffer, uint64_t n) override;

    uint64_t Tell() const { return position; }
    // Positions up to and including size are allowed; beyond that raises
    // EndOfStream("seekg past end") and leaves the position unchanged.
    void Seek(uint64_t pos);
    int64_t Size() const { return size; }

private:
    const uint8_t* data;
    int64_t size;
    uint64_t position = 0;
};

// Reads whatever is left in the reader (TryRead in 4096-byte blocks until one returns 0).
std::string ReadWholeStream(Reader& reader);

// fopen of `path`, and when that fails of case variants of the part after the first
// `fixedPrefix` bytes: all upper case, all lower case, lower case with its first byte upper
// case. The prefix (the folder the caller walked from) is never changed. Null when all fail.
FILE* OpenFileAnyCase(const std::string& path, const char* mode, size_t fixedPrefix = 0);
// The same tries without opening: the first variant that exists, or the empty text.
std::string FindFileAnyCase(const std::string& path, size_t fixedPrefix = 0);

}  // namespace io

// A memory reader that owns its bytes.
class OwnedMemReader : public io::Reader {
public:
    explicit OwnedMemReader(std::vector<uint8_t> bytes);
    OwnedMemReader(const OwnedMemReader&) = delete;
    OwnedMemReader& operator=(const OwnedMemReader&) = delete;

    int Get() override { return reader.Get(); }
    uint64_t TryRead(void* buffer, uint64_t n) override { return reader.TryRead(buffer, n); }

private:
    std::vector<uint8_t> bytes;
    io::MemReader reader;
};
