// A TC sent by a host goes through the same checks as a local one: a client refuses a TC whose
// counts the checks refuse and keeps waiting for a usable one.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "config/Settings.h"
#include "net/Blob.h"
#include "net/NetSession.h"

using namespace nettest;

namespace {

// Sets `key` in a TOML file's text: its line replaced, or added when there is none.
void SetKey(std::vector<uint8_t>& file, const std::string& key, const std::string& value)
{
    std::string text(file.begin(), file.end());
    const std::string line = key + " = " + value + "\n";
    size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) {
        text += line;
    } else {
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end == std::string::npos ? std::string::npos : end - at, line);
    }
    file.assign(text.begin(), text.end());
}

}  // namespace

TEST(HostileTc, ClientRefusesATcWithCountsBeyondThePools)
{
    std::vector<TreeEntry> entries;
    CollectTreeEntries(NodeFromNativePath(kTcDir), "", entries);
    ASSERT_FALSE(entries.empty());
    struct Case {
        const char* what;
        const char* prefix;  // the first entry under it gets the value
        const char* key;
        const char* value;
        bool accepted;
        const char* key2 = nullptr;  // a second key of the same file, when given
        const char* value2 = nullptr;
    } cases[] = {
        {"largest parts", "weapons/", "parts", "600", true},
        {"parts", "weapons/", "parts", "50000000", false},
        {"weapon splinters", "weapons/", "splinterAmount", "50000000", false},
        {"object splinters", "nobjects/", "splinterAmount", "50000000", false},
        {"blood on hits", "weapons/", "bloodOnHit", "5000", false},
        // A trail at every step of the shot that crosses the level: thousands of explosions a frame.
        {"trail on the level-crossing shot", "weapons/photonlance", "objTrailType", "\"blasthuge\"", false,
         "objTrailDelay", "1"},
        {"trail on a stepping shot", "weapons/peashooter", "objTrailType", "\"smoke\"", true, "objTrailDelay",
         "1"},
    };
    for (const Case& c : cases) {
        std::vector<TreeEntry> tree = entries;
        for (TreeEntry& e : tree)
            if (e.path.rfind(c.prefix, 0) == 0) {
                SetKey(e.contents, c.key, c.value);
                if (c.key2)
                    SetKey(e.contents, c.key2, c.value2);
                SetKey(e.contents, "splinterType", "\"blood\"");  // splinters need a type
                break;
            }
        const std::vector<uint8_t> blob = PackTreeEntries(tree);
        auto settings = std::make_shared<Settings>();
        NetSession client(BundledCommon(), settings, NodeFromNativePath(kTcDir));
        client.role = 1;
        int changes = 0;
        client.onCommonChanged = [&](std::shared_ptr<Common>) { ++changes; };
        client.OnTcInfo(1, "quarndell");  // another hash: asks for the TC
        client.OnTcData(blob.data(), blob.size());
        EXPECT_EQ(client.TcReady(), c.accepted) << c.what;
        EXPECT_EQ(client.HasReceivedTc(), c.accepted) << c.what;
        EXPECT_EQ(changes, c.accepted ? 1 : 0) << c.what;
    }
}
