#pragma once
// zlib-compressed streams over another stream, as replay files use them.
#include <memory>
#include <vector>

#include "io/Stream.h"

namespace io {

// Compresses everything written into one zlib stream on the inner writer. The stream is
// finished by Close (which raises on failure) or by the destructor (which can only log it);
// then the inner writer is closed too.
class DeflateWriter : public Writer {
public:
    explicit DeflateWriter(std::unique_ptr<Writer> inner);
    ~DeflateWriter() override;
    DeflateWriter(const DeflateWriter&) = delete;
    DeflateWriter& operator=(const DeflateWriter&) = delete;

    void Write(const void* buffer, uint64_t n) override;
    void Put(uint8_t byte) override;
    // Passes the output produced so far on; does not force out input the deflater holds.
    void Flush() override;
    // Ends the deflate block and passes everything written so far on, flushing the inner
    // writer: the stream read up to here decompresses to all of it (a sync flush).
    void SyncFlush();
    void Close() override;

    static constexpr size_t kBufferSize = 65536;

private:
    void Drain();
    void Finish();

    std::unique_ptr<Writer> inner;
    struct State;
    std::unique_ptr<State> state;
    std::vector<uint8_t> out;
    bool finished = false;
};

// Reads the decompressed bytes of a zlib stream from the inner reader. A truncated stream reads
// as a shorter one; damaged data raises StreamError "mz_inflate failed".
class InflateReader : public Reader {
public:
    explicit InflateReader(std::unique_ptr<Reader> inner);
    ~InflateReader() override;
    InflateReader(const InflateReader&) = delete;
    InflateReader& operator=(const InflateReader&) = delete;

    int Get() override;
    uint64_t TryRead(void* buffer, uint64_t n) override;

    static constexpr size_t kBufferSize = 65536;

private:
    void Refill();

    std::unique_ptr<Reader> inner;
    struct State;
    std::unique_ptr<State> state;
    std::vector<uint8_t> in, out;
    size_t outPos = 0, outCount = 0;
    bool inputEnded = false;
    bool streamEnded = false;
};

}  // namespace io
