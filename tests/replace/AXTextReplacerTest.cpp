// The accessibility route: the in-place routine, every fallback reason reached by the situation
// that causes it, and the per-application memo.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "replace/AXSupportMemo.h"
#include "replace/AXTextReplacer.h"
#include "replace/ReplacementFocus.h"
#include "tests/replace/ReplacerFixture.h"
#include "tests/support/CaseNames.h"

namespace tavix::replacetest {
namespace {

using test::caseName;
using test::PrintTo;

using AccessibilityRoute = ReplacerFixture;

using Result = AXTextReplacer::Result;

// ---------------------------------------------------------------------------------------------
// The routine on a real (simulated) element.

struct RoutineCase {
    std::string name;
    std::string fieldText;
    std::function<void(ReplacerFixture&, SimTextField&)> arrange;
    std::string oldText;
    bool focusValid;
    bool gateOpen;
    Result expected;
    std::string textAfter;
    bool gatePassed;
};

class Routine : public ReplacerFixture, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(Routine, Result) {
    const RoutineCase& c = GetParam();
    SimTextField& field = open(kEditor, c.fieldText);
    if (c.arrange) c.arrange(*this, field);
    const TextRange selectionBefore = field.selection();
    AXStatus status = AXStatus::failure;
    auto element = textAccess.focusedElement(frontPid(), 0.1, status);
    ASSERT_TRUE(element);
    AXTextReplacer::ElementAccess access(element);
    bool gatePassed = false;

    Result result = AXTextReplacer::replace(
        c.oldText, "привет", access, desktop.dispatch().clock(), [&] { return c.focusValid; },
        [&] { return gatePassed = c.gateOpen; });

    EXPECT_EQ(AXTextReplacer::label(result), AXTextReplacer::label(c.expected));
    EXPECT_EQ(field.text(), c.textAfter);
    EXPECT_EQ(gatePassed, c.gatePassed);
    // Before the gate nothing, the selection included, is touched.
    if (!c.gatePassed) {
        EXPECT_EQ(field.selection(), selectionBefore);
    }
}

void caretAt(SimTextField& field, int64_t location) {
    field.setSelection({location, 0});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routine,
    ::testing::Values(
        RoutineCase{"replaced", "ghbdtn", nullptr, "ghbdtn", true, true, Result::replaced, "привет",
                    true},
        RoutineCase{"caretBeforeTheOldTextCouldStart", "ghbdtn",
                    [](ReplacerFixture&, SimTextField& field) { caretAt(field, 3); }, "ghbdt", true,
                    true, Result::staleContext, "ghbdtn", false},
        RoutineCase{"userSelection", "ghbdtn",
                    [](ReplacerFixture&, SimTextField& field) {
                        field.setSelection({0, 6});
                    },
                    "ghbdtn", true, true, Result::staleContext, "ghbdtn", false},
        RoutineCase{"otherTextBeforeCaret", "ghbdtm", nullptr, "ghbdtn", true, true,
                    Result::staleContext, "ghbdtm", false},
        RoutineCase{"emptyOldText", "ghbdtn", nullptr, "", true, true, Result::unsupported,
                    "ghbdtn", false},
        RoutineCase{"textAttributesUnsupported", "ghbdtn",
                    [](ReplacerFixture&, SimTextField& field) {
                        field.setAccessibility(SimAxSupport::unsupported);
                    },
                    "ghbdtn", true, true, Result::unsupported, "ghbdtn", false},
        // Six calls of 0.1 s each exceed the 0.25 s budget before anything is written.
        RoutineCase{
            "applicationTooSlow", "ghbdtn",
            [](ReplacerFixture& f, SimTextField&) { f.textAccess.faults.answerDelay = 0.1; },
            "ghbdtn", true, true, Result::unsupported, "ghbdtn", false},
        RoutineCase{"focusLost", "ghbdtn", nullptr, "ghbdtn", false, true, Result::contextChanged,
                    "ghbdtn", false},
        RoutineCase{"gateClosed", "ghbdtn", nullptr, "ghbdtn", true, false, Result::cancelled,
                    "ghbdtn", false},
        RoutineCase{"writesIgnored", "ghbdtn",
                    [](ReplacerFixture&, SimTextField& field) {
                        field.setAccessibility(SimAxSupport::ignoresWrites);
                    },
                    "ghbdtn", true, true, Result::failed, "ghbdtn", true}),
    caseName<RoutineCase>);

TEST_F(AccessibilityRoute, PasswordElementCountsAsContextChange) {
    open(kEditor, "secret", SimAxSupport::supported, true);
    AXStatus status = AXStatus::failure;
    auto element = textAccess.focusedElement(frontPid(), 0.1, status);
    ASSERT_TRUE(element);
    AXTextReplacer::ElementAccess access(element);
    EXPECT_EQ(AXTextReplacer::replace(
                  "secret", "ы", access, desktop.dispatch().clock(), [] { return true; },
                  [] { return true; }),
              Result::contextChanged);
}

// Whether the role or the subrole says so, a password field is never a replacement's target.
TEST_F(AccessibilityRoute, SecureFieldsAreNeverCaptured) {
    struct Case {
        std::string bundleID;
        std::string role;
        bool password;
        bool captured;
    };
    const std::vector<Case> cases{
        {"org.example.plain", "AXTextField", false, true},
        {"org.example.secureRole", "AXSecureTextField", false, false},
        {"org.example.secureSubrole", "AXTextField", true, false},
    };
    for (const Case& c : cases) {
        SimFieldOptions options;
        options.role = c.role;
        options.password = c.password;
        desktop.launchWithField(c.bundleID, c.bundleID, options);
        desktop.settle();
        std::optional<ReplacementFocus> focus = ReplacementFocus::capture(
            desktop.workspace(), &textAccess, c.bundleID, std::nullopt, true);
        EXPECT_EQ(focus.has_value(), c.captured) << c.bundleID;
        if (focus) {
            EXPECT_EQ(focus->pid, frontPid());
            EXPECT_TRUE(focus->element);
        }
    }
}

TEST(AXTextReplacerTexts, CompareCanonically) {
    struct Case {
        std::u16string a, b;
        bool equal;
    };
    const std::vector<Case> cases{
        {u"caf\u00E9", u"cafe\u0301", true},  // precomposed and decomposed
        {u"\u212B", u"\u00C5", true},         // angstrom sign and A with ring
        {u"\u0435", u"e", false},             // Cyrillic and Latin e look alike only
        {u"\u00E9", u"e", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AXTextReplacer::textsEqual(c.a, c.b), c.equal)
            << utf16ToUtf8(c.a) << " / " << utf16ToUtf8(c.b);
    }
}

// ---------------------------------------------------------------------------------------------
// Every fallback reason, reached by what causes it, through the replacer.

struct FallbackCase {
    std::string name;
    std::string fieldText;
    SimAxSupport support;
    std::function<void(ReplacerFixture&)> arrange;
    Outcome expected;
    std::string textAfter;
    std::vector<std::string> typed;
    std::optional<std::string> targetWord = "привет";
    bool password = false;
    // The old word is left selected; otherwise the caret stands at the end of the text.
    bool selectionLingers = false;
};

class Fallback : public ReplacerFixture, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(Fallback, Outcome) {
    const FallbackCase& c = GetParam();
    SimTextField& field = open(kEditor, c.fieldText, c.support, c.password);
    token = std::make_shared<ReplacementCancellation>(frontPid());
    if (c.arrange) c.arrange(*this);

    Outcome outcome = onWorker([&] {
        return replacer().replaceWord(spaceEndedWord(keysOf("ghbdtn"), c.targetWord, "ghbdtn"),
                                      "ru", 0, {}, token, std::string(kEditor));
    });

    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(field.text(), c.textAfter);
    EXPECT_EQ(typed(), c.typed);
    const auto end = static_cast<int64_t>(field.utf16().size());
    EXPECT_EQ(field.selection(), (c.selectionLingers ? TextRange{0, end} : TextRange{end, 0}));
}

const std::vector<std::string> kRetyped{"#51", "#51", "#51", "#51", "#51", "#51", "привет", "#49"};

std::vector<std::string> replayedGhbdtn() {
    // g h b d t n, replayed by key code.
    return {"#51", "#51", "#51", "#51", "#51", "#51", "#5", "#4", "#11", "#2", "#17", "#45", "#49"};
}

Outcome byKeystrokes(const char* reason) {
    return Outcome{true, false, Path::keystroke, reason, false};
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, Fallback,
    ::testing::Values(
        FallbackCase{"passwordField_focusUnavailable",
                     "secret",
                     SimAxSupport::supported,
                     nullptr,
                     {false, false, Path::none, "focus_unavailable", true},
                     "secret",
                     {},
                     "привет",
                     true},
        FallbackCase{"focusMovesInSettlePause_contextChanged",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) {
                         SimTextField& other = f.desktop.workspace().addTextField(f.frontPid());
                         f.timer = f.desktop.dispatch()
                                       .globalQueue(QualityOfService::userInitiated)
                                       .asyncAfter(0.01, [&f, &other] {
                                           f.desktop.workspace().focus(other);
                                       });
                     },
                     {false, false, Path::none, "context_changed", false},
                     "ghbdtn",
                     {}},
        // The user clicks into another field of the application while the old word is being
        // selected: the selection is put back and nothing is typed.
        FallbackCase{"focusMovesWhileSelecting_contextChanged",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) {
                         SimTextField& other = f.desktop.workspace().addTextField(f.frontPid());
                         f.textAccess.faults.beforeCall = [&f, &other](std::string_view call) {
                             if (call == "setSelectedRange") f.desktop.workspace().focus(other);
                         };
                     },
                     {false, false, Path::none, "context_changed", false},
                     "ghbdtn",
                     {}},
        // The deadline passes while the route is still checking the element: the gate closes
        // before anything is written, and the caller may still deliver the trigger.
        FallbackCase{"cancelledBeforeTheWrite_noReason",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) {
                         f.textAccess.faults.beforeCall = [&f](std::string_view call) {
                             if (call == "isSettable") f.token->cancel();
                         };
                     },
                     {false, false, Path::none, std::nullopt, true},
                     "ghbdtn",
                     {}},
        FallbackCase{"settingOff_axDisabled", "ghbdtn", SimAxSupport::supported,
                     [](ReplacerFixture& f) { f.setAccessibilityRoute(false); },
                     byKeystrokes("ax_disabled"), "привет ", kRetyped},
        FallbackCase{"noRendering_noTargetWord", "ghbdtn", SimAxSupport::supported, nullptr,
                     byKeystrokes("no_target_word"), "привет ", replayedGhbdtn(), std::nullopt},
        FallbackCase{
            "threeEarlierFailures_unsupportedCached", "ghbdtn", SimAxSupport::supported,
            [](ReplacerFixture& f) {
                const double now = f.desktop.now();
                for (Result r : {Result::unsupported, Result::staleContext, Result::failed})
                    f.memo->record(r, std::string(kEditor), now);
            },
            byKeystrokes("unsupported_cached"), "привет ", kRetyped},
        FallbackCase{"textAttributesUnsupported_unsupported", "ghbdtn", SimAxSupport::unsupported,
                     nullptr, byKeystrokes("unsupported"), "привет ", kRetyped},
        FallbackCase{"applicationDoesNotAnswer_unsupported", "ghbdtn", SimAxSupport::unresponsive,
                     nullptr, byKeystrokes("unsupported"), "привет ", kRetyped},
        // The application capitalised the word as it was typed.
        FallbackCase{"otherTextBeforeCaret_staleContext", "Ghbdtn", SimAxSupport::supported,
                     nullptr, byKeystrokes("stale_context"), "привет ", kRetyped},
        FallbackCase{"writesIgnored_failedUnapplied", "ghbdtn", SimAxSupport::ignoresWrites,
                     nullptr, byKeystrokes("failed_unapplied"), "привет ", kRetyped},
        // The old word stays selected and cannot be deselected: typing would destroy it.
        FallbackCase{"writeFailsSelectionStuck_failedSelectionLingering",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) {
                         f.textAccess.faults.writeFails = true;
                         f.textAccess.faults.selectionSetsAllowed = 1;
                     },
                     {false, false, Path::ax, "failed_selection_lingering", false},
                     "ghbdtn",
                     {},
                     "привет",
                     false,
                     true},
        // The application autocorrected what it was given: neither text is found.
        FallbackCase{"writeAltered_failedUnknown",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) {
                         f.textAccess.faults.rewrite = [](const std::u16string& text) {
                             return u"П" + text.substr(1);
                         };
                     },
                     {false, false, Path::ax, "failed_unknown", false},
                     "Привет ",
                     {"#49"}},
        FallbackCase{"writeReportsErrorButLands_verified",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) { f.textAccess.faults.writeReportsFailure = true; },
                     {true, true, Path::ax, std::nullopt, false},
                     "привет ",
                     {"#49"}},
        FallbackCase{"readBackImpossible_unverified",
                     "ghbdtn",
                     SimAxSupport::supported,
                     [](ReplacerFixture& f) { f.textAccess.faults.readBackFails = true; },
                     {true, false, Path::ax, std::nullopt, false},
                     "привет ",
                     {"#49"}}),
    caseName<FallbackCase>);

// Without the word as shown, the route could only overwrite the trailing characters and leave
// the mistyped word in front of the new one.
TEST_F(AccessibilityRoute, EmptySourceWordIsErasedByKeyCount) {
    SimTextField& field = open(kEditor, "ghbdtn,");

    Outcome outcome = onWorker([&] {
        return replacer().replaceWord(spaceEndedWord(keysOf("ghbdtn"), "привет", ""), "ru", 1,
                                      {","}, nullptr, std::string(kEditor));
    });

    EXPECT_EQ(outcome, (Outcome{true, false, Path::keystroke, "no_target_word", false}));
    EXPECT_EQ(field.text(), "привет, ");
}

TEST_F(AccessibilityRoute, SupportingFieldIsReplacedInPlaceAndTheSuccessIsReported) {
    struct Reporter : Telemetry::Reporter {
        bool isStarted() const override { return true; }
        void addBreadcrumb(const Telemetry::Breadcrumb& b) override {
            messages.push_back(b.message);
        }
        void capture(const Telemetry::Report&) override {}
        std::vector<std::string> messages;
    };
    auto reporter = std::make_shared<Reporter>();
    telemetry->setReporter(reporter);
    SimTextField& field = open(kEditor, "Hello ghbdtn");
    memo->record(Result::failed, std::string(kEditor), desktop.now());

    EXPECT_EQ(replaceGhbdtn(), (Outcome{true, true, Path::ax, std::nullopt, false}));
    EXPECT_EQ(field.text(), "Hello привет ");
    EXPECT_EQ(field.selection(), (TextRange{13, 0}));
    EXPECT_EQ(desktop.currentLayout(), "ru");
    EXPECT_EQ(reporter->messages, (std::vector<std::string>{"ax.replaced"}));
    EXPECT_EQ(memo->consecutiveUnsupported(kEditor), 0);
}

// The replacer keeps the memo: three failures in a row put the application on the skip list,
// and after half an hour one attempt is made again.
TEST_F(AccessibilityRoute, ApplicationWhereTheRouteKeepsFailingIsSkippedForHalfAnHour) {
    SimTextField& field = open(kEditor, "", SimAxSupport::unsupported);
    std::vector<std::optional<std::string>> reasons;
    auto replaceOnce = [&] {
        field.setText("ghbdtn");
        Outcome outcome = replaceGhbdtn();
        EXPECT_EQ(field.text(), "привет ");
        reasons.push_back(outcome.axFallback);
    };

    for (int i = 0; i < 4; ++i) replaceOnce();
    desktop.wait(AXSupportMemo::retryAfter);
    replaceOnce();
    replaceOnce();

    EXPECT_EQ(reasons, (std::vector<std::optional<std::string>>{
                           "unsupported", "unsupported", "unsupported", "unsupported_cached",
                           "unsupported", "unsupported_cached"}));
}

// ---------------------------------------------------------------------------------------------
// The memo.

TEST(AXSupportMemo, SkipsAfterThreeFailuresAndRetriesOnceAfterThePause) {
    AXSupportMemo memo;
    const std::string app = "org.example.app";
    for (Result r : {Result::unsupported, Result::staleContext, Result::failed}) {
        EXPECT_FALSE(memo.shouldSkip(app, 100));
        memo.record(r, app, 100);
    }
    EXPECT_TRUE(memo.shouldSkip(app, 100));
    EXPECT_TRUE(memo.shouldSkip(app, 1899.9));
    EXPECT_FALSE(memo.shouldSkip(app, 1900));  // one attempt after the pause
    EXPECT_EQ(memo.consecutiveUnsupported(app), 2);
    memo.record(Result::unsupported, app, 1900);
    EXPECT_TRUE(memo.shouldSkip(app, 1901));
    EXPECT_FALSE(memo.shouldSkip("org.example.other", 1901));
}

TEST(AXSupportMemo, WhatEachResultDoesToACount) {
    struct Case {
        Result result;
        int count;
        bool skipping;
    };
    const std::vector<Case> cases{
        {Result::unsupported, 3, true}, {Result::staleContext, 3, true},
        {Result::failed, 3, true},      {Result::replaced, 0, false},
        {Result::unverified, 0, false}, {Result::contextChanged, 2, false},
        {Result::cancelled, 2, false},
    };
    for (const Case& c : cases) {
        AXSupportMemo memo;
        const std::string app = "org.example.app";
        memo.record(Result::failed, app, 0);
        memo.record(Result::failed, app, 0);
        memo.record(c.result, app, 0);
        EXPECT_EQ(memo.consecutiveUnsupported(app), c.count) << AXTextReplacer::label(c.result);
        EXPECT_EQ(memo.shouldSkip(app, 1), c.skipping) << AXTextReplacer::label(c.result);
    }
}

TEST(AXSupportMemo, SuccessLiftsASkip) {
    AXSupportMemo memo;
    for (int i = 0; i < 3; ++i) memo.record(Result::failed, std::string("org.example.app"), 0);
    memo.record(Result::unverified, std::string("org.example.app"), 0);
    EXPECT_FALSE(memo.shouldSkip(std::string("org.example.app"), 1));
    EXPECT_EQ(memo.skipUntil("org.example.app"), std::nullopt);
}

TEST(AXSupportMemo, JetBrainsAlwaysSkipsAndNoIdentifierNever) {
    AXSupportMemo memo(SimDesktop::defaultQuirks());
    EXPECT_TRUE(memo.shouldSkip(std::string("com.jetbrains.pycharm"), 0));
    for (int i = 0; i < 3; ++i) memo.record(Result::failed, std::nullopt, 0);
    EXPECT_FALSE(memo.shouldSkip(std::nullopt, 0));
}

}  // namespace
}  // namespace tavix::replacetest
