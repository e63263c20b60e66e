/*
 * Checks the settings store: lookups with fallbacks, integer-style flags, the legacy line-wrap
 * switch, the write listener, and the cheat-mode check. That check decides once both a cheat code
 * and an encryption key are stored. The fixture clears the shared settings map and removes any
 * listener around each test, so no write leaks into another test. Cheat codes are made by
 * enciphering a machine id with a key, and the parameterized cases vary the id, the key and the
 * code's form.
 */
#include "core/platform/settings.h"
#include "core/platform/stringcipher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> gHeard;

void Listen(const TString& key, const TString& value)
{
    // The value is stored before the listener hears of it.
    EXPECT_STREQ(GetConfig(key, TString("<missing>")).CStr(), value.CStr());
    // Records each pair in order so tests can compare exactly which writes were heard.
    gHeard.emplace_back(key.CStr(), value.CStr());
}

class Settings : public testing::Test {
protected:
    void SetUp() override
    {
        SettingsMap().clear();
        gHeard.clear();
    }
    void TearDown() override
    {
        SetSettingListener(nullptr);
        SettingsMap().clear();
    }
};

TEST_F(Settings, GetConfigPrefersAStoredValueEvenWhenEmpty)
{
    SetSetting(TString("vsync"), TString("1"));
    SetSetting(TString("vsync"), TString("0"));
    SetSetting(TString("empty"), TString(""));
    struct {
        const char* key;
        const char* expected;
    } cases[] = {{"vsync", "0"}, {"empty", ""}, {"missing", "fallback"}, {"VSYNC", "fallback"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetConfig(TString(c.key), TString("fallback")).CStr(), c.expected) << c.key;
    // A missed lookup must not add the key to the map.
    EXPECT_EQ(SettingsMap().count(TString("missing")), 0u);
}

TEST_F(Settings, IsEnabledReadsADecimalInteger)
{
    struct {
        const char* value;
        bool enabled;
    } cases[] = {{"1", true},        {"2", true},  {"-1", true},    {"01", true},   {" 1", true},
                 {"3 apples", true}, {"0", false}, {"true", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        SetSetting(TString("flag"), TString(c.value));
        EXPECT_EQ(IsEnabled(TString("flag")), c.enabled) << '"' << c.value << '"';
    }
    EXPECT_FALSE(IsEnabled(TString("missing")));
}

TEST_F(Settings, AnyWriteOfLegacyLineWrapSwitchesItOn)
{
    EXPECT_FALSE(IsLegacyLineWrap());
    // Even writing 0 switches it on.
    SetSetting(TString("legacylinewrap"), TString("0"));
    EXPECT_TRUE(IsLegacyLineWrap());
}

TEST_F(Settings, ListenerHearsEveryWriteWhileInstalled)
{
    SetSettingListener(&Listen);
    SetSetting(TString("viewportscale"), TString("1.5"));
    SetSetting(TString("memorymax"), TString("100000000"));
    SetSettingListener(nullptr);
    // Written after the listener is removed, so it is not heard.
    SetSetting(TString("vsync"), TString("1"));
    EXPECT_EQ(gHeard, (decltype(gHeard){{"viewportscale", "1.5"}, {"memorymax", "100000000"}}));
}

// Two different keys and a machine id, used only as inputs to the cipher.
constexpr char kKey[] = "Qm9uZUhvbGxv";
constexpr char kOtherKey[] = "T3RoZXJLZXlz";
constexpr char kId[] = "QBSDQDWHQFFJWKDK";

TString CheatCode(const char* key, const char* id)
{
    // Enciphers the id with the key, giving a code that matches only when both the key and the
    // stored computerid agree.
    TStringCipher cipher{TString(key)};
    return cipher.EncryptString(TString(id));
}

struct TCheatCase {
    const char* name;
    TString code;
    const char* computerId; // nullptr: not stored
    const char* cheatMode;
};

class CheatMode : public Settings, public testing::WithParamInterface<TCheatCase> {};

TEST_P(CheatMode, FollowsTheCodeForThisMachine)
{
    const TCheatCase& c = GetParam();
    if (c.computerId)
        SetSetting(TString("computerid"), TString(c.computerId));
    SetSettingListener(&Listen);
    // The code may come before the key; the second write decides.
    SetSetting(TString("cheatcode"), c.code);
    // With only the code stored, cheat mode is not decided yet.
    EXPECT_EQ(SettingsMap().count(TString("cheatmode")), 0u);
    SetSetting(TString("encryptionkey"), TString(kKey));
    EXPECT_STREQ(GetConfig(TString("cheatmode"), TString("absent")).CStr(), c.cheatMode);
    // Stored without reactions: the listener hears only the two writes.
    EXPECT_EQ(gHeard.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheatMode,
    testing::Values(TCheatCase{"ThisMachine", CheatCode(kKey, kId), kId, "1"},
                    TCheatCase{"OtherMachine", CheatCode(kKey, "QBSDQDWHQFFJWKDL"), kId, "0"},
                    TCheatCase{"OtherKey", CheatCode(kOtherKey, kId), kId, "0"},
                    TCheatCase{"Damaged", TString("not*base64!"), kId, "0"},
                    // A code that deciphers to nothing never matches a missing id.
                    TCheatCase{"NoMachineId", TString("AAAA"), nullptr, "0"}),
    [](const testing::TestParamInfo<TCheatCase>& param) { return std::string(param.param.name); });

TEST_F(Settings, CheatCheckWaitsForBothKeysAndEntersTheMissingOne)
{
    // A code with no key stored leaves cheatmode unset, but an empty encryptionkey entry appears.
    SetSetting(TString("cheatcode"), CheatCode(kKey, kId));
    EXPECT_EQ(SettingsMap().count(TString("cheatmode")), 0u);
    ASSERT_EQ(SettingsMap().count(TString("encryptionkey")), 1u);
    EXPECT_STREQ(SettingsMap()[TString("encryptionkey")].CStr(), "");
}

} // namespace
