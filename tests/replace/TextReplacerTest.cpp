// The keystroke route and the replacer's checks, on the simulated desktop in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/replace/ReplacerFixture.h"
#include "tests/support/CaseNames.h"

namespace tavix::replacetest {
namespace {

using test::caseName;
using test::PrintTo;

using TextReplacerTest = ReplacerFixture;

const Outcome kTypedByKeystrokes{true, false, Path::keystroke, "ax_disabled", false};

// ---------------------------------------------------------------------------------------------
// End to end: the word on screen is replaced, the layout selected, the trigger typed.

struct RouteCase {
    std::string name;
    bool accessibilityRoute;
    Outcome expected;
    std::vector<std::string> typed;
};

class ReplaceWordEndToEnd : public ReplacerFixture,
                            public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ReplaceWordEndToEnd, FieldShowsTheConvertedWordAndLayoutIsSelected) {
    const RouteCase& c = GetParam();
    SimTextField& field = open(kEditor, "ghbdtn");
    setAccessibilityRoute(c.accessibilityRoute);
    auto token = std::make_shared<ReplacementCancellation>(frontPid());

    EXPECT_EQ(replaceGhbdtn(token), c.expected);
    EXPECT_EQ(field.text(), "привет ");
    EXPECT_EQ(desktop.currentLayout(), "ru");
    EXPECT_EQ(typed(), c.typed);
    EXPECT_TRUE(token->mutationStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ReplaceWordEndToEnd,
    ::testing::Values(
        RouteCase{"accessibility", true, {true, true, Path::ax, std::nullopt, false}, {"#49"}},
        RouteCase{"keystrokes",
                  false,
                  kTypedByKeystrokes,
                  {"#51", "#51", "#51", "#51", "#51", "#51", "привет", "#49"}}),
    caseName<RouteCase>);

// ---------------------------------------------------------------------------------------------
// Before the mutation gate a replacement may be abandoned; nothing is posted then.

struct AbandonCase {
    std::string name;
    std::function<void(ReplacementCancellation&)> cancel;
    bool duringSettlePause;  // else before the call
    Outcome expected;
};

class AbandonedBeforeGate : public ReplacerFixture,
                            public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonedBeforeGate, PostsNothingAndSaysWhetherTheTriggerMayFollow) {
    const AbandonCase& c = GetParam();
    SimTextField& field = open(kEditor, "ghbdtn");
    auto token = std::make_shared<ReplacementCancellation>(frontPid());
    SourceToken timer;
    if (c.duringSettlePause) {
        timer =
            desktop.dispatch().globalQueue(QualityOfService::userInitiated).asyncAfter(0.010, [&] {
                c.cancel(*token);
            });
    } else {
        c.cancel(*token);
    }

    EXPECT_EQ(replaceGhbdtn(token), c.expected);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(field.text(), "ghbdtn");
    EXPECT_EQ(desktop.currentLayout(), "us");
    EXPECT_FALSE(token->mutationStarted());
}

const auto cancel = [](ReplacementCancellation& token) { token.cancel(); };
const auto invalidate = [](ReplacementCancellation& token) { token.cancelAndInvalidate(); };

INSTANTIATE_TEST_SUITE_P(
    Cancellation, AbandonedBeforeGate,
    ::testing::Values(
        AbandonCase{"cancelled", cancel, false, {false, false, Path::none, std::nullopt, true}},
        AbandonCase{
            "invalidated", invalidate, false, {false, false, Path::none, std::nullopt, false}},
        AbandonCase{
            "deadlineInSettlePause", cancel, true, {false, false, Path::none, std::nullopt, true}},
        AbandonCase{"clickInSettlePause",
                    invalidate,
                    true,
                    {false, false, Path::none, "context_changed", false}}),
    caseName<AbandonCase>);

// ---------------------------------------------------------------------------------------------
// Focus capture refuses; whether the caller may still deliver the trigger depends on where the
// user is.

struct FocusCase {
    std::string name;
    // Prepares the desktop; may replace the token or the bundle identifier handed in.
    std::function<void(ReplacerFixture&, std::shared_ptr<ReplacementCancellation>&,
                       std::optional<std::string>&)>
        arrange;
    bool triggerPending;
};

class FocusUnavailable : public ReplacerFixture, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusUnavailable, NothingIsDone) {
    const FocusCase& c = GetParam();
    open(kEditor, "ghbdtn");
    auto token = std::make_shared<ReplacementCancellation>(frontPid());
    std::optional<std::string> bundleID = kEditor;
    c.arrange(*this, token, bundleID);

    EXPECT_EQ(replaceGhbdtn(token, bundleID),
              (Outcome{false, false, Path::none, "focus_unavailable", c.triggerPending}));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(desktop.currentLayout(), "us");
}

INSTANTIATE_TEST_SUITE_P(
    Capture, FocusUnavailable,
    ::testing::Values(FocusCase{"thisProgramIsFrontmost",
                                [](ReplacerFixture& f, auto&, auto&) {
                                    f.desktop.workspace().setCurrentProcessID(f.frontPid());
                                },
                                true},
                      FocusCase{"typedInAnotherProcess",
                                [](ReplacerFixture&, auto& token, auto&) {
                                    token = std::make_shared<ReplacementCancellation>(9999);
                                },
                                false},
                      FocusCase{"anotherApplicationInFront",
                                [](ReplacerFixture&, auto&, auto& bundleID) {
                                    bundleID = "org.example.other";
                                },
                                false},
                      FocusCase{"noApplicationInFront",
                                [](ReplacerFixture& f, auto&, auto&) {
                                    f.desktop.workspace().quit(f.frontPid());
                                },
                                false}),
    caseName<FocusCase>);

// ---------------------------------------------------------------------------------------------
// Pacing: every pause of the delay table, read from the virtual timestamps of the posted keys.

struct PacingCase {
    std::string name;
    std::string bundleID;
    double settle, backspace, typing;
    bool desktopKeepsPace = false;  // the backend's ApplicationQuirks::postedInputKeepsPace
};

class Pacing : public ReplacerFixture, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(Pacing, SixCharactersAndOneExtraBackspace) {
    const PacingCase& c = GetParam();
    ApplicationQuirks quirks = SimDesktop::defaultQuirks();
    quirks.postedInputKeepsPace = c.desktopKeepsPace;
    desktop.setQuirks(quirks);
    SimTextField& field = open(c.bundleID, "ghbdtn,");
    setAccessibilityRoute(false);
    double started = 0;
    Outcome outcome = onWorker([&] {
        started = desktop.now();
        return replacer().replaceWord(spaceEndedWord(keysOf("ghbdtn"), "привет", "ghbdtn"), "ru", 1,
                                      {","}, nullptr, c.bundleID);
    });

    EXPECT_EQ(outcome, kTypedByKeystrokes);
    EXPECT_EQ(field.text(), "привет, ");
    EXPECT_EQ(typed(), concat({repeated("#51", 7), {"привет,", "#49"}}));
    // Each Delete is a key-down and a key-up, both without flags, at the same instant.
    std::vector<double> downs;
    for (std::size_t i = 0; i < posted.size(); i += 2) {
        ASSERT_EQ(posted[i].type, EventType::keyDown);
        ASSERT_EQ(posted[i + 1].type, EventType::keyUp);
        EXPECT_EQ(posted[i + 1].keyCode, posted[i].keyCode);
        EXPECT_EQ(posted[i + 1].timestamp, posted[i].timestamp);
        downs.push_back(posted[i].timestamp - started);
    }
    std::vector<double> expected;
    for (int i = 0; i < 7; ++i) expected.push_back(c.settle + i * c.backspace);
    expected.push_back(c.settle + 7 * c.backspace);             // the text
    expected.push_back(c.settle + 7 * c.backspace + c.typing);  // the trigger
    ASSERT_EQ(downs.size(), expected.size());
    for (std::size_t i = 0; i < downs.size(); ++i) {
        EXPECT_NEAR(downs[i], expected[i], 1e-9) << "key-down " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Delays, Pacing,
    ::testing::Values(PacingCase{"ordinaryApp", kEditor, 0.020, 0.005, 0.004},
                      PacingCase{"slowApp", "com.figma.Desktop", 0.050, 0.008, 0.009},
                      PacingCase{"desktopKeepsPace", kEditor, 0, 0, 0, true},
                      PacingCase{"slowAppOnADesktopThatKeepsPace", "com.figma.Desktop", 0.050,
                                 0.008, 0.009, true}),
    caseName<PacingCase>);

TEST_F(TextReplacerTest, SlowApplicationsAreExactlyTheEightKnownOnes) {
    EXPECT_EQ(
        desktop.platform().quirks.slowTyping,
        (std::set<std::string>{"com.tinyspeck.slackmacgap", "com.hnc.Discord", "com.spotify.client",
                               "com.microsoft.teams", "com.microsoft.teams2", "com.figma.Desktop",
                               "notion.id", "com.linear"}));
    // Without a bundle identifier the frontmost application decides.
    open("com.linear", "");
    EXPECT_TRUE(replacer().isSlowApp(std::nullopt));
    EXPECT_FALSE(replacer().isSlowApp(std::string(kEditor)));
}

// ---------------------------------------------------------------------------------------------
// Without a target word the recorded keys are replayed, with their own flags, in the new layout.

TEST_F(TextReplacerTest, WithoutTargetWordTheKeysAreReplayedAfterTheLayoutSwitch) {
    SimTextField& field = open(kEditor, "Ghbdtn,");
    const std::vector<KeyEntry> entries = keysOf("Ghbdtn");
    ASSERT_EQ(entries.front().flags, EventFlags::shift);

    Outcome outcome = onWorker([&] {
        return replacer().replaceWord(spaceEndedWord(entries, std::nullopt, "Ghbdtn"), "ru", 1,
                                      {","}, nullptr, std::string(kEditor));
    });

    EXPECT_EQ(outcome, (Outcome{true, false, Path::keystroke, "no_target_word", false}));
    std::vector<std::string> replayed;
    for (const KeyEntry& entry : entries) {
        replayed.push_back("#" + std::to_string(entry.keyCode) +
                           (entry.flags ? "+" + std::to_string(entry.flags) : ""));
    }
    EXPECT_EQ(typed(), concat({repeated("#51", 7), replayed, {",", "#49"}}));
    EXPECT_EQ(field.text(), "Привет, ");
    EXPECT_EQ(desktop.currentLayout(), "ru");
}

// ---------------------------------------------------------------------------------------------
// Text goes out in presses of at most 20 UTF-16 units, never splitting a character.

TEST(TextReplacerChunks, SplitsOnCharacterBoundaries) {
    const std::string emoji = "\U0001F600";  // two units
    const std::string longCluster = [] {     // one character of 26 units
        std::string text = "e";
        for (int i = 0; i < 25; ++i) text += "\u0301";
        return text;
    }();
    struct Case {
        std::string text;
        std::vector<std::size_t> sizes;
    };
    const std::vector<Case> cases{
        {std::string(45, 'a'), {20, 20, 5}},
        {std::string(20, 'a'), {20}},
        {std::string(19, 'a') + emoji, {19, 2}},
        {[&] {
             std::string text;
             for (int i = 0; i < 11; ++i) text += emoji;
             return text;
         }(),
         {20, 2}},
        {longCluster + "ab", {26, 2}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> chunks = TextReplacer::chunkText(c.text);
        std::vector<std::size_t> sizes;
        std::u16string joined;
        for (const auto& chunk : chunks) {
            sizes.push_back(chunk.size());
            joined += chunk;
        }
        EXPECT_EQ(sizes, c.sizes) << c.text;
        EXPECT_EQ(joined, utf8ToUtf16(c.text)) << c.text;
    }
}

TEST_F(TextReplacerTest, LongWordIsTypedInThreePresses) {
    SimTextField& field = open(kEditor, std::string(45, 'f'));
    setAccessibilityRoute(false);
    std::string target;
    for (int i = 0; i < 45; ++i) target += "а";

    Outcome outcome = onWorker([&] {
        return replacer().replaceWord(
            spaceEndedWord(keysOf(std::string(45, 'f')), target, std::string(45, 'f')), "ru", 0, {},
            nullptr, std::string(kEditor));
    });

    EXPECT_EQ(outcome, kTypedByKeystrokes);
    std::vector<std::size_t> sizes;
    for (const Event& event : posted) {
        if (!event.unicodeText.empty()) sizes.push_back(event.unicodeText.size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5}));
    EXPECT_EQ(field.text(), target + " ");
}

// ---------------------------------------------------------------------------------------------
// After the gate only a lost context stops the replacement, at the very next key.

struct InterruptCase {
    std::string name;
    std::function<void(ReplacerFixture&, ReplacementCancellation&, int otherPid)> interrupt;
    Outcome expected;
    std::string text;
};

class InterruptedAfterThirdBackspace : public ReplacerFixture,
                                       public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedAfterThirdBackspace, NoFurtherKeyIsPosted) {
    const InterruptCase& c = GetParam();
    SimTextField& field = open(kEditor, "ghbdtn");
    setAccessibilityRoute(false);
    const int other = desktop.workspace().launch("org.example.other", "Other");
    auto token = std::make_shared<ReplacementCancellation>(frontPid());
    int backspaces = 0;
    onPosted = [&](const Event& event) {
        if (event.type == EventType::keyUp && event.keyCode == KeyCode::deleteKey &&
            ++backspaces == 3) {
            c.interrupt(*this, *token, other);
        }
    };

    EXPECT_EQ(replaceGhbdtn(token), c.expected);
    EXPECT_EQ(field.text(), c.text);
    if (!c.expected.completed) {
        EXPECT_EQ(typed(), repeated("#51", 3));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Context, InterruptedAfterThirdBackspace,
    ::testing::Values(InterruptCase{"anotherApplicationComesToFront",
                                    [](ReplacerFixture& f, ReplacementCancellation&, int other) {
                                        f.desktop.workspace().activate(other);
                                    },
                                    {false, false, Path::keystroke, "ax_disabled", false},
                                    "ghb"},
                      InterruptCase{"clickInvalidatesTheContext",
                                    [](ReplacerFixture&, ReplacementCancellation& token, int) {
                                        token.cancelAndInvalidate();
                                    },
                                    {false, false, Path::keystroke, "ax_disabled", false},
                                    "ghb"},
                      InterruptCase{"secureInputStarts",
                                    [](ReplacerFixture& f, ReplacementCancellation&, int) {
                                        f.desktop.secureInput().setHeldByOtherClient(true);
                                    },
                                    {false, false, Path::keystroke, "ax_disabled", false},
                                    "ghb"},
                      // A deadline after the gate has no effect: the replacement is transactional.
                      InterruptCase{"deadlinePasses",
                                    [](ReplacerFixture&, ReplacementCancellation& token, int) {
                                        token.cancel();
                                    },
                                    kTypedByKeystrokes, "привет "}),
    caseName<InterruptCase>);

// ---------------------------------------------------------------------------------------------
// Several words: one erase, then each word and its trigger; the last trigger after the
// trailing characters.

class ThreeSegments : public ReplacerFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ThreeSegments, EveryTriggerIsTyped) {
    const RouteCase& c = GetParam();
    SimTextField& field = open(kEditor, "ghbdtn vbh ntcn.");
    setAccessibilityRoute(c.accessibilityRoute);
    using Segment = TextReplacer::WordSegment;
    const std::vector<Segment> segments{
        Segment{keysOf("ghbdtn"), KeyCode::space, 0, " ", "привет", "ghbdtn", " ", ""},
        Segment{keysOf("vbh"), KeyCode::space, 0, " ", "мир", "vbh", " ", ""},
        Segment{keysOf("ntcn"), KeyCode::returnKey, 0, std::nullopt, "тест", "ntcn", std::nullopt,
                ""},
    };

    Outcome outcome = onWorker([&] {
        return replacer().replaceSegments(segments, "ru", 1, {"."}, nullptr, std::string(kEditor));
    });

    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(field.text(), "привет мир тест.\n");
    EXPECT_EQ(desktop.currentLayout(), "ru");
    EXPECT_EQ(typed(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ThreeSegments,
    ::testing::Values(
        RouteCase{"accessibility", true, {true, true, Path::ax, std::nullopt, false}, {"#36"}},
        // 6 + 3 + 4 letters, 2 separators, 1 trailing character.
        RouteCase{"keystrokes", false, kTypedByKeystrokes,
                  concat({repeated("#51", 16), {"привет", " ", "мир", " ", "тест.", "#36"}})}),
    caseName<RouteCase>);

// ---------------------------------------------------------------------------------------------
// A word ended by punctuation and a space: the key types "?" on us and "," on ru, and the space
// after it stays. Both routes write the target layout's comma.

class PunctuationBetweenWords : public ReplacerFixture,
                                public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PunctuationBetweenWords, TheTargetLayoutsPunctuationAndTheSpaceStand) {
    const RouteCase& c = GetParam();
    SimTextField& field = open(kEditor, "ghbdtn? vbh");
    setAccessibilityRoute(c.accessibilityRoute);
    using Segment = TextReplacer::WordSegment;
    const KeyEntry question = keysOf("?").front();
    const std::vector<Segment> segments{
        Segment{keysOf("ghbdtn"), question.keyCode, question.flags, ",", "привет", "ghbdtn", "?",
                " "},
        Segment{keysOf("vbh"), KeyCode::space, 0, std::nullopt, "мир", "vbh", std::nullopt, ""},
    };

    Outcome outcome = onWorker([&] {
        return replacer().replaceSegments(segments, "ru", 0, {}, nullptr, std::string(kEditor));
    });

    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(field.text(), "привет, мир ");
    EXPECT_EQ(typed(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, PunctuationBetweenWords,
    ::testing::Values(
        RouteCase{"accessibility", true, {true, true, Path::ax, std::nullopt, false}, {"#49"}},
        // 6 + 3 letters, the question mark and its space.
        RouteCase{"keystrokes", false, kTypedByKeystrokes,
                  concat({repeated("#51", 11), {"привет", ",", " ", "мир", "#49"}})}),
    caseName<RouteCase>);

// ---------------------------------------------------------------------------------------------
// A busy main thread cannot hold the replacement: after 0.3 s it types on without the switch.

TEST_F(TextReplacerTest, BusyMainThreadIsRecordedAsMainStall) {
    SimTextField& field = open(kEditor, "ghbdtn");
    setAccessibilityRoute(false);
    desktop.dispatch().mainQueue().async([&] { desktop.dispatch().clock().sleepFor(1.0); });

    EXPECT_EQ(replaceGhbdtn(), kTypedByKeystrokes);
    EXPECT_EQ(field.text(), "привет ");

    std::vector<nlohmann::json> lines = incidentLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["kind"], "main_stall");
    EXPECT_EQ(lines[0]["where"], "layout_switch");
    EXPECT_EQ(lines[0]["waited_ms"], 300);
}

// ---------------------------------------------------------------------------------------------
// JetBrains IDEs: the focused element is never read, and the element check always passes.

TEST_F(TextReplacerTest, JetBrainsApplicationsAreCorrectedWithoutReadingTheElement) {
    SimTextField& field = open("com.jetbrains.intellij", "ghbdtn");

    Outcome outcome = replaceGhbdtn(nullptr, std::string("com.jetbrains.intellij"));

    EXPECT_EQ(outcome, (Outcome{true, false, Path::keystroke, "unsupported_cached", false}));
    EXPECT_EQ(field.text(), "привет ");
    EXPECT_EQ(textAccess.faults.focusedElementCalls, 0);
}

// ---------------------------------------------------------------------------------------------
// The pipeline's own deliveries.

TEST_F(TextReplacerTest, PostUnicodeKeyPressTypesTextAndNothingForEmptyUnits) {
    SimTextField& field = open(kEditor, "");
    replacer().postUnicodeKeyPress(u"");
    replacer().postUnicodeKeyPress(u"ж");
    desktop.settle();

    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].keyCode, 0);
    EXPECT_EQ(posted[1].type, EventType::keyUp);
    EXPECT_TRUE(posted[1].unicodeText.empty());
    EXPECT_EQ(field.text(), "ж");
}

}  // namespace
}  // namespace tavix::replacetest
