#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "language/LanguageProfileManager.h"
#include "support/Log.h"
#include "support/Unicode.h"
#include "tests/language/LayoutFixture.h"
#include "tests/language/ProfileFixture.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

using namespace langtest;

std::vector<std::string> codes(const LanguageProfileManager& manager) {
    std::vector<std::string> result;
    for (const LanguageProfile& profile : manager.profiles()) result.push_back(profile.code);
    return result;
}

std::vector<std::string> sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

TEST(LanguageProfileManagerTest, LoadsOnlyProfilesServingRequestedLayouts) {
    ProfileDirectory dir;
    dir.write("de.json", profile("de", {"de", "de(nodeadkeys)"}, {}, {}, {"haus"}));
    dir.write("en.json", profile("en", {"us", "gb"}, {"a"}, {"an"}, {"The", "house"}));
    dir.write("ru.json", profile("ru", {"ru"}, {"я"}, {}, {"Дом"}));
    dir.write("notes.txt", "not a profile");
    dir.write(".hidden.json", ProfileDirectory::toJson(profile("xx", {"us"})));

    LanguageProfileManager manager(dir.path());
    manager.loadProfiles({"us", "ru", "fr"});
    EXPECT_EQ(codes(manager), (std::vector<std::string>{"en", "ru"}));
    ASSERT_NE(manager.profileByInputSourceID("gb"), nullptr);
    EXPECT_EQ(manager.profileByInputSourceID("gb")->code, "en");
    EXPECT_EQ(manager.profileByInputSourceID("ru")->displayName, "ru language");
    EXPECT_EQ(manager.profileByInputSourceID("de"), nullptr);
    EXPECT_EQ(manager.commonWordSet("de"), nullptr);
    EXPECT_EQ(sorted(manager.allWords("en")),
              (std::vector<std::string>{"a", "an", "house", "the"}));
    EXPECT_EQ(sorted(manager.allWords("ru")), (std::vector<std::string>{"дом", "я"}));
    EXPECT_TRUE(manager.allWords("de").empty());

    LanguageProfileManager nothingRequested(dir.path());
    nothingRequested.loadProfiles({});
    EXPECT_TRUE(nothingRequested.profiles().empty());
}

TEST(LanguageProfileManagerTest, LargeFilesLoadWhereverTheirHeaderIs) {
    // Larger than the part read to find the header, so both ways of finding it are used.
    std::vector<std::string> words;
    for (int i = 0; i < 20000; ++i) words.push_back("слово" + std::to_string(i));
    for (bool headerFirst : {true, false}) {
        SCOPED_TRACE(headerFirst ? "header first" : "header last");
        ProfileDirectory dir;
        dir.write("ru.json", profile("ru", {"ru"}, {}, {}, words), headerFirst);
        dir.write("uk.json", profile("uk", {"ua"}, {}, {}, words), headerFirst);
        LanguageProfileManager manager(dir.path());
        manager.loadProfiles({"ru"});
        EXPECT_EQ(codes(manager), std::vector<std::string>{"ru"});
        EXPECT_EQ(manager.commonWordSet("ru")->size(), words.size());
        EXPECT_TRUE(manager.isInWordSet("СЛОВО19999", "ru"));
        EXPECT_EQ(manager.commonWordSet("uk"), nullptr);
    }
}

TEST(LanguageProfileManagerTest, ReadsEverythingAfterAWordListLargerThanMemoryStepsBack) {
    // A list of several megabytes: the part of the file already decoded is handed back to the
    // system while reading; the keys after it must still read correctly.
    LanguageProfileData data = profile("ru", {"ru"}, {"я"}, {"на"});
    for (int i = 0; i < 260000; ++i) data.commonWords.push_back("длинноеслово" + std::to_string(i));
    data.bigrams = {{"дл", 0.5}};
    data.trigrams = {{"длн", 0.25}};
    ProfileDirectory dir;
    dir.write("ru.json", data, /*headerFirst=*/false);
    LanguageProfileManager manager(dir.path());
    manager.loadProfiles({"ru"});
    ASSERT_EQ(codes(manager), std::vector<std::string>{"ru"});
    EXPECT_EQ(manager.commonWordSet("ru")->size(), data.commonWords.size());
    for (const char* word : {"длинноеслово0", "ДЛИННОЕСЛОВО131072", "длинноеслово259999"}) {
        EXPECT_TRUE(manager.isInWordSet(word, "ru")) << word;
    }
    EXPECT_FALSE(manager.isInWordSet("длинноеслово260000", "ru"));
    EXPECT_TRUE(manager.isInWordSet("на", "ru"));
    EXPECT_EQ(manager.bigramWeight("ru", U'д', U'л'), 0.5);
    EXPECT_EQ(manager.trigramWeight("ru", U'д', U'л', U'н'), 0.25);
}

TEST(LanguageProfileManagerTest, UnwantedFilesAreJudgedByTheirHeaderAlone) {
    // Large files whose bodies are not even JSON: never read, so never a problem.
    const std::string garbage = "[" + std::string(200 * 1024, ' ') + "oops";
    const std::string header = R"("code":"xx","displayName":"X","inputSourceIDs":["xx"])";
    const std::pair<const char*, std::string> cases[] = {
        {"header first", "{" + header + R"(,"words1":)" + garbage},
        {"header last", R"({"words1":)" + garbage + "]," + header + "}"},
        {"header split", R"({"code":"xx","words1":)" + garbage + R"(],"inputSourceIDs":["xx"]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        ProfileDirectory dir;
        dir.write("broken.json", text);
        dir.write("en.json", profile("en", {"us"}, {}, {}, {"word"}));
        LanguageProfileManager manager(dir.path());
        manager.loadProfiles({"us"});
        EXPECT_EQ(codes(manager), std::vector<std::string>{"en"});

        LanguageProfileManager wanting(dir.path());
        wanting.loadProfiles({"us", "xx"});
        EXPECT_EQ(codes(wanting), std::vector<std::string>{"en"});
    }
}

TEST(LanguageProfileManagerTest, SkipsFilesThatAreNotCompleteProfiles) {
    const std::string valid = ProfileDirectory::toJson(profile("zz", {"us"}, {}, {}, {"word"}));
    auto without = [&](const std::string& key) {
        nlohmann::json json = nlohmann::json::parse(valid);
        json.erase(key);
        return json.dump();
    };
    auto with = [&](const std::string& key, nlohmann::json value) {
        nlohmann::json json = nlohmann::json::parse(valid);
        json[key] = std::move(value);
        return json.dump();
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"not JSON", "profile"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"array at top", "[" + valid + "]"},
        {"no trigrams", without("trigrams")},
        {"no displayName", without("displayName")},
        {"no code", without("code")},
        {"code not a string", with("code", 7)},
        {"IDs not an array", with("inputSourceIDs", "us")},
        {"number among words", with("commonWords", {"word", 5})},
        {"weight not a number", with("bigrams", {{"ab", "high"}})},
        {"n-grams not an object", with("trigrams", nlohmann::json::array())},
    };
    // The same text with "code" a second time, naming another language.
    std::string twoCodes = valid;
    twoCodes.insert(twoCodes.rfind('}'), R"(,"code":"yy")");
    const std::pair<const char*, std::string> more[] = {{"two codes", twoCodes}};
    auto check = [](ProfileDirectory& dir) {
        dir.write("b.json", profile("en", {"us", "gb"}, {}, {}, {"fine"}));
        LanguageProfileManager manager(dir.path());
        manager.loadProfiles({"us"});
        EXPECT_EQ(codes(manager), std::vector<std::string>{"en"});
        EXPECT_EQ(manager.profileByInputSourceID("us")->code, "en");
        // Named, with the reason, never dropped without a word.
        ASSERT_EQ(manager.loadProblems().size(), 1u);
        EXPECT_EQ(manager.loadProblems()[0].file, dir.path() + "/a.json");
        EXPECT_FALSE(manager.loadProblems()[0].reason.empty());
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        ProfileDirectory dir;
        dir.write("a.json", text);
        check(dir);
    }
    for (const auto& [name, text] : more) {
        SCOPED_TRACE(name);
        ProfileDirectory dir;
        dir.write("a.json", text);
        check(dir);
    }
    // Files that are not files: loading neither blocks on a FIFO nor reads /dev/zero forever.
    {
        SCOPED_TRACE("FIFO");
        ProfileDirectory dir;
        ASSERT_EQ(::mkfifo((dir.path() + "/a.json").c_str(), 0600), 0);
        check(dir);
    }
    {
        SCOPED_TRACE("link to /dev/zero");
        ProfileDirectory dir;
        std::filesystem::create_symlink("/dev/zero", dir.path() + "/a.json");
        check(dir);
    }
}

// "abbreviations" came after the other keys: a profile without them loads, and a broken one
// costs only the abbreviations it spoils, named in the log, never the profile.
TEST(LanguageProfileManagerTest, AbbreviationsAreOptionalAndABrokenOneCostsNothingElse) {
    const std::string valid = ProfileDirectory::toJson(profile("en", {"us"}, {}, {}, {"word"}));
    auto with = [&](nlohmann::json value) {
        nlohmann::json json = nlohmann::json::parse(valid);
        json["abbreviations"] = std::move(value);
        return json.dump();  // keys sorted: "abbreviations" first, every other key after it
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kept;
        const char* warning;  // a part of the logged message; none: nothing logged
    };
    const Case cases[] = {
        {"absent", valid, {}, nullptr},
        {"a list", with({"USB", "GPU", "POSIX"}), {"gpu", "posix", "usb"}, nullptr},
        {"not a list", with("USB"), {}, R"("abbreviations" are not a list)"},
        {"an object", with({{"USB", 1}}), {}, R"("abbreviations" are not a list)"},
        {"broken entries",
         with({"USB", "gpu", 5, {{"x", {1, 2}}}, {"PDF"}, nullptr, "GPU"}),
         {"gpu", "usb"},
         R"(5 of its "abbreviations" (the first: "gpu") are not two to five capital letters)"},
        {"a broken entry that is no string",
         with({"USB", {"PDF"}}),
         {"usb"},
         R"(1 of its "abbreviations" (the first: one that is no string))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        log::setOutput(LogOutput::none);
        Subscription sink = log::addSink([&](LogCategory, LogLevel level, const std::string& m) {
            if (level >= LogLevel::warning) warnings.push_back(m);
        });
        ProfileDirectory dir;
        dir.write("en.json", c.text);
        LanguageProfileManager manager(dir.path());
        manager.loadProfiles({"us"});
        log::setOutput(LogOutput::automatic);

        ASSERT_EQ(codes(manager), std::vector<std::string>{"en"});
        EXPECT_TRUE(manager.loadProblems().empty());
        EXPECT_TRUE(manager.isKnownWord("word", "en"));
        EXPECT_EQ(sorted(manager.abbreviationSet("en")->words()), c.kept);
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(dir.path() + "/en.json"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("the rest of it is used"), std::string::npos) << warnings[0];
    }
}

// Rare forms are words like the common ones, kept in a set of their own (the letter model learns
// from the common words), and read only when a layout they are listed with is wanted too.
TEST(LanguageProfileManagerTest, RareFormsAreReadOnlyWithTheLayoutsTheyServe) {
    auto text = [](std::optional<std::vector<std::string>> with) {
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(
            ProfileDirectory::toJson(profile("ru", {"ru"}, {}, {}, {"дом"})));
        if (with) json["rareFormsWith"] = *with;
        json["rareForms"] = {"установленных"};
        return json.dump();
    };
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> with;
        std::set<std::string> requested;
        bool known;
    };
    const Case cases[] = {
        {"with a partner wanted",
         std::vector<std::string>{"ua", "ua(winkeys)"},
         {"ru", "ua"},
         true},
        {"without a partner", std::vector<std::string>{"ua", "ua(winkeys)"}, {"ru", "us"}, false},
        {"no layouts named", std::nullopt, {"ru"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileDirectory dir;
        dir.write("ru.json", text(c.with));
        LanguageProfileManager manager(dir.path());
        manager.loadProfiles(c.requested);
        ASSERT_EQ(codes(manager), std::vector<std::string>{"ru"});
        EXPECT_TRUE(manager.loadProblems().empty());
        EXPECT_EQ(manager.isKnownWord("Установленных", "ru"), c.known);
        EXPECT_EQ(manager.commonWordSet("ru")->size(), 1u);
        EXPECT_TRUE(manager.isKnownWord("дом", "ru"));
    }
}

// Two files for one language or one layout would replace each other without a word: the later
// one (in name order) is refused and named.
TEST(LanguageProfileManagerTest, ALaterFileServingALanguageOrLayoutAlreadyServedIsRefused) {
    ProfileDirectory dir;
    dir.write("1-english.json", profile("en", {"us", "gb"}, {}, {}, {"colour"}));
    dir.write("2-american.json", profile("xx", {"us"}, {}, {}, {"color"}));
    dir.write("3-english-again.json", profile("en", {"ie"}, {}, {}, {"colours"}));
    LanguageProfileManager manager(dir.path());
    manager.loadProfiles({"us", "gb", "ie"});
    EXPECT_EQ(codes(manager), (std::vector<std::string>{"en"}));
    EXPECT_EQ(manager.profileByInputSourceID("us")->code, "en");
    EXPECT_EQ(manager.profileByInputSourceID("ie"), nullptr);
    EXPECT_EQ(manager.allWords("en"), std::vector<std::string>{"colour"});
    ASSERT_EQ(manager.loadProblems().size(), 2u);
    EXPECT_EQ(manager.loadProblems()[0].file, dir.path() + "/2-american.json");
    EXPECT_NE(manager.loadProblems()[0].reason.find("layout \"us\""), std::string::npos);
    EXPECT_NE(manager.loadProblems()[1].reason.find("language \"en\""), std::string::npos);
}

// The same rules whether a profile comes from a file or is registered in memory.
struct Loader {
    const char* name;
    std::function<void(LanguageProfileManager&, const LanguageProfileData&)> load;
};

void loadFromFile(LanguageProfileManager& manager, const LanguageProfileData& data) {
    ProfileDirectory dir;
    dir.write("p.json", data);
    LanguageProfileManager loaded(dir.path());
    loaded.loadProfiles({data.profile.inputSourceIDs.front()});
    manager = std::move(loaded);
}

void loadInMemory(LanguageProfileManager& manager, const LanguageProfileData& data) {
    manager.registerProfile(data);
}

class ProfileContentTest : public ::testing::TestWithParam<Loader> {};

TEST_P(ProfileContentTest, NgramTablesKeepOnlyWellFormedKeysAndWeights) {
    LanguageProfileData data = profile("en", {"us"});
    data.bigrams = {{"ab", 1.5}, {"abc", 2},   {"a", 3},  {"Cd", 4},
                    {"ef", -1},  {"пр", 0.25}, {"gh", 0}, {"ab", 1.75}};
    data.trigrams = {{"abc", 0.5}, {"ab", 1}, {"abcd", 2}, {"при", 3}};
    LanguageProfileManager manager;
    GetParam().load(manager, data);

    EXPECT_EQ(manager.bigramWeight("en", U'a', U'b'), 1.75);
    EXPECT_EQ(manager.bigramWeight("en", U'п', U'р'), 0.25);
    EXPECT_EQ(manager.bigramWeight("en", U'c', U'd'), 0.0);  // stored as "Cd": never looked up
    EXPECT_EQ(manager.bigrams("en")->find(NgramTable::packBigram(U'e', U'f')), std::nullopt);
    EXPECT_EQ(manager.bigrams("en")->find(NgramTable::packBigram(U'g', U'h')), 0.0);
    EXPECT_EQ(manager.bigrams("en")->size(), 4u);
    EXPECT_EQ(manager.trigramWeight("en", U'a', U'b', U'c'), 0.5);
    EXPECT_EQ(manager.trigramWeight("en", U'п', U'р', U'и'), 3.0);
    EXPECT_EQ(manager.trigrams("en")->size(), 2u);
    EXPECT_EQ(manager.bigramWeight("ru", U'a', U'b'), 0.0);
    EXPECT_EQ(manager.bigrams("ru"), nullptr);
}

TEST_P(ProfileContentTest, WordSetsAreLowerCasedAndLookedUpByLength) {
    LanguageProfileData data =
        profile("ru", {"ru"}, {"Я", "в"}, {"Из", "на"}, {"Привет", "ёж", "дом", "Дом", "ВЕСНА"});
    LanguageProfileManager manager;
    GetParam().load(manager, data);

    struct Case {
        const char* word;
        bool inSet;
    };
    const Case cases[] = {
        {"я", true},      {"Я", true},      {"в", true},     {"из", true},  {"НА", true},
        {"привет", true}, {"ПРИВЕТ", true}, {"весна", true}, {"дом", true}, {"", false},
        {"ж", false},     {"ёж", false},  // two characters, but listed with the longer words
        {"приве", false}, {"дома", false},
    };
    for (const Case& c : cases) EXPECT_EQ(manager.isInWordSet(c.word, "ru"), c.inSet) << c.word;
    EXPECT_FALSE(manager.isInWordSet("я", "en"));
    EXPECT_EQ(manager.commonWordSet("ru")->size(), 4u);
    EXPECT_EQ(sorted(manager.allWords("ru")),
              (std::vector<std::string>{"в", "весна", "дом", "из", "на", "привет", "я", "ёж"}));
}

TEST_P(ProfileContentTest, AbbreviationsAreTwoToFiveCapitals) {
    LanguageProfileData data = profile("en", {"us"}, {}, {}, {"word"});
    data.abbreviations = {"USB", "HTTP", "OK", "ÄÖÜ", "pdf", "GHz", "U5B", "A", "POSIX", "NATOSS"};
    LanguageProfileManager manager;
    GetParam().load(manager, data);

    EXPECT_EQ(sorted(manager.abbreviationSet("en")->words()),
              (std::vector<std::string>{"http", "ok", "posix", "usb", "äöü"}));
    // Letter case is the caller's business.
    EXPECT_TRUE(manager.isAbbreviation("usb", "en"));
    EXPECT_TRUE(manager.isAbbreviation("ÄÖÜ", "en"));
    EXPECT_FALSE(manager.isAbbreviation("PDF", "en"));
    EXPECT_FALSE(manager.isAbbreviation("USB", "ru"));
    EXPECT_FALSE(manager.isKnownWord("USB", "en"));  // no word for all that
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, ProfileContentTest,
                         ::testing::Values(Loader{"File", loadFromFile},
                                           Loader{"Memory", loadInMemory}),
                         caseName<Loader>);

TEST(LanguageProfileManagerTest, KnownWordsIncludeHyphenatedAndElongatedForms) {
    LanguageProfileManager manager;
    manager.registerProfile(profile("en", {"us"}, {"e", "a"}, {"so", "do"},
                                    {"semi", "final", "mail", "good", "cool", "re"}));
    struct Case {
        const char* word;
        bool known;
    };
    const Case cases[] = {
        {"Good", true},
        {"semi-final", true},
        {"Semi-Final", true},
        {"semi-finals", false},
        {"e-mail", false},  // a one-letter piece does not split
        {"re--do", false},  // nor does an empty piece
        {"so-do", true},
        {"so-4d", false},  // pieces must be letters
        {"sooooo", true},  // runs cut to one: "so"
        {"goood", true},   // runs cut to two: "good"
        {"gooooood", true},
        {"cooool", true},        // "col", then "cool"
        {"cooooll", false},      // "coll", "cooll": a run of two stays
        {"good-cooool", false},  // the pieces are looked up as typed
        {"aaa", true},           // "a"
        {"ggood", false},        // a run of two is not cut
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(manager.isKnownWord(c.word, "en"), c.known) << c.word;
    EXPECT_FALSE(manager.isKnownWord("good", "ru"));
}

TEST(LanguageProfileManagerTest, WordVariantFunctions) {
    using Parts = std::optional<std::vector<std::string>>;
    const std::pair<const char*, Parts> hyphenCases[] = {
        {"semi-final", Parts({"semi", "final"})},
        {"из-за", Parts({"из", "за"})},
        {"a-b-cd", std::nullopt},
        {"ab-cd-ef", Parts({"ab", "cd", "ef"})},
        {"ab-", std::nullopt},
        {"word", std::nullopt},
        {"ab-c1", std::nullopt},
    };
    for (const auto& [word, parts] : hyphenCases) {
        EXPECT_EQ(LanguageProfileManager::hyphenParts(word), parts) << word;
    }
    using Variants = std::vector<std::string>;
    const std::pair<const char*, Variants> elongationCases[] = {
        {"sooooo", Variants({"so", "soo"})},
        {"goood", Variants({"god", "good"})},
        {"hmmm!!!", Variants({"hm!", "hmm!!"})},
        {"ура-а-а", Variants()},
        {"дааааа", Variants({"да", "даа"})},
        {"good", Variants()},
        {"e\u0301e\u0301e\u0301", Variants({"e\u0301", "e\u0301e\u0301"})},
    };
    for (const auto& [word, variants] : elongationCases) {
        EXPECT_EQ(LanguageProfileManager::elongationVariants(word), variants) << word;
    }
}

TEST(LanguageProfileManagerTest, ArabicSpellingsFoldForLookups) {
    EXPECT_EQ(LanguageProfileManager::foldArabic("أحمد", "en"), std::nullopt);
    EXPECT_EQ(LanguageProfileManager::foldArabic("", "ar"), "");
    EXPECT_EQ(LanguageProfileManager::foldArabic("أإآٱ", "ar"), "اااا");
    EXPECT_EQ(LanguageProfileManager::foldArabic("مدرسة", "ar"), "مدرسه");
    EXPECT_EQ(LanguageProfileManager::foldArabic("على", "ar"), "علي");
    EXPECT_EQ(LanguageProfileManager::foldArabic("ةب", "ar"), "ةب");

    LanguageProfileManager manager;
    // The dictionary holds the plain spellings; typed words carry the hamza and taa marbuta.
    manager.registerProfile(profile("ar", {"ara"}, {}, {}, {"احمد", "مدرسه", "كتاب"}));
    manager.registerProfile(profile("fa", {"ir"}, {}, {}, {"احمد"}));
    const std::pair<const char*, bool> cases[] = {
        {"أحمد", true}, {"احمد", true}, {"مدرسة", true}, {"كتاب", true}, {"كتابة", false},
    };
    for (const auto& [word, known] : cases) {
        EXPECT_EQ(manager.isKnownWord(word, "ar"), known) << word;
    }
    EXPECT_NE(manager.foldedWordSet("ar"), nullptr);
    EXPECT_EQ(manager.foldedWordSet("fa"), nullptr);
    EXPECT_FALSE(manager.isKnownWord("أحمد", "fa"));
}

TEST(LanguageProfileManagerTest, ScriptFamilyIsTheMostCommonScript) {
    const std::pair<const char*, std::vector<ScriptFamily>> cases[] = {
        {"Привет", {ScriptFamily::cyrillic}},
        {"hello", {ScriptFamily::latin}},
        {"123", {ScriptFamily::other}},
        {"", {ScriptFamily::other}},
        {"a1б", {ScriptFamily::latin, ScriptFamily::cyrillic}},
        {"[]{}", {ScriptFamily::latin}},  // ASCII symbols from "[" upward count as Latin
        {"@#!", {ScriptFamily::other}},
        {"ghbdtn;", {ScriptFamily::latin}},
        {"прbвет", {ScriptFamily::cyrillic}},
        {"Ελληνικά", {ScriptFamily::greek}},
        {"ภาษาไทย", {ScriptFamily::thai}},
        {"Հայերեն", {ScriptFamily::armenian}},
        {"ქართული", {ScriptFamily::georgian}},
        {"한국어", {ScriptFamily::hangul}},
        {"עברית", {ScriptFamily::hebrew}},
        {"״׳־", {ScriptFamily::other}},  // Hebrew punctuation does not count
        {"العربية", {ScriptFamily::arabic}},
        {"٠١٢؟", {ScriptFamily::other}},  // Arabic digits and punctuation do not count
        {"日本語", {ScriptFamily::other}},
    };
    for (const auto& [text, allowed] : cases) {
        ScriptFamily family = LanguageProfileManager::scriptFamily(text);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), family), allowed.end())
            << text << " → " << scriptFamilyName(family);
    }
    EXPECT_EQ(scriptFamilyName(ScriptFamily::hangul), "hangul");
    EXPECT_EQ(scriptFamilyFromName("hebrew"), ScriptFamily::hebrew);
    EXPECT_EQ(scriptFamilyFromName("klingon"), std::nullopt);
}

// --- Layout snapshots and conflict words ---

class LogLines {
public:
    LogLines() {
        log::setOutput(LogOutput::none);
        subscription_ =
            log::addSink([this](LogCategory, LogLevel level, const std::string& message) {
                if (level == LogLevel::info && message.find("LanguageProfileManager") == 0) {
                    lines.push_back(message);
                } else if (level == LogLevel::info && message.find("  ") == 0) {
                    lines.push_back(message);
                }
            });
    }
    ~LogLines() { log::setOutput(LogOutput::automatic); }
    std::vector<std::string> lines;

private:
    Subscription subscription_;
};

TEST(LanguageProfileManagerTest, SnapshotsMapCharactersToKeysAndBack) {
    SimLayouts sim({"us", "ru"});
    sim.desktop.inputSources().enableOther("com.example.nodata", "No Data",
                                           InputSourceCategory::keyboardInputSource, true);
    std::vector<LayoutSnapshot> snapshots =
        LanguageProfileManager::buildLayoutSnapshots(sim.layouts);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].id, "us");
    const LayoutSnapshot& ru = snapshots[1];
    EXPECT_EQ(ru.id, "ru");
    EXPECT_EQ(ru.forwardMap.at("ф"), (KeyPosition{key::a, false}));
    EXPECT_EQ(ru.forwardMap.at("Ф"), (KeyPosition{key::a, true}));
    EXPECT_EQ(ru.forwardMap.at("."), (KeyPosition{key::slash, false}));
    EXPECT_EQ(ru.reverseMap.at(key::comma * 2), "б");
    EXPECT_EQ(ru.reverseMap.at(key::comma * 2 + 1), "Б");
    EXPECT_EQ(ru.reverseMap.count(51 * 2), 0u);  // keys above 50 are not read
    // "1" is typed by the key 1 (code 18), never by a later key.
    EXPECT_EQ(snapshots[0].forwardMap.at("1"), (KeyPosition{18, false}));
    EXPECT_TRUE(snapshots[2].forwardMap.empty());
    EXPECT_TRUE(snapshots[2].reverseMap.empty());
}

TEST(LanguageProfileManagerTest, ConflictsAreWordsThatSpellWordsOnAnotherLayout) {
    LogLines log;
    SimLayouts sim({"us", "ru"});
    LanguageProfileManager manager;
    manager.registerProfile(profile("en", {"us"}, {"a"}, {"on"}, {"the", "Keys", "hello"}));
    manager.registerProfile(profile("ru", {"ru"}, {"ф"}, {}, {"еру", "луны", "привет", "щт"}));
    manager.detectConflicts(LanguageProfileManager::buildLayoutSnapshots(sim.layouts));

    // the ↔ еру, keys ↔ луны, a ↔ ф; "on" types "щт", a Russian word, but in the wrong list
    // for its length: conflicts look in every list.
    EXPECT_EQ(sorted(manager.conflictWords().words()),
              (std::vector<std::string>{"a", "keys", "on", "the", "еру", "луны", "ф", "щт"}));
    EXPECT_TRUE(manager.isConflictWord("The"));
    EXPECT_FALSE(manager.isConflictWord("hello"));
    EXPECT_FALSE(manager.isConflictWord("привет"));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "LanguageProfileManager: Built conflict set with 8 words from 2 profiles",
                  "  Conflicts: a, keys, on, the, еру, луны, ф, щт"}));
}

TEST(LanguageProfileManagerTest, ManyConflictsAreLoggedAsASample) {
    LogLines log;
    SimLayouts sim({"us", "ru"});
    std::vector<std::string> english;
    std::vector<std::string> russian;
    // Every two-letter word over "ab…" and its Russian twin "фи…".
    const std::string latin = "abcdef";
    const std::u32string cyrillic = U"фисвуа";
    for (std::size_t i = 0; i < latin.size(); ++i) {
        for (std::size_t j = 0; j < latin.size(); ++j) {
            english.push_back(std::string{latin[i], latin[j], 'x'});
            russian.push_back(encodeUtf8(std::u32string{cyrillic[i], cyrillic[j], U'ч'}));
        }
    }
    LanguageProfileManager manager;
    manager.registerProfile(profile("en", {"us"}, {}, {}, english));
    manager.registerProfile(profile("ru", {"ru"}, {}, {}, russian));
    manager.detectConflicts(LanguageProfileManager::buildLayoutSnapshots(sim.layouts));
    EXPECT_EQ(manager.conflictWords().size(), 72u);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].rfind("  Sample: aax, abx, acx, ", 0), 0u) << log.lines[1];
    EXPECT_EQ(log.lines[1].substr(log.lines[1].size() - 4), " ...");
    EXPECT_EQ(std::count(log.lines[1].begin(), log.lines[1].end(), ','), 29);
}

TEST(LanguageProfileManagerTest, NoConflictsBetweenLayoutsOfOneLanguageOrWithOneLayout) {
    LogLines log;
    SimLayouts sim({"us", "gb"});
    LanguageProfileManager manager;
    manager.registerProfile(profile("en", {"us", "gb"}, {"a"}, {}, {"the", "keys"}));
    manager.detectConflicts(LanguageProfileManager::buildLayoutSnapshots(sim.layouts));
    EXPECT_TRUE(manager.conflictWords().empty());

    SimLayouts single({"us", "ru"});
    LanguageProfileManager withConflicts;
    withConflicts.registerProfile(profile("en", {"us"}, {}, {}, {"the"}));
    withConflicts.registerProfile(profile("ru", {"ru"}, {}, {}, {"еру"}));
    withConflicts.detectConflicts(LanguageProfileManager::buildLayoutSnapshots(single.layouts));
    ASSERT_EQ(withConflicts.conflictWords().size(), 2u);
    // One snapshot: nothing to compare, and the set stays as it was.
    std::vector<LayoutSnapshot> one = LanguageProfileManager::buildLayoutSnapshots(single.layouts);
    one.resize(1);
    log.lines.clear();
    withConflicts.detectConflicts(one);
    EXPECT_EQ(withConflicts.conflictWords().size(), 2u);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{
                  "LanguageProfileManager: Only 1 layout(s), skipping conflict detection"});
}

TEST(LanguageProfileManagerTest, ConflictsMatchWholeCharactersAndAnySpelling) {
    // Hand-made layouts: key 0 types "कि" (one character of two code points) on A and "x" on B;
    // key 1 types "é" on A and "Y" on B.
    LayoutSnapshot a{"a", {{"कि", {0, false}}, {"e\u0301", {1, false}}}, {}};
    a.reverseMap = {{0, "कि"}, {2, "e\u0301"}};
    LayoutSnapshot b{"b", {{"x", {0, false}}, {"Y", {1, false}}}, {{0, "x"}, {2, "Y"}}};
    LanguageProfileManager manager;
    manager.registerProfile(profile("hi", {"a"}, {"कि", "क"}, {}, {"ée\u0301é"}));
    manager.registerProfile(profile("xx", {"b"}, {"x"}, {}, {"yyy"}));
    manager.detectConflicts({a, b});
    // "क" alone has no key on A; the decomposed and composed é meet.
    EXPECT_EQ(sorted(manager.conflictWords().words()),
              (std::vector<std::string>{"x", "yyy", "ééé", "कि"}));
}

// --- The word set itself ---

TEST(WordSetTest, NormalisesCaseAndComposition) {
    WordSet set{"Привет", "CAFÉ", "cafe\u0301", "İstanbul", "ǅemal"};
    EXPECT_EQ(set.size(), 4u);  // both cafés are one word
    const std::pair<const char*, bool> cases[] = {
        {"привет", true}, {"ПРИВЕТ", true},    {"café", true},     {"CAFE\u0301", true},
        {"cafe", false},  {"i̇stanbul", false}, {"istanbul", true}, {"ǆemal", true},
        {"", false},      {"привет ", false},
    };
    for (const auto& [word, contained] : cases) EXPECT_EQ(set.contains(word), contained) << word;
}

TEST(WordSetTest, HoldsAnyNumberOfDistinctCharacters) {
    // More distinct code points than one-byte symbols: the rest are escaped.
    std::vector<std::string> words;
    for (char32_t c = 0x4E00; c < 0x4E00 + 600; ++c) {
        words.push_back(encodeUtf8(std::u32string{c, static_cast<char32_t>(c + 1)}));
    }
    WordSet set;
    for (const std::string& word : words) set.insertDeferred(word);
    for (const std::string& word : words) set.insertDeferred(word);  // duplicates are dropped
    set.flush();
    EXPECT_EQ(set.size(), words.size());
    EXPECT_TRUE(set.alphabetFull());
    EXPECT_EQ(set.words(), words);
    for (const std::string& word : words) EXPECT_TRUE(set.contains(word)) << word;
    EXPECT_FALSE(set.contains(encodeUtf8(std::u32string{0x4E00, 0x4E00})));
    EXPECT_FALSE(set.contains("x"));
    EXPECT_FALSE(set.insert(words[42]));
    EXPECT_TRUE(set.insert("x"));
    EXPECT_TRUE(set.contains("X"));
}

TEST(WordSetTest, BulkFillingMatchesOneByOne) {
    WordSet deferred;
    WordSet direct;
    std::vector<std::string> expected;
    for (int i = 0; i < 50000; ++i) {
        std::string word = "w" + std::to_string(i % 37000) + (i % 3 ? "" : "Ж");
        deferred.insertDeferred(word);
        if (direct.insert(word)) expected.push_back(WordSet::normalizeWordUtf8(word));
    }
    deferred.flush();
    EXPECT_EQ(deferred.size(), direct.size());
    EXPECT_EQ(deferred.words(), expected);
    EXPECT_TRUE(deferred.contains("W36998"));
    EXPECT_FALSE(deferred.contains("w37000"));
}

}  // namespace
}  // namespace tavix
