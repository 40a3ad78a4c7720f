#include <gtest/gtest.h>

#include <set>

#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;

bool jsonMatches(const json& value, SettingType type) {
    switch (type) {
        case SettingType::boolean:
            return value.is_boolean();
        case SettingType::integer:
            return value.is_number_integer();
        case SettingType::real:
            return value.is_number();
        case SettingType::string:
            return value.is_string();
        case SettingType::stringArray:
            return value.is_array();
        case SettingType::integerDictionary:
            return value.is_object();
    }
    return false;
}

// The key table and the defaults table must agree: same keys, same order, matching types, and
// the registered keys first.
TEST(SettingsKeysTest, DefaultsMatchTheKeyTable) {
    std::set<std::string> names;
    std::vector<std::string> registeredNames;
    bool seenUnregistered = false;
    for (const auto& setting : settingDescriptions()) {
        EXPECT_TRUE(names.insert(setting.key).second) << "duplicate " << setting.key;
        EXPECT_EQ(findSetting(setting.key), &setting);
        if (setting.registered) {
            EXPECT_FALSE(seenUnregistered) << setting.key << " comes after an unregistered key";
            registeredNames.push_back(setting.key);
        } else {
            seenUnregistered = true;
        }
    }
    EXPECT_EQ(findSetting("autoswitchenabled"), nullptr);

    for (const auto channel :
         {ReleaseChannel::stable, ReleaseChannel::beta, ReleaseChannel::alpha}) {
        const auto defaults = registeredDefaults(channel);
        std::vector<std::string> defaultNames;
        for (const auto& [key, value] : defaults) {
            defaultNames.push_back(key);
            const SettingDescription* setting = findSetting(key);
            ASSERT_NE(setting, nullptr) << key;
            EXPECT_TRUE(jsonMatches(value, setting->type)) << key << " = " << value.dump();
        }
        EXPECT_EQ(defaultNames, registeredNames);
    }
}

TEST(SettingsKeysTest, OnlyDiagnosticsAndStatisticsDependOnTheChannel) {
    const struct {
        ReleaseChannel channel;
        bool expected;
    } cases[] = {
        {ReleaseChannel::stable, false},
        {ReleaseChannel::beta, true},
        {ReleaseChannel::alpha, true},
    };
    const auto stable = registeredDefaults(ReleaseChannel::stable);
    for (const auto& c : cases) {
        SCOPED_TRACE(releaseChannelName(c.channel));
        test::TempDir dir;
        SettingsStore store(dir / "settings.json");
        registerSettingsDefaults(store, c.channel);
        EXPECT_EQ(store.boolForKey(SettingsKeys::statisticsEnabled), c.expected);
        EXPECT_EQ(store.boolForKey(SettingsKeys::diagnosticsEnabled), c.expected);
        EXPECT_EQ(store.storedValues(), json::object());

        const auto defaults = registeredDefaults(c.channel);
        for (std::size_t i = 0; i < defaults.size(); ++i) {
            const std::string& key = defaults[i].first;
            if (key == SettingsKeys::statisticsEnabled || key == SettingsKeys::diagnosticsEnabled) {
                continue;
            }
            EXPECT_EQ(defaults[i].second, stable[i].second) << key;
        }
    }
}

class RegisteredStoreTest : public ::testing::Test {
protected:
    void SetUp() override { registerSettingsDefaults(store, ReleaseChannel::stable); }
    test::TempDir dir;
    SettingsStore store{dir / "settings.json"};
};

TEST_F(RegisteredStoreTest, MalformedListReadsAsEmpty) {
    ASSERT_TRUE(store.setObject(SettingsKeys::excludedApps, json::array({42, "com.example.app"})));
    EXPECT_TRUE(store.arrayForKey(SettingsKeys::excludedApps).empty());
    ASSERT_TRUE(store.setArray(SettingsKeys::excludedApps, {"com.example.app"}));
    EXPECT_EQ(store.arrayForKey(SettingsKeys::excludedApps),
              std::vector<std::string>{"com.example.app"});
}

TEST_F(RegisteredStoreTest, AccessibilityRouteIsOnUnlessTurnedOff) {
    EXPECT_TRUE(isAxReplacementEnabled(store));
    ASSERT_TRUE(store.setBool(SettingsKeys::axReplacementEnabled, false));
    EXPECT_FALSE(isAxReplacementEnabled(store));
    ASSERT_TRUE(store.removeObjectForKey(SettingsKeys::axReplacementEnabled));
    EXPECT_TRUE(isAxReplacementEnabled(store));
}

// Interpreting an unknown mode is the reader's business: the store keeps the text as written.
TEST_F(RegisteredStoreTest, UnknownModeNamesAreKeptVerbatim) {
    EXPECT_EQ(store.stringForKey(SettingsKeys::sensitivityMode), "balanced");
    EXPECT_EQ(store.stringForKey(SettingsKeys::hotkeyModifier), "doubleShift");
    ASSERT_TRUE(store.setString(SettingsKeys::sensitivityMode, "turbo"));
    ASSERT_TRUE(store.setString(SettingsKeys::hotkeyModifier, "tripleControl"));
    SettingsStore reopened(store.filePath());
    EXPECT_EQ(reopened.stringForKey(SettingsKeys::sensitivityMode), "turbo");
    EXPECT_EQ(reopened.stringForKey(SettingsKeys::hotkeyModifier), "tripleControl");
}

}  // namespace
}  // namespace tavix
