// The pipeline's rules over several words or several readings of one word.
#include <gtest/gtest.h>

#include "language/LanguageProfileManager.h"
#include "pipeline/SwitchPolicy.h"

namespace tavix {
namespace {

using SwitchPolicy::RunWord;
using SwitchPolicy::TrailingSplit;

LayoutScores scores(std::initializer_list<std::pair<const char*, double>> entries) {
    LayoutScores result;
    for (const auto& [id, score] : entries) result.set(id, score);
    return result;
}

TEST(SwitchPolicy, ChooseTrailingSplit) {
    struct Row {
        std::vector<TrailingSplit> splits;
        int expected;
        const char* why;
    };
    const Row rows[] = {
        {{{0, true, false}, {1, false, true}}, 1, "a real word without the trailing key wins"},
        {{{0, false, false}, {1, true, false}, {2, true, false}}, 1, "shortest switching split"},
        {{{0, false, false}, {2, false, false}, {1, false, false}},
         1,
         "otherwise the keys that type no letter anywhere stay punctuation"},
        {{{2, false, true}, {0, false, true}, {1, false, true}},
         1,
         "a dictionary split needs trailing keys"},
        {{{2, true, false}, {1, false, false}}, 2, "switching beats shorter non-switching"},
        {{}, 0, "no split"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SwitchPolicy::chooseTrailingSplit(row.splits, 1), row.expected) << row.why;
}

TEST(SwitchPolicy, BestAlternativeSkipsCurrentAndKeepsFirstOfEqualScores) {
    auto best = SwitchPolicy::bestAlternative(scores({{"us", 90}, {"ru", 40}, {"ua", 40}}), "us");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->first, "ru");
    EXPECT_EQ(best->second, 40);
    EXPECT_EQ(SwitchPolicy::bestAlternative(scores({{"ru", 0}, {"us", 5}}), "us")->first, "ru");
    EXPECT_FALSE(SwitchPolicy::bestAlternative(scores({{"us", 10}}), "us"));
    EXPECT_FALSE(SwitchPolicy::bestAlternative({}, "us"));
}

TEST(SwitchPolicy, CombinedBestSumsOverWords) {
    // ru wins in sum although us wins the first word; a word without a layout adds nothing.
    EXPECT_EQ(SwitchPolicy::combinedBest({scores({{"us", 30}, {"ru", 10}}),
                                          scores({{"us", 0}, {"ru", 25}}), scores({{"ua", 30}})}),
              "ru");
    EXPECT_EQ(SwitchPolicy::combinedBest({scores({{"us", 5}, {"ru", 5}})}), "us");
    EXPECT_EQ(SwitchPolicy::combinedBest({}), std::nullopt);
}

TEST(SwitchPolicy, RunTarget) {
    struct Row {
        std::vector<LayoutScores> words;
        double threshold;
        std::optional<std::string> expected;
        const char* why;
    };
    const Row rows[] = {
        {{scores({{"ru", 40}}), scores({{"ru", 40}})}, 30, std::nullopt, "one layout only"},
        {{scores({{"us", 30}, {"ru", 10}}), scores({{"us", 30}, {"ru", 10}})},
         30,
         std::nullopt,
         "current layout on top"},
        {{scores({{"us", 10}, {"ru", 20}}), scores({{"us", 10}, {"ru", 10}})},
         20,
         std::nullopt,
         "ratios 2 and 1: mean 1.414 is short of 1.5 for two words"},
        {{scores({{"us", 10}, {"ru", 20}}), scores({{"us", 10}, {"ru", 10}}),
          scores({{"us", 0.5}, {"ru", 0.5}})},
         20,
         "ru",
         "the same with a skipped third word: a run of three needs only 1.3"},
        {{scores({{"us", 10}, {"ru", 20}}), scores({{"us", 10}, {"ru", 10}}),
          scores({{"us", 0.5}, {"ru", 0.5}})},
         31,
         std::nullopt,
         "sum under the threshold"},
        {{scores({{"us", 0.05}, {"ru", 40}}), scores({{"us", 4}, {"ru", 1}})},
         30,
         std::nullopt,
         "40 against 0.05 counts as five-fold, not 400-fold"},
        {{scores({{"us", 0.05}, {"ru", 40}}), scores({{"us", 0.5}, {"ru", 0.9}})},
         30,
         std::nullopt,
         "both scores under 1 do not count towards two words"},
        {{scores({{"ru", 40}, {"us", 0.05}}), scores({{"ru", 2}})},
         30,
         "ru",
         "a word without a current score compares against 0.1"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SwitchPolicy::runTarget(row.words, "us", row.threshold), row.expected) << row.why;
}

class RunAcceptance : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageProfileData en;
        en.profile = {"en", "English", {"us"}};
        en.commonWords = {"word", "hello", "test"};
        profiles_.registerProfile(en);
        LanguageProfileData ru;
        ru.profile = {"ru", "Russian", {"ru"}};
        ru.commonWords = {"цщкв", "привет"};
        profiles_.registerProfile(ru);
    }
    LanguageProfileManager profiles_{"/nonexistent"};
};

TEST_F(RunAcceptance, RejectsRunOfUnknownLatinWords) {
    EXPECT_FALSE(SwitchPolicy::rejectsRun({"xqz", "hello"}, "en", profiles_));
    EXPECT_TRUE(SwitchPolicy::rejectsRun({"xqz", "vbn"}, "en", profiles_));
    EXPECT_FALSE(SwitchPolicy::rejectsRun({"шщз", "ьшт"}, "ru", profiles_)) << "not Latin";
    EXPECT_FALSE(SwitchPolicy::rejectsRun({}, "en", profiles_));
}

// Short words are too often words of some language by chance ("ку ща" is English "re of"): a
// run needs a longer word, or one the scorer switches alone, to carry it.
TEST(RunCarrier, ARunNeedsAWordStrongEnoughToCarryIt) {
    struct Row {
        std::vector<RunWord> words;
        bool expected;
        const char* why;
    };
    auto runWord = [](const char* onScreen, const char* target, bool readsAsTarget,
                      bool switchesAlone = false, bool noWordAsTyped = false) {
        RunWord word{onScreen, target, 0, 0};
        word.readsAsTarget = readsAsTarget;
        word.switchesAlone = switchesAlone;
        word.noWordAsTyped = noWordAsTyped;
        return word;
    };
    const Row rows[] = {
        {{runWord("ку", "re", true), runWord("ща", "of", true)}, false, "two-letter words"},
        {{runWord("ку", "re", true), runWord("ltkf", "дела", true)}, true, "four letters"},
        {{runWord("ку", "re", true), runWord("ltkf", "дела", false)},
         false,
         "four letters that read as nothing"},
        {{runWord("Ш", "i", true), runWord("фкп", "arg", true, true)},
         true,
         "a word switched alone"},
        {{runWord("tls", "еды", true), runWord("cfg", "сап", true)},
         false,
         "three letters each, maybe typed on purpose"},
        {{runWord("еру", "the", true), runWord("шыщ", "iso", true, false, true)},
         true,
         "three letters each, one of them no word as typed"},
        {{runWord("еру", "the", true), runWord("ь", "m", true, false, true)},
         false,
         "one word of three letters"},
        {{}, false, "no word"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SwitchPolicy::carriesRun(row.words), row.expected) << row.why;
}

TEST_F(RunAcceptance, AcceptsRunWhenOneWordGivesAReason) {
    struct Row {
        std::vector<RunWord> words;
        bool expected;
        const char* why;
    };
    const RunWord realEnglish{"word", "цщкв", 60, 70};
    const Row rows[] = {
        {{{"hello", "hallo", 90, 10}}, true, "both Latin: no dictionary needed"},
        {{realEnglish}, false, "a real word whose conversion is not clearly better"},
        {{{"word", "цщкв", 60, 180}}, true, "a real target word three times better"},
        {{{"word", "шщзх", 60, 500}}, false, "an unknown target word is never clearly better"},
        {{{"ghbdtn", "привет", 0, 40}}, true, "not a word as typed"},
        {{{"123", "123", 0, 0}}, true, "no script on either side"},
        {{realEnglish, {"test", "еуые", 40, 0}}, false, "every word refuses"},
        {{realEnglish, {"ghbdtn", "привет", 0, 40}}, true, "the second word gives the reason"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SwitchPolicy::acceptsRun(row.words, "en", "ru", profiles_), row.expected)
            << row.why;
}

}  // namespace
}  // namespace tavix
