// The receive path of the transport fed directly: length rules, dispatch and the encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/Transport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte 0 is the type and every other byte is fill, so with the default fill all payload fields
// read as zero.
Bytes Message(uint8_t type, size_t size, uint8_t fill = 0)
{
    Bytes b(size, fill);
    // A size of 0 yields an empty packet and the type is dropped, since an empty vector has no
    // first byte to write.
    if (size)
        b[0] = type;
    return b;
}

// Counts every callback raised.
struct Recorder {
    // The callbacks set in the constructor capture this, so a Recorder must stay where it was
    // built; a copy would go on counting into the original.
    NetTransport t;
    int calls = 0;
    std::string lastName;
    size_t lastSize = 0;
    uint32_t lastFrame = 0;
    uint8_t lastCount = 0;

    Recorder()
    {
        t.onInput = [this](uint32_t f, uint8_t) {
            ++calls;
            lastFrame = f;
        };
        // A batch also raises onInputAck, which is left unset here, so a delivered batch counts as
        // one call and not two.
        t.onInputBatch = [this](uint8_t, uint32_t, uint8_t c, const uint8_t*, uint32_t sf) {
            ++calls;
            lastCount = c;
            lastFrame = sf;
        };
        t.onHello = [this](uint32_t, uint32_t) { ++calls; };
        t.onChecksum = [this](uint8_t, uint32_t f, uint32_t) {
            ++calls;
            lastFrame = f;
        };
        t.onPlayerInfo = [this](const NetTransport::PlayerInfo& p) {
            ++calls;
            lastName = p.name;
        };
        t.onMatchSettings = [this](const NetTransport::MatchSettingsData&) { ++calls; };
        t.onMapData = [this](const uint8_t*, size_t n) {
            ++calls;
            lastSize = n;
        };
        t.onPause = [this] { ++calls; };
        t.onResume = [this] { ++calls; };
        t.onReady = [this](bool) { ++calls; };
        t.onLevelChoice = [this](bool, const std::string& n) {
            ++calls;
            lastName = n;
        };
        t.onEndMatch = [this] { ++calls; };
        t.onDisconnect = [this] { ++calls; };
        t.onTcInfo = [this](uint32_t, const std::string& n) {
            ++calls;
            lastName = n;
        };
        t.onTcRequest = [this](bool) { ++calls; };
        t.onTcData = [this](const uint8_t*, size_t n) {
            ++calls;
            lastSize = n;
        };
    }
    // Returns only the calls raised by this packet, so one Recorder can be fed several packets in
    // a row.
    int Feed(const Bytes& b)
    {
        const int before = calls;
        t.HandlePacket(b.data(), b.size());
        return calls - before;
    }
};

// The layout is type, epoch, four bytes of start frame, count and offset, then the inputs and an
// 8-byte trailer. A well-formed batch is thus 16 + count bytes long: 20 for a count of 4, 80 for
// 64. totalSize must be at least 8, as bytes 0 to 7 are written without a check.
Bytes Batch(uint8_t count, uint8_t offset, size_t totalSize)
{
    Bytes b(totalSize, 0);
    b[0] = NetMsgInputBatch;
    b[1] = 1;
    // The frame is little-endian and 100 fits in the low byte, so bytes 3 to 5 can stay zero.
    b[2] = 100;  // start frame 100
    b[6] = count;
    b[7] = offset;
    return b;
}

}  // namespace

TEST(MessageTest, LengthRulesDecideDelivery)
{
    // The hello comes from the encoder because byte 1 must hold the protocol version; Message()
    // would leave a zero there and the packet would be refused for that instead of its length. The
    // valid message is 10 bytes: type, version, seed and hash.
    Bytes hello8 = NetTransport::EncodeHello(1, 2);
    Bytes hello11 = hello8;
    hello11.push_back(0);
    struct Case {
        const char* what;
        Bytes bytes;
        // Number of callbacks the packet must raise, 1 when accepted and 0 when dropped.
        int delivered;
    } cases[] = {
        {"hello of 10 bytes", hello8, 1},
        {"hello of 11 bytes", hello11, 0},
        {"hello of 9 bytes", Bytes(hello8.begin(), hello8.end() - 1), 0},
        {"input of 6", Message(NetMsgInput, 6), 1},
        {"input of 7", Message(NetMsgInput, 7), 0},
        {"checksum of 10", Message(NetMsgChecksum, 10), 1},
        {"checksum of 9", Message(NetMsgChecksum, 9), 0},
        {"player info of 65", Message(NetMsgPlayerInfo, 65), 1},
        {"player info of 64", Message(NetMsgPlayerInfo, 64), 0},
        {"player info of the old 61", Message(NetMsgPlayerInfo, 61), 0},
        {"match settings of 205", Message(NetMsgMatchSettings, 205), 1},
        {"match settings of 206", Message(NetMsgMatchSettings, 206), 0},
        {"map data of 5", Message(NetMsgMapData, 5), 0},
        {"map data of 6", Message(NetMsgMapData, 6), 1},
        {"ready of 2", Message(NetMsgReady, 2), 1},
        {"ready of 1", Message(NetMsgReady, 1), 0},
        {"ready of 3", Message(NetMsgReady, 3), 0},
        {"level choice of 1", Message(NetMsgLevelChoice, 1), 0},
        {"level choice of 2", Message(NetMsgLevelChoice, 2), 1},
        {"tc info of 4", Message(NetMsgTcInfo, 4), 0},
        {"tc info of 5", Message(NetMsgTcInfo, 5), 1},
        {"tc request of 2", Message(NetMsgTcRequest, 2), 1},
        {"tc request of 1", Message(NetMsgTcRequest, 1), 0},
        {"tc data of 1", Message(NetMsgTcData, 1), 0},
        {"tc data of 2", Message(NetMsgTcData, 2), 1},
        {"pause of 1", Message(NetMsgPause, 1), 1},
        {"pause of 9", Message(NetMsgPause, 9), 1},
        {"resume of 3", Message(NetMsgResume, 3), 1},
        {"end match of 1", Message(NetMsgEndMatch, 1), 1},
        {"end match of 40", Message(NetMsgEndMatch, 40), 1},
        {"disconnect of 2", Message(NetMsgDisconnect, 2), 1},
        {"batch count 0", Batch(0, 0, 8), 0},
        {"batch count 4 in 21 bytes", Batch(4, 0, 21), 0},
        {"batch count 4 without its trailer", Batch(4, 0, 12), 0},
        {"batch count 4 with half a trailer", Batch(4, 0, 16), 0},
        {"batch offset 4 of count 4", Batch(4, 4, 20), 0},
        {"batch count 4 offset 3", Batch(4, 3, 20), 1},
        {"batch count 64 in 80 bytes", Batch(64, 0, 80), 1},
        {"batch header cut", Bytes{NetMsgInputBatch, 0, 0, 0}, 0},
        {"unknown type 0", Message(0, 4), 0},
        {"unknown type 17", Message(17, 4), 0},
        {"unknown type 255", Message(255, 10), 0},
        {"empty packet", Bytes{}, 0},
    };
    for (const Case& c : cases) {
        // A new Recorder and transport for each case, so that no packet is judged by what an
        // earlier one left behind.
        Recorder r;
        EXPECT_EQ(r.Feed(c.bytes), c.delivered) << c.what;
    }
}

TEST(MessageTest, PacketSizeLimitIsInclusive)
{
    Recorder r;
    // The limit counts the whole packet, type byte included, while the callback gets the payload
    // after that byte, hence the size one lower below.
    Bytes big = Message(NetMsgTcData, kMaxNetPacketSize);
    EXPECT_EQ(r.Feed(big), 1);
    EXPECT_EQ(r.lastSize, kMaxNetPacketSize - 1);
    big.push_back(0);
    EXPECT_EQ(r.Feed(big), 0);
}

TEST(MessageTest, VersionMismatchIsLoggedAndNotDelivered)
{
    Recorder r;
    Bytes hello = NetTransport::EncodeHello(5, 6);
    // Byte 1 is the version. The length stays right, so only the version can be the reason for the
    // refusal.
    hello[1] = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.Feed(hello), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[transport] handshake protocol version mismatch: peer=7 local=9"), std::string::npos)
        << err;

    // A wrong length is dropped without a word.
    hello.push_back(0);
    // Reading the captured text ended the first capture, so a second one is needed. The version is
    // still 7 here, so the silence also shows that the length is checked before the version.
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.Feed(hello), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MessageTest, EmptyCallbacksDropMessages)
{
    NetTransport t;  // no callbacks at all
    // The range takes in known types as well as unknown ones such as 0 and 17. At 300 bytes the
    // types that allow long messages, such as pause and map data, get as far as their callback.
    for (uint8_t type = 0; type < 20; ++type) {
        Bytes b = Message(type, 300);
        t.HandlePacket(b.data(), b.size());
    }
    // A hello is accepted only at its exact length, so the 300-byte messages above never reach its
    // callback and it is sent separately.
    Bytes hello = NetTransport::EncodeHello(1, 2);
    t.HandlePacket(hello.data(), hello.size());
    // Getting here is the result: calling an empty std::function throws std::bad_function_call,
    // which would fail the test.
    SUCCEED();
}

TEST(MessageTest, EncodersRoundTripThroughTheReceivePath)
{
    // One transport serves all the round trips. The callbacks write to locals by reference, so
    // those locals must live as long as packets are fed to it.
    NetTransport t;
    uint32_t seed = 0, hash = 0;
    t.onHello = [&](uint32_t s, uint32_t h) { seed = s, hash = h; };
    // All eight bytes differ, so a swapped byte order or exchanged fields would show in the
    // result.
    Bytes hello = NetTransport::EncodeHello(0x01020304u, 0xA0B0C0D0u);
    ASSERT_EQ(hello.size(), kHelloMessageSize);
    EXPECT_EQ(hello[1], 9);
    EXPECT_EQ(hello[2], 0x04);  // little-endian
    t.HandlePacket(hello.data(), hello.size());
    EXPECT_EQ(seed, 0x01020304u);
    EXPECT_EQ(hash, 0xA0B0C0D0u);

    uint8_t epoch = 0;
    uint32_t frame = 0, value = 0;
    t.onChecksum = [&](uint8_t e, uint32_t f, uint32_t v) { epoch = e, frame = f, value = v; };
    // 77777 needs more than 16 bits and the checksum has its top bit set, so a field cut short or
    // sign-extended would not compare equal.
    Bytes sum = NetTransport::EncodeChecksum(3, 77777, 0xDEADBEEF);
    t.HandlePacket(sum.data(), sum.size());
    EXPECT_EQ(epoch, 3);
    EXPECT_EQ(frame, 77777u);
    EXPECT_EQ(value, 0xDEADBEEFu);

    NetTransport::PlayerInfo info;
    for (int i = 0; i < 5; ++i)
        info.weapons[i] = 10 + i;
    info.color = -3;
    // 300 does not fit in a byte; a channel sent as one byte would come back as 44.
    info.rgb[0] = 1, info.rgb[1] = 2, info.rgb[2] = 300;
    std::memset(info.name, 'x', sizeof info.name);  // not terminated: the encoder must cut it
    NetTransport::PlayerInfo got;
    t.onPlayerInfo = [&](const NetTransport::PlayerInfo& p) { got = p; };
    Bytes pi = NetTransport::EncodePlayerInfo(info);
    ASSERT_EQ(pi.size(), kPlayerInfoMessageSize);
    t.HandlePacket(pi.data(), pi.size());
    EXPECT_EQ(got.weapons[4], 14);
    EXPECT_EQ(got.color, -3);
    EXPECT_EQ(got.rgb[2], 300);
    // Reading stops at the first zero, so this pins both the terminator and the longest name that
    // travels, 23 characters.
    EXPECT_EQ(std::string(got.name), std::string(23, 'x'));

    NetTransport::MatchSettingsData m;
    // The numeric fields get different values so that two exchanged fields can be told apart. The
    // on/off fields cannot differ that way, so their byte positions are checked directly further
    // down.
    m.lives = 1, m.loadingTime = 2, m.gameMode = 3, m.blood = 4, m.maxBonuses = 5, m.timeToLose = 6;
    m.flagsToWin = 7, m.loadChange = 1, m.regenerateLevel = 1, m.shadow = 0, m.namesOnBonuses = 1;
    for (int i = 0; i < 40; ++i)
        m.weapTable[i] = i % 3;
    // 700 needs more than one byte and -2 needs its sign kept.
    m.bloodParticleMax = 700, m.zoneTimeout = 30, m.inputDelay = -2;
    NetTransport::MatchSettingsData back;
    t.onMatchSettings = [&](const NetTransport::MatchSettingsData& d) { back = d; };
    Bytes ms = NetTransport::EncodeMatchSettings(m);
    ASSERT_EQ(ms.size(), kMatchSettingsMessageSize);
    EXPECT_EQ(ms[29], 1);   // loadChange
    EXPECT_EQ(ms[190], 1);  // regenerateLevel
    EXPECT_EQ(ms[192], 1);  // namesOnBonuses
    t.HandlePacket(ms.data(), ms.size());
    EXPECT_EQ(std::memcmp(&back.weapTable, &m.weapTable, sizeof m.weapTable), 0);
    EXPECT_EQ(back.flagsToWin, 7);
    EXPECT_EQ(back.loadChange, 1);
    EXPECT_EQ(back.shadow, 0);
    EXPECT_EQ(back.bloodParticleMax, 700);
    EXPECT_EQ(back.inputDelay, -2);

    // Starts as a non-empty text, so that an empty name afterwards proves the callback ran and
    // wrote it.
    std::string name = "?";
    bool random = false;
    t.onLevelChoice = [&](bool r, const std::string& n) { random = r, name = n; };
    Bytes lc = NetTransport::EncodeLevelChoice(true, "");
    t.HandlePacket(lc.data(), lc.size());
    EXPECT_TRUE(random);
    EXPECT_EQ(name, "");
    lc = NetTransport::EncodeLevelChoice(false, "caves.lev");
    t.HandlePacket(lc.data(), lc.size());
    EXPECT_FALSE(random);
    EXPECT_EQ(name, "caves.lev");

    uint32_t tcHash = 0;
    t.onTcInfo = [&](uint32_t h, const std::string& n) { tcHash = h, name = n; };
    Bytes tc = NetTransport::EncodeTcInfo(0x11223344u, "");
    // One type byte and four of hash; an empty name adds nothing, which makes this the shortest
    // accepted message of its type.
    ASSERT_EQ(tc.size(), 5u);
    t.HandlePacket(tc.data(), tc.size());
    EXPECT_EQ(tcHash, 0x11223344u);
    EXPECT_EQ(name, "");
}

TEST(MessageTest, InputBatchCarriesSenderFrameAndRefusesBadShapes)
{
    // 64 entries match the largest count the encoder accepts; those after the fifth are zero.
    const uint8_t inputs[64] = {1, 2, 3, 4, 5};
    // The encoder takes a count of 1 to 64 and an offset from 0 to count - 1. With a count of 4,
    // offset 3 passes while 4, 5 and -1 are refused.
    struct Case {
        int count, offset;
        bool encoded;
    } cases[] = {{0, 0, false},  {65, 0, false}, {4, 4, false}, {4, 5, false},
                 {4, -1, false}, {1, 0, true},   {4, 3, true},  {64, 63, true}};
    for (const Case& c : cases) {
        // The acknowledged frame moves with the count, 994 for 4 and 1054 for 64, so each case
        // expects its own value.
        Bytes b = NetTransport::EncodeInputBatch(2, 1000, c.count, c.offset, inputs, 990 + c.count, 980);
        // An empty result is how the encoder reports a refusal.
        EXPECT_EQ(!b.empty(), c.encoded) << c.count << "/" << c.offset;
        if (!c.encoded)
            continue;
        ASSERT_EQ(b.size(), kInputBatchHeaderSize + size_t(c.count) + kInputBatchTrailerSize);
        NetTransport t;
        uint32_t start = 0, sender = 0;
        int count = 0;
        int32_t ack = 0, heard = 0;
        uint32_t ackSender = 0;
        bool ackFirst = false;
        std::vector<uint8_t> got;
        t.onInputAck = [&](uint8_t e, uint32_t sf, int32_t a, int32_t h) {
            EXPECT_EQ(e, 2);
            ack = a, heard = h, ackSender = sf;
            // got is filled only by the batch callback, and an accepted batch has at least one
            // input. Finding it empty here therefore means the acknowledgement is raised before
            // the inputs are handed over.
            ackFirst = got.empty();
        };
        t.onInputBatch = [&](uint8_t e, uint32_t s, uint8_t n, const uint8_t* in, uint32_t sf) {
            EXPECT_EQ(e, 2);
            start = s, count = n, sender = sf;
            // Copied inside the callback, so the comparison below does not depend on the pointer
            // after it returns.
            got.assign(in, in + n);
        };
        t.HandlePacket(b.data(), b.size());
        EXPECT_EQ(start, 1000u);
        EXPECT_EQ(count, c.count);
        // The offset counts from the start frame: 1000 with offset 63 gives sender frame 1063.
        EXPECT_EQ(sender, 1000u + uint32_t(c.offset));
        EXPECT_EQ(got, Bytes(inputs, inputs + c.count));
        EXPECT_EQ(ack, 990 + c.count);
        EXPECT_EQ(heard, 980);
        EXPECT_EQ(ackSender, sender);
        EXPECT_TRUE(ackFirst);
    }
    // Nothing acknowledged or heard of yet travels as -1.
    Bytes none = NetTransport::EncodeInputBatch(0, 0, 1, 0, inputs);
    NetTransport t;
    // Both start at 0, so that -1 can only have come from the packet.
    int32_t ack = 0, heard = 0;
    t.onInputAck = [&](uint8_t, uint32_t, int32_t a, int32_t h) { ack = a, heard = h; };
    t.HandlePacket(none.data(), none.size());
    EXPECT_EQ(ack, -1);
    EXPECT_EQ(heard, -1);
}

TEST(MessageTest, PlayerInfoCarriesTheWormHealth)
{
    NetTransport::PlayerInfo info;
    info.health = 37;
    info.weapons[4] = 9;
    std::snprintf(info.name, sizeof info.name, "Hp");
    Bytes b = NetTransport::EncodePlayerInfo(info);
    ASSERT_EQ(b.size(), kPlayerInfoMessageSize);
    NetTransport t;
    NetTransport::PlayerInfo got;
    t.onPlayerInfo = [&](const NetTransport::PlayerInfo& p) { got = p; };
    t.HandlePacket(b.data(), b.size());
    EXPECT_EQ(got.health, 37);
    EXPECT_EQ(got.weapons[4], 9);
    EXPECT_STREQ(got.name, "Hp");
}

// The diagnostics switch is read once per process, so each case runs in a fresh child process.
TEST(MessageLogDeathTest, ReceiveCountersFollowTheEnvironmentSwitch)
{
    // This style runs the test binary again for each child. A plain fork would inherit a switch
    // that an earlier test in this process had already caused to be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* value;  // null: unset
        // Unset, empty and values beginning with 0 leave the log off, which is why "0x" counts as
        // off.
        bool on;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"0x", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        // Runs only in the child, so the parent's environment stays as it was. The variable has to
        // be set before the transport handles a packet, as later changes are not seen.
        auto child = [&] {
            if (c.value)
                setenv("QUARNDELL_CHECKSUM_LOG", c.value, 1);
            else
                unsetenv("QUARNDELL_CHECKSUM_LOG");
            NetTransport t;
            const Bytes input = Message(NetMsgInput, 6), sum = Message(NetMsgChecksum, 10);
            // The batch is complete at 8 + 1 + 8 = 17 bytes. Type 99 is unknown, yet it is counted
            // under other together with the pause.
            const Bytes batch = Batch(1, 0, 17), other = Message(NetMsgPause, 1), junk = Message(99, 3);
            // 28 rounds of five packets make 140: 28 each of input, batch and checksum, and 56
            // others. The full total of others is reached only with the very last packet, so the
            // report must come out on that one.
            for (int i = 0; i < 28; ++i)
                for (const Bytes* b : {&input, &sum, &batch, &other, &junk})
                    t.HandlePacket(b->data(), b->size());
            // Marks that the loop was completed and gives the cases with the log off a line to
            // match.
            std::fprintf(stderr, "end\n");
            std::exit(0);
        };
        // The anchors make the pattern cover the whole error output, so a second report, or any
        // report with the switch off, fails the case.
        const char* expected =
            c.on ? "^\\[transport rx\\] input=28 batch=28 checksum=28 other=56\nend\n$" : "^end\n$";
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), expected) << (c.value ? c.value : "(unset)");
    }
}
