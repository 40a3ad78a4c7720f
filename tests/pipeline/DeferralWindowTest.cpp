// The deferral window's rules on their own: which words wait, what ends the window and which
// layout a waiting run switches to.
#include <gtest/gtest.h>

#include "pipeline/DeferralWindow.h"

namespace tavix {
namespace {

LayoutScores scores(std::initializer_list<std::pair<const char*, double>> entries) {
    LayoutScores result;
    for (const auto& [id, score] : entries) result.set(id, score);
    return result;
}

// A word typed on us, ended by a space unless said otherwise.
FinishedWord word(const char* onScreen, SwitchDecision decision, LayoutScores layoutScores,
                  std::optional<std::string> trigger = " ", int trailingCount = 0) {
    FinishedWord finished;
    finished.analysis.currentWord = onScreen;
    finished.analysis.decision = decision;
    finished.analysis.perLayoutScores = std::move(layoutScores);
    finished.entries = {KeyEntry{1, 0}, KeyEntry{2, 0}};
    finished.trailingCount = trailingCount;
    finished.triggerKeyCode = KeyCode::space;
    finished.triggerChar = std::move(trigger);
    finished.currentLayoutID = "us";
    return finished;
}

// The same word with each layout's rendering of its keys.
FinishedWord rendered(FinishedWord finished,
                      std::vector<std::pair<std::string, std::string>> renderings) {
    finished.analysis.renderings = std::move(renderings);
    return finished;
}

// The same word typed with another layout selected.
FinishedWord typedOn(FinishedWord finished, const char* layout) {
    finished.currentLayoutID = layout;
    return finished;
}

constexpr auto kAmbiguous = SwitchDecision::ambiguous;
constexpr auto kBelow = SwitchDecision::belowThreshold;
constexpr auto kTooShort = SwitchDecision::tooShort;

TEST(DeferralWindow, WhichWordsWait) {
    struct Row {
        const char* why;
        std::vector<FinishedWord> waiting;  // admitted first, as doubtful or ambiguous words
        FinishedWord next;
        bool joins;
    };
    const Row rows[] = {
        {"an ambiguous word leaning to ru starts a window",
         {},
         word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}})),
         true},
        {"an ambiguous word ended by Return does not wait",
         {},
         word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}}), std::nullopt),
         false},
        {"nor one that ended in trailing punctuation",
         {},
         word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}}), ",", 1),
         false},
        {"an ambiguous word leaning elsewhere than the run does not join",
         {word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}, {"ua", 1}}))},
         word("b", kAmbiguous, scores({{"us", 0}, {"ru", 1}, {"ua", 6}})),
         false},
        {"a below-threshold word leaning to another layout starts a window",
         {},
         word("ghbd", kBelow, scores({{"us", 0}, {"ru", 1.0}})),
         true},
        {"but not when the lean is weaker than a point",
         {},
         word("ghbd", kBelow, scores({{"us", 0}, {"ru", 0.9}})),
         false},
        {"a too-short word never starts one",
         {},
         word("b", kTooShort, scores({{"us", 0}, {"ru", 3}})),
         false},
        {"a too-short word extends a run no other layout claims more",
         {word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}}))},
         word("b", kTooShort, scores({{"us", 4}, {"ru", 0}})),
         true},
        {"a third layout claiming the word more breaks the run",
         {word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}, {"ua", 0}}))},
         word("b", kTooShort, scores({{"us", 0}, {"ru", 1}, {"ua", 2}})),
         false},
        {"a clear no-switch word breaks the run",
         {word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}}))},
         word("the", SwitchDecision::noSwitch, scores({{"us", 60}, {"ru", 0}})),
         false},
        // ru and ua type most Russian words alike: leaning to either is leaning to both.
        {"an ambiguous word leaning to a layout typing the run's text joins",
         {rendered(word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}, {"ua", 4}})),
                   {{"us", "hb"}, {"ru", "ри"}, {"ua", "ри"}})},
         word("dt", kAmbiguous, scores({{"us", 0}, {"ru", 4}, {"ua", 6}})),
         true},
        {"an ambiguous word leaning elsewhere only weakly joins on the run's terms",
         {word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}, {"ua", 0}}))},
         word("b", kAmbiguous, scores({{"us", 4}, {"ru", 0}, {"ua", 6}})),
         true},
        {"a layout typing the word as it stands claims nothing",
         {typedOn(word("Еру", kAmbiguous, scores({{"us", 85}, {"ru", 28}, {"ua", 28}})), "ru")},
         typedOn(rendered(word("ИЗА", kBelow, scores({{"us", 0}, {"ru", 30}, {"ua", 31}})),
                          {{"us", "BPF"}, {"ru", "ИЗА"}, {"ua", "ИЗА"}}),
                 "ru"),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        DeferralWindow window;
        window.setCapacity(4);
        for (const FinishedWord& waiting : row.waiting) {
            ASSERT_TRUE(waiting.analysis.decision == kAmbiguous
                            ? window.admitAmbiguous(waiting).has_value()
                            : window.admitDoubtful(waiting));
        }
        const bool joined =
            row.next.analysis.decision == kAmbiguous
                ? (window.admitAmbiguous(row.next).has_value() || window.admitDoubtful(row.next))
                : window.admitDoubtful(row.next);
        EXPECT_EQ(joined, row.joins);
        EXPECT_EQ(window.size(), row.waiting.size() + (row.joins ? 1 : 0));
    }
}

TEST(DeferralWindow, KeepsTheWordOnScreenAndForgetsTheOldestBeyondItsCapacity) {
    DeferralWindow window;
    window.setCapacity(2);
    ASSERT_TRUE(window.admitAmbiguous(word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}}))));
    ASSERT_TRUE(window.admitAmbiguous(word("dt", kAmbiguous, scores({{"us", 0}, {"ru", 5}}))));
    ASSERT_TRUE(window.admitAmbiguous(word("vs", kAmbiguous, scores({{"us", 0}, {"ru", 5}}))));
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window.words()[0].segment.sourceWord, "dt");
    EXPECT_EQ(window.words()[1].segment.triggerSourceChar, " ");
    EXPECT_EQ(window.words()[1].segment.targetWord, std::nullopt);
    EXPECT_EQ(window.words()[1].bestLayoutID, "ru");
}

// ", " keeps the run going; a space after a space, or a second one, ends it (the caller closes
// the window when this says no).
TEST(DeferralWindow, ASpaceAfterPunctuationKeepsTheRun) {
    DeferralWindow window;
    EXPECT_FALSE(window.continueAfterTrigger(" "));
    ASSERT_TRUE(window.admitAmbiguous(word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 5}}))));
    EXPECT_FALSE(window.continueAfterTrigger(" "));
    ASSERT_TRUE(window.admitAmbiguous(word("dt", kAmbiguous, scores({{"us", 0}, {"ru", 5}}), "?")));
    EXPECT_TRUE(window.continueAfterTrigger(" "));
    EXPECT_EQ(window.words().back().segment.afterTrigger, " ");
    EXPECT_FALSE(window.continueAfterTrigger(" "));
}

TEST(DeferralWindow, HowAFinishedWordBearsOnTheRun) {
    struct Row {
        const char* why;
        FinishedWord next;
        std::optional<std::string> target;
        std::optional<std::string> endOutcome;
    };
    // Two short words leaning to ru wait; the threshold is 30.
    const Row rows[] = {
        {"a clear word of the run's layout converts the run",
         word("vbh", kBelow, scores({{"us", 0}, {"ru", 25}})), "ru", std::nullopt},
        {"a word leaning elsewhere by a point ends the run",
         word("rfr", kBelow, scores({{"us", 0}, {"ru", 0}, {"ua", 1}})), std::nullopt, "misalign"},
        {"a weak disagreement leaves the run waiting",
         word("rfr", kBelow, scores({{"us", 0}, {"ru", 0}, {"ua", 0.5}})), std::nullopt,
         std::nullopt},
        {"a run that reads best as typed ends",
         word("the", kBelow, scores({{"us", 40}, {"ru", 1}})), std::nullopt,
         "combined_current_best"},
        {"a no-switch word ends the run", word("the", SwitchDecision::noSwitch, scores({})),
         std::nullopt, "broken_by_current_word"},
        {"a run short of the threshold keeps waiting",
         word("d", kTooShort, scores({{"us", 0}, {"ru", 1}})), std::nullopt, std::nullopt},
        {"a word leaning to a layout typing it as the run's layout does converts the run",
         rendered(word("vbh", kBelow, scores({{"us", 0}, {"ru", 25}, {"ua", 30}})),
                  {{"us", "vbh"}, {"ru", "мир"}, {"ua", "мир"}}),
         "ru", std::nullopt},
        {"a word that scores about alike as typed leaves the run waiting",
         word("rfr", kBelow, scores({{"us", 4}, {"ru", 0}, {"ua", 6}})), std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        DeferralWindow window;
        window.setCapacity(4);
        ASSERT_TRUE(window.admitAmbiguous(word("hb", kAmbiguous, scores({{"us", 0}, {"ru", 4}}))));
        ASSERT_TRUE(window.admitAmbiguous(word("dt", kAmbiguous, scores({{"us", 0}, {"ru", 4}}))));
        const DeferralWindow::RunVerdict verdict = window.judgeRun(row.next.analysis, "us", 30);
        EXPECT_EQ(verdict.targetLayoutID, row.target);
        EXPECT_EQ(verdict.endOutcome, row.endOutcome);
        EXPECT_EQ(window.size(), 2u) << "judging never changes the window";
    }
}

// Ukrainian typed on ru: a word ru and ua type alike stands aside, whatever else it might be.
TEST(DeferralWindow, AWordTheRunsLayoutTypesAsItStandsLetsTheRunThrough) {
    DeferralWindow window;
    window.setCapacity(4);
    ASSERT_TRUE(window.admitAmbiguous(typedOn(
        rendered(word("пыдтримуваны", kAmbiguous, scores({{"us", 0}, {"ru", 10}, {"ua", 40}})),
                 {{"us", "gslnhbvedfys"}, {"ru", "пыдтримуваны"}, {"ua", "підтримувані"}}),
        "ru")));
    const FinishedWord next =
        typedOn(rendered(word("типи", kBelow, scores({{"us", 3}, {"ru", 20}, {"ua", 20}})),
                         {{"us", "nbgb"}, {"ru", "типи"}, {"ua", "типи"}}),
                "ru");
    const DeferralWindow::RunVerdict verdict = window.judgeRun(next.analysis, "ru", 30);
    EXPECT_EQ(verdict.targetLayoutID, "ua");
    EXPECT_EQ(verdict.endOutcome, std::nullopt);
}

TEST(DeferralWindow, ClosingRecordsTheWindowOnceAndHowItBegan) {
    DeferralWindow window;
    EXPECT_EQ(window.close("reset"), std::nullopt) << "an empty window leaves no record";
    ASSERT_TRUE(window.admitDoubtful(word("ghbd", kBelow, scores({{"us", 0}, {"ru", 2}}))));
    ASSERT_TRUE(window.seededByRescue());
    std::optional<DeferredWindowEvent> closed = window.close("stale_gap");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->windowSize, 1);
    EXPECT_EQ(closed->windowOutcome, "stale_gap");
    EXPECT_TRUE(closed->seededByRescue);
    EXPECT_TRUE(window.empty());
    EXPECT_FALSE(window.seededByRescue());

    // Backspace takes the newest word back; an emptied window forgets how it began.
    ASSERT_TRUE(window.admitDoubtful(word("ghbd", kBelow, scores({{"us", 0}, {"ru", 2}}))));
    EXPECT_EQ(window.takeNewest().segment.sourceWord, "ghbd");
    EXPECT_FALSE(window.seededByRescue());
}

}  // namespace
}  // namespace tavix
