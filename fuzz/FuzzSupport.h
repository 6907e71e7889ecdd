#pragma once
// Shared by the libFuzzer targets of fuzz/<layer>. Each target writes its seed inputs with
// the project's own writers into $TOVAK_FUZZ_SEED_DIR when that is set (scripts/fuzz sets it on
// a first, empty run), so the seeds always match the current formats.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/Compress.h"
#include "io/Stream.h"

namespace fuzz {

inline bool WantSeeds() { return std::getenv("TOVAK_FUZZ_SEED_DIR") != nullptr; }

inline void WriteSeed(const std::string& name, const void* data, size_t size)
{
    const char* dir = std::getenv("TOVAK_FUZZ_SEED_DIR");
    if (!dir)
        return;
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
        .write(static_cast<const char*>(data), std::streamsize(size));
}

inline void WriteSeed(const std::string& name, const std::vector<uint8_t>& bytes)
{
    WriteSeed(name, bytes.data(), bytes.size());
}

inline void WriteSeed(const std::string& name, const std::string& text)
{
    WriteSeed(name, text.data(), text.size());
}

inline void WriteSeed(const std::string& name, uint8_t selector, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> v{selector};
    v.insert(v.end(), bytes.begin(), bytes.end());
    WriteSeed(name, v);
}

// A writer into memory, for the targets that feed a writer's output back to its reader.
class VectorWriter : public io::Writer {
public:
    explicit VectorWriter(std::vector<uint8_t>& out) : out(out) {}
    void Write(const void* buffer, uint64_t n) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        out.insert(out.end(), p, p + n);
    }
    void Put(uint8_t byte) override { out.push_back(byte); }
    void Flush() override {}

private:
    std::vector<uint8_t>& out;
};

// The bytes deflated as the project's writers do.
inline std::vector<uint8_t> Deflate(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    io::DeflateWriter writer(std::make_unique<VectorWriter>(out));
    writer.Write(data, size);
    writer.Close();
    return out;
}

inline std::vector<uint8_t> ReadNativeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fails an input that runs for 2 s or more (TOVAK_FUZZ_INPUT_LIMIT_MS overrides the limit):
// libFuzzer's own -timeout only looks when its alarm fires and lets some long inputs through.
// A watcher thread, started with the first input, aborts the thread that runs the input, so the
// report's stack shows where the time went; libFuzzer then keeps the input as a crash. Each
// target's entry holds one InputTimer.
class InputTimer {
public:
    InputTimer()
    {
        Runner().store(pthread_self());
        Start().store(Now());
    }
    ~InputTimer() { Start().store(0); }
    InputTimer(const InputTimer&) = delete;
    InputTimer& operator=(const InputTimer&) = delete;

private:
    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static std::atomic<pthread_t>& Runner()
    {
        static std::atomic<pthread_t> runner{};
        return runner;
    }
    static std::atomic<int64_t>& Start()
    {
        static std::atomic<int64_t> start{0};
        static const bool watching = [] {
            const char* text = std::getenv("TOVAK_FUZZ_INPUT_LIMIT_MS");
            const int64_t limit = text && *text ? std::atoll(text) : 2000;
            std::thread([limit] {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    const int64_t began = start.load();
                    if (began != 0 && Now() - began >= limit) {
                        std::fprintf(stderr,
                                     "==ERROR: one input ran for more than %lld ms; its thread's stack:\n",
                                     (long long)limit);
                        // The signal's handler reports the stack of the thread it interrupts.
                        pthread_kill(Runner().load(), SIGABRT);
                        std::this_thread::sleep_for(std::chrono::seconds(10));
                        std::abort();  // the handler did not end the process
                    }
                }
            }).detach();
            return true;
        }();
        (void)watching;
        return start;
    }
};

inline const std::string kBundledTcDir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";

}  // namespace fuzz
