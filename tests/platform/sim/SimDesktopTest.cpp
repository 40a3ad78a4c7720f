// The desktop around the fields: layout selection and its notices, clicks that move the caret
// or focus another application, secure input from password fields, and the lock screen.
#include <gtest/gtest.h>

#include "tests/platform/sim/SimDesktopFixture.h"

namespace tavix {
namespace {

using DesktopTest = SimDesktopFixture;

// Counts a notice and checks it arrived on the main lane.
struct NoticeCounter {
    explicit NoticeCounter(Dispatch& dispatch) : dispatch(dispatch) {}
    std::function<void()> callback() {
        return [this] {
            EXPECT_TRUE(dispatch.isMainThread());
            ++count;
        };
    }
    Dispatch& dispatch;
    int count = 0;
};

TEST_F(DesktopTest, SelectingALayoutChangesTypingAndPostsANotice) {
    NoticeCounter selected(desktop.dispatch());
    auto subscription = desktop.inputSources().onSelectedSourceChanged(selected.callback());
    auto ru = desktop.inputSources().find("ru");

    EXPECT_TRUE(desktop.inputSources().select(ru));
    EXPECT_EQ(desktop.currentLayout(), "ru");
    EXPECT_EQ(selected.count, 0);  // notices come later, on the main lane
    desktop.settle();
    EXPECT_EQ(selected.count, 1);

    EXPECT_TRUE(desktop.inputSources().select(ru));  // already selected: no notice
    desktop.typeText("ghbdtn ", "us");
    EXPECT_EQ(field->text(), "привет ");
    EXPECT_EQ(selected.count, 1);

    subscription.reset();
    desktop.inputSources().selectByHand("us");
    desktop.settle();
    EXPECT_EQ(selected.count, 1);
}

TEST_F(DesktopTest, IgnoredSelectIsAcceptedButDoesNotLand) {
    NoticeCounter selected(desktop.dispatch());
    auto subscription = desktop.inputSources().onSelectedSourceChanged(selected.callback());
    desktop.inputSources().setIgnoresSelect(true);

    EXPECT_TRUE(desktop.inputSources().select(desktop.inputSources().find("ru")));
    desktop.settle();

    EXPECT_EQ(desktop.currentLayout(), "us");
    EXPECT_EQ(selected.count, 0);
}

TEST_F(DesktopTest, EnabledSourcesKeepTheirIdentityAndListInputMethods) {
    NoticeCounter enabled(desktop.dispatch()), selected(desktop.dispatch());
    auto enabledSub = desktop.inputSources().onEnabledSourcesChanged(enabled.callback());
    auto selectedSub = desktop.inputSources().onSelectedSourceChanged(selected.callback());
    auto before = desktop.inputSources().enabledInputSources();

    auto pinyin = desktop.inputSources().enableOther("org.example.inputmethod.pinyin", "Pinyin",
                                                     InputSourceCategory::inputMode, true);
    auto sources = desktop.inputSources().enabledInputSources();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0], before[0]);
    EXPECT_EQ(sources[1], before[1]);
    EXPECT_EQ(sources[1]->localizedName(), "Russian");
    EXPECT_NE(sources[1]->layoutData(), nullptr);
    EXPECT_EQ(sources[2]->category(), InputSourceCategory::inputMode);
    EXPECT_EQ(sources[2]->layoutData(), nullptr);
    EXPECT_FALSE(desktop.inputSources().select(pinyin));  // the simulation types with layouts

    desktop.inputSources().selectByHand("ru");
    desktop.inputSources().disable("ru");  // the current one: us takes over
    desktop.settle();
    EXPECT_EQ(desktop.currentLayout(), "us");
    EXPECT_EQ(enabled.count, 2);
    EXPECT_EQ(selected.count, 2);
    EXPECT_EQ(desktop.inputSources().enableLayout("no-such-layout"), nullptr);
}

TEST_F(DesktopTest, ClicksMoveTheCaretAndFocusOtherApplications) {
    int notesPid = desktop.workspace().launch("org.example.notes", "Notes");
    SimTextField& notes = desktop.workspace().addTextField(notesPid, {.text = "notes"});
    std::vector<RunningApplication> activated;
    auto subscription = desktop.workspace().onDidActivateApplication(
        [&](const RunningApplication& app) { activated.push_back(app); });
    std::vector<Event> clicks;
    auto observer = addTap(clicks, TapPlacement::tailAppend, TapOptions::listenOnly, kClickMask);

    desktop.clickField(notes, 2);
    desktop.typeText("X", "us");
    EXPECT_EQ(notes.text(), "noXtes");
    EXPECT_EQ(desktop.workspace().frontmostApplication()->bundleID, "org.example.notes");
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0].pid, notesPid);

    field->setText("editor");
    desktop.clickField(*field, 0);
    desktop.typeText("Y", "us");
    EXPECT_EQ(field->text(), "Yeditor");
    EXPECT_EQ(activated.size(), 2u);

    desktop.click({5, 5});  // the empty desktop: nothing changes
    desktop.typeText("Z", "us");
    EXPECT_EQ(field->text(), "YZeditor");
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0].location, SimDesktop::pointInField(notes, 2));
}

TEST_F(DesktopTest, PasswordFieldTurnsSecureInputOn) {
    SimTextField& password =
        desktop.workspace().addTextField(field->pid(), {.text = "", .password = true});
    SecureInputProbe& probe = desktop.secureInput();
    EXPECT_FALSE(probe.isSecureEventInputEnabled());

    desktop.clickField(password);
    EXPECT_TRUE(probe.isSecureEventInputEnabled());
    desktop.typeText("hunter2", "us");
    EXPECT_EQ(password.text(), "hunter2");  // a password field still takes keys

    desktop.clickField(*field);
    EXPECT_FALSE(probe.isSecureEventInputEnabled());
    desktop.secureInput().setHeldByOtherClient(true);
    EXPECT_TRUE(probe.isSecureEventInputEnabled());
}

TEST_F(DesktopTest, LockScreenTakesTheKeysAwayFromTheField) {
    std::vector<bool> notices;
    auto subscription = desktop.screenLock().onScreenLockChanged([&](bool locked) {
        EXPECT_TRUE(desktop.dispatch().isMainThread());
        notices.push_back(locked);
    });
    std::vector<Event> seen;
    auto tap = addTap(seen, TapPlacement::headInsert, TapOptions::defaultTap,
                      eventMaskBit(EventType::keyDown));

    desktop.screenLock().setLocked(true);
    desktop.typeText("secret", "us");
    desktop.screenLock().setLocked(true);  // the system may repeat itself
    desktop.screenLock().setLocked(false);
    desktop.typeText("ok", "us");

    EXPECT_EQ(field->text(), "ok");
    EXPECT_EQ(seen.size(), 8u);  // taps see keys also while the screen is locked
    EXPECT_EQ(notices, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(desktop.screenLock().isLocked());
}

}  // namespace
}  // namespace tavix
