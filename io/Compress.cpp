/*
 * Packs bytes into a zlib stream on the way to an inner writer, and unpacks such a stream from an
 * inner reader. Both directions work through fixed buffers: writes run through deflate into an
 * output buffer that is drained to the inner writer, while reads are served from a window of
 * decompressed bytes that is refilled when used up. On the writing side a null state means closed,
 * and the finished flag bars further data.
 */
#include "io/Compress.h"

#include "io/Strings.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace io {

struct DeflateWriter::State {
    z_stream z{};
};

struct InflateReader::State {
    z_stream z{};
};

// ---- DeflateWriter

DeflateWriter::DeflateWriter(std::unique_ptr<Writer> innerIn)
    : inner(std::move(innerIn)),
      state(std::make_unique<State>()),
      out(kBufferSize)
{
    if (deflateInit(&state->z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        state.reset();
        throw StreamError("mz_deflateInit failed");
    }
    state->z.next_out = out.data();
    state->z.avail_out = static_cast<uInt>(out.size());
}

// Close can throw, so errors are caught and logged here. If it threw before reaching deflateEnd,
// state is still set and the zlib memory is freed below.
DeflateWriter::~DeflateWriter()
{
    if (!state)
        return;
    try {
        Close();
    } catch (const std::exception& e) {
        LogWarning(std::string("Could not finish compressed stream: ") + e.what());
    }
    if (state) {
        deflateEnd(&state->z);
        state.reset();
    }
}

void DeflateWriter::Drain()
{
    // The bytes produced are the buffer size less the free room: 65536 - 65000 free gives 536 to
    // write.
    size_t produced = out.size() - state->z.avail_out;
    if (produced)
        inner->Write(out.data(), produced);
    state->z.next_out = out.data();
    state->z.avail_out = static_cast<uInt>(out.size());
}

void DeflateWriter::Write(const void* buffer, uint64_t n)
{
    if (finished)
        throw StreamError("write after finish");
    if (n == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    while (n > 0) {
        // avail_in is a 32-bit count on common platforms, so large input goes in pieces of at most
        // 1 GiB; 2.5 GiB takes three.
        uInt chunk = static_cast<uInt>(std::min<uint64_t>(n, 1u << 30));
        state->z.next_in = const_cast<Bytef*>(p);
        state->z.avail_in = chunk;
        // deflate stops early when the output buffer fills, so it is drained and called again
        // until the piece is consumed.
        while (state->z.avail_in > 0) {
            if (state->z.avail_out == 0)
                Drain();
            if (deflate(&state->z, Z_NO_FLUSH) != Z_OK)
                throw StreamError("mz_deflate failed");
        }
        p += chunk;
        n -= chunk;
    }
}

void DeflateWriter::Put(uint8_t byte) { Write(&byte, 1); }

void DeflateWriter::Flush()
{
    if (!state || finished)
        return;
    Drain();
    inner->Flush();
}

void DeflateWriter::SyncFlush()
{
    if (finished)
        throw StreamError("write after finish");
    if (!state)
        return;
    // The output is complete once deflate leaves room in the buffer.
    do {
        if (state->z.avail_out == 0)
            Drain();
        if (deflate(&state->z, Z_SYNC_FLUSH) != Z_OK)
            throw StreamError("mz_deflate failed");
    } while (state->z.avail_out == 0);
    Drain();
    inner->Flush();
}

void DeflateWriter::Finish()
{
    // Set before any work, so a Close after a failed Finish goes straight to releasing the state.
    finished = true;
    for (;;) {
        int r = deflate(&state->z, Z_FINISH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
            throw StreamError("mz_deflate(MZ_FINISH) failed");
        // Z_FINISH may need several calls; draining after each gives the next one a whole empty
        // buffer until Z_STREAM_END.
        Drain();
        if (r == Z_STREAM_END)
            break;
    }
}

void DeflateWriter::Close()
{
    if (!state)
        return;
    if (!finished)
        Finish();
    deflateEnd(&state->z);
    state.reset();
    inner->Flush();
    inner->Close();
}

// ---- InflateReader

InflateReader::InflateReader(std::unique_ptr<Reader> innerIn)
    : inner(std::move(innerIn)),
      state(std::make_unique<State>()),
      in(kBufferSize),
      out(kBufferSize)
{
    if (inflateInit(&state->z) != Z_OK) {
        state.reset();
        throw StreamError("mz_inflateInit failed");
    }
}

InflateReader::~InflateReader()
{
    if (state)
        inflateEnd(&state->z);
}

// Replaces the whole window, so callers use it only once outPos has reached outCount. An empty
// window afterwards means the end of the data.
void InflateReader::Refill()
{
    outPos = 0;
    outCount = 0;
    if (streamEnded)
        return;
    z_stream& z = state->z;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !inputEnded) {
            uint64_t got = inner->TryRead(in.data(), in.size());
            if (got == 0)
                inputEnded = true;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
        }
        // With no input left, Z_FINISH makes zlib report Z_BUF_ERROR for an incomplete stream,
        // which ends the loop below.
        int r = inflate(&z, inputEnded ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            streamEnded = true;
            break;
        }
        if (r == Z_BUF_ERROR) {
            // A full buffer is not the end: streamEnded stays false and the next Refill carries
            // on.
            if (z.avail_out == 0)
                break;
            if (inputEnded) {
                streamEnded = true;
                break;
            }
            continue;
        }
        if (r != Z_OK)
            throw StreamError("mz_inflate failed");
    }
    outCount = out.size() - z.avail_out;
}

int InflateReader::Get()
{
    if (outPos >= outCount)
        Refill();
    if (outPos >= outCount)
        throw EndOfStream();
    return out[outPos++];
}

// Copies across refills and returns less than n only at the end. With full windows, 100000 bytes
// come as 65536 and then 34464.
uint64_t InflateReader::TryRead(void* buffer, uint64_t n)
{
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    while (copied < n) {
        if (outPos >= outCount) {
            Refill();
            if (outCount == 0)
                break;
        }
        size_t take = static_cast<size_t>(std::min<uint64_t>(n - copied, outCount - outPos));
        std::memcpy(dst + copied, out.data() + outPos, take);
        outPos += take;
        copied += take;
    }
    return copied;
}

}  // namespace io
