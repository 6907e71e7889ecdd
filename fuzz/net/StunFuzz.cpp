// libFuzzer entry for STUN binding responses, checked against a request of the project's own
// request writer (its transaction id fixed so that seeds stay valid). The seeds are responses
// with mapped and XOR-mapped IPv4 and IPv6 addresses built after that request.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "net/StunClient.h"

namespace {

StunRequest Request()
{
    StunRequest r = MakeStunBindingRequest();
    for (size_t i = 8; i < kStunHeaderSize; ++i)
        r[i] = uint8_t(i);
    return r;
}

void Put16(std::vector<uint8_t>& v, unsigned x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

std::vector<uint8_t> Response(const std::vector<uint8_t>& attributes)
{
    const StunRequest r = Request();
    std::vector<uint8_t> v;
    Put16(v, 0x0101);
    Put16(v, unsigned(attributes.size()));
    v.insert(v.end(), r.begin() + 4, r.end());
    v.insert(v.end(), attributes.begin(), attributes.end());
    return v;
}

std::vector<uint8_t> Attribute(unsigned type, const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> v;
    Put16(v, type);
    Put16(v, unsigned(value.size()));
    v.insert(v.end(), value.begin(), value.end());
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const std::vector<uint8_t> v4 = Attribute(0x0020, {0, 1, 0x12, 0x34, 0x5e, 0x12, 0xa4, 0x43});
        const std::vector<uint8_t> plain = Attribute(0x0001, {0, 1, 0x4c, 0x5a, 127, 0, 0, 1});
        std::vector<uint8_t> v6value{0, 2, 0x12, 0x34};
        for (int i = 0; i < 16; ++i)
            v6value.push_back(uint8_t(i * 17));
        std::vector<uint8_t> both = v4;
        both.insert(both.end(), plain.begin(), plain.end());
        fuzz::WriteSeed("xor-v4.bin", Response(v4));
        fuzz::WriteSeed("plain-and-xor.bin", Response(both));
        fuzz::WriteSeed("xor-v6.bin", Response(Attribute(0x0020, v6value)));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    static const StunRequest request = Request();
    StunResult r = ParseStunResponse(data, size, request);
    if (r.address.size() > 64)
        __builtin_trap();
    return 0;
}
