#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/Localized.h"

namespace tavix {
namespace {

// Every "%" with the character after it, so a stray percent sign shows up as well.
std::vector<std::string> placeholders(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 2)) {
        found.emplace_back(text.substr(i, 2));
    }
    return found;
}

std::set<std::string_view> keysOf(std::span<const LocalizedText> table) {
    std::set<std::string_view> keys;
    for (const auto& entry : table) keys.insert(entry.key);
    return keys;
}

TEST(LocalizedTest, EveryTableHoldsExactlyTheKeys) {
    const std::set<std::string_view> keys(localizedKeys().begin(), localizedKeys().end());
    EXPECT_EQ(keys.size(), localizedKeys().size()) << "a key is listed twice";
    ASSERT_FALSE(localizedLanguages().empty());
    EXPECT_EQ(localizedLanguages().front(), "en");
    for (const std::string_view language : localizedLanguages()) {
        SCOPED_TRACE(std::string(language));
        const auto table = localizedTable(language);
        EXPECT_EQ(keysOf(table), keys);
        for (const auto& entry : table) EXPECT_FALSE(entry.text.empty()) << entry.key;
    }
    EXPECT_TRUE(localizedTable("zz").empty());
}

// The caller formats the text with the arguments of the English one; a translation that drops,
// adds or swaps a placeholder would print garbage or read past the arguments.
TEST(LocalizedTest, TranslationsKeepThePlaceholdersOfEnglish) {
    for (const std::string_view key : localizedKeys()) {
        const auto english = placeholders(localizedIn("en", key));
        EXPECT_LE(english.size(), 1u) << key;
        for (const auto& placeholder : english) {
            EXPECT_TRUE(placeholder == "%d" || placeholder == "%@") << key << ": " << placeholder;
        }
        for (const std::string_view language : localizedLanguages()) {
            EXPECT_EQ(placeholders(localizedIn(language, key)), english)
                << language << " " << key << ": " << localizedIn(language, key);
        }
    }
}

TEST(LocalizedTest, EnglishTextsOfStateAndBehaviour) {
    const std::pair<const char*, const char*> cases[] = {
        {"menu.pausedMinLeft", "Paused (%d min left)"},
        {"menu.pausedHoursLeft", "Paused (%d h left)"},
        {"menu.setupGuide", "Setup Guide…"},
        {"quick.min", "%dm"},
        {"quick.hour", "%dh"},
        {"quick.day", "%dd"},
        {"quick.sessionReplacements", "%d corrections this session"},
        {"quick.activeInApp", "Active in %@"},
        {"quick.dontSwitchWord", "Don't switch “%@”"},
        {"settings.excludedAppsCount", "%d apps"},
        {"settings.wordsCount", "%d words"},
        {"hotkey.optCmdSpace", "Alt+Super+Space to switch"},
        {"hotkey.fn", "Press Fn to switch"},
        {"health.noPermission",
         "Auto-correction is off — Tavix needs Accessibility permission to watch typing."},
        {"settings.conflictActionSpotlight", "Spotlight or Finder search"},
    };
    for (const auto& [key, text] : cases) EXPECT_EQ(localizedIn("en", key), text) << key;
}

// The hotkey hints and the shortcut conflict alert are shown on Linux: they name its keys and
// its desktop, in every language.
TEST(LocalizedTest, TextsShownOnLinuxNameNoMacKeysOrSettings) {
    const char* keys[] = {"hotkey.cmdSpace",
                          "hotkey.command",
                          "hotkey.ctrlSpace",
                          "hotkey.fn",
                          "hotkey.optCmdSpace",
                          "hotkey.option",
                          "settings.comboConflictMessage"};
    for (const std::string_view language : localizedLanguages()) {
        for (const char* key : keys) {
            const std::string text = localizedIn(language, key);
            for (const char* mac : {"⌘", "⌥", "⌃", "🌐", "macOS", "Command", "Option"}) {
                EXPECT_EQ(text.find(mac), std::string::npos)
                    << language << " " << key << ": " << text;
            }
        }
    }
}

TEST(LocalizedTest, LookupFallsBackToEnglishThenToTheKey) {
    EXPECT_EQ(localizedIn("de", "menu.quit"), "Tavix beenden");
    EXPECT_EQ(localizedIn("ru", "menu.quit"), "Выйти из Tavix");
    EXPECT_EQ(localizedIn("zz", "menu.quit"), "Quit Tavix");
    EXPECT_EQ(localizedIn("", "menu.quit"), "Quit Tavix");
    EXPECT_EQ(localizedIn("de", "menu.nowhere"), "menu.nowhere");
    EXPECT_EQ(localizedIn("en", "menu.nowhere"), "menu.nowhere");
    EXPECT_EQ(localized("menu.nowhere"), "menu.nowhere");
    EXPECT_EQ(localized("menu.quit"), localizedIn(interfaceLanguage(), "menu.quit"));
}

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The language is chosen once; a later change of the environment does not move it.
TEST(LocalizedTest, InterfaceLanguageIsChosenOnce) {
    const std::string_view first = interfaceLanguage();
    const char* other = first == "de" ? "fr_FR.UTF-8" : "de_DE.UTF-8";
    const ScopedVariable language("LANGUAGE", other);
    const ScopedVariable lcAll("LC_ALL", other);
    EXPECT_EQ(interfaceLanguage(), first);
}

struct EnvironmentCase {
    const char* language;  // null: not set
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
};

TEST(LocalizedTest, InterfaceLanguageFollowsTheEnvironment) {
    const EnvironmentCase cases[] = {
        {"uk:en", nullptr, nullptr, "en_US.UTF-8", "uk"},
        {nullptr, nullptr, nullptr, "ru_RU.UTF-8", "ru"},
        {nullptr, nullptr, nullptr, "C", "en"},
        {"uk:en", nullptr, nullptr, "C", "en"},  // the C locale ignores LANGUAGE
        {"de", nullptr, nullptr, "POSIX", "en"},
        {"de", nullptr, nullptr, "C.UTF-8", "en"},
        {"de", nullptr, nullptr, nullptr, "en"},  // no locale is the C locale
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8", "fr"},
        {nullptr, nullptr, "de_DE.UTF-8", "es_ES.UTF-8", "de"},
        {nullptr, "", "", "it_IT", "it"},  // empty means not set
        {nullptr, "C", nullptr, "de_DE.UTF-8", "en"},
        {"el", "C", nullptr, "el_GR.UTF-8", "en"},
        {"", nullptr, nullptr, "kk_KZ.UTF-8", "kk"},
        {":pl", nullptr, nullptr, "en_US.UTF-8", "pl"},
        {"zz:de", nullptr, nullptr, "de_DE.UTF-8", "en"},  // the first preferred language only
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt"},
        {nullptr, nullptr, nullptr, "CS_CZ", "cs"},
        {nullptr, nullptr, nullptr, "zz_ZZ.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "t", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    const auto show = [](const char* value) { return value ? value : "(unset)"; };
    for (const auto& c : cases) {
        EXPECT_EQ(interfaceLanguageFor(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << "LANGUAGE=" << show(c.language) << " LC_ALL=" << show(c.lcAll)
            << " LC_MESSAGES=" << show(c.lcMessages) << " LANG=" << show(c.lang);
    }
}

}  // namespace
}  // namespace tavix
