// Accessibility text access on simulated fields: the in-place replacement a supporting
// application allows, and the ways other applications refuse it.
#include <gtest/gtest.h>

#include "tests/platform/sim/SimDesktopFixture.h"

namespace tavix {
namespace {

class TextAccessTest : public SimDesktopFixture {
protected:
    std::shared_ptr<AccessibleElement> focused(AXStatus& status, double timeout = 0.1) {
        return desktop.textAccess().focusedElement(field->pid(), timeout, status);
    }
};

TEST_F(TextAccessTest, SupportingFieldIsEditedInPlace) {
    desktop.typeText("Hi ghbdtn", "us");
    AXStatus status = AXStatus::failure;
    auto element = focused(status);
    ASSERT_EQ(status, AXStatus::success);

    std::string role;
    EXPECT_EQ(element->role(role), AXStatus::success);
    EXPECT_EQ(role, "AXTextField");
    TextRange caret;
    ASSERT_EQ(element->selectedRange(caret), AXStatus::success);
    EXPECT_EQ(caret, (TextRange{9, 0}));
    std::u16string word;
    ASSERT_EQ(element->stringForRange({3, 6}, word), AXStatus::success);
    EXPECT_EQ(word, u"ghbdtn");
    bool settable = false;
    ASSERT_EQ(element->isSettable(AXAttribute::selectedText, settable), AXStatus::success);
    EXPECT_TRUE(settable);

    ASSERT_EQ(element->setSelectedRange({3, 6}), AXStatus::success);
    std::u16string selected;
    ASSERT_EQ(element->selectedText(selected), AXStatus::success);
    EXPECT_EQ(selected, u"ghbdtn");
    ASSERT_EQ(element->setSelectedText(u"привет"), AXStatus::success);

    EXPECT_EQ(field->text(), "Hi привет");
    ASSERT_EQ(element->selectedRange(caret), AXStatus::success);
    EXPECT_EQ(caret, (TextRange{9, 0}));
    desktop.pressKey(KeyCode::z, EventFlags::command);  // the write is one undo step
    EXPECT_EQ(field->text(), "Hi ghbdtn");
}

TEST_F(TextAccessTest, RangesCountUtf16UnitsAndMustFitTheText) {
    field->setText("\U0001F600ab");  // one emoji: two UTF-16 units
    AXStatus status = AXStatus::failure;
    auto element = focused(status);
    ASSERT_EQ(status, AXStatus::success);
    int64_t count = 0;
    ASSERT_EQ(element->numberOfCharacters(count), AXStatus::success);
    EXPECT_EQ(count, 4);

    struct Case {
        TextRange range;
        AXStatus expected;
    };
    const Case cases[] = {
        {{2, 2}, AXStatus::success},
        {{0, 5}, AXStatus::illegalArgument},
        {{-1, 1}, AXStatus::illegalArgument},
        {{1, 0}, AXStatus::illegalArgument},  // in the pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.location) + "+" + std::to_string(c.range.length));
        EXPECT_EQ(element->setSelectedRange(c.range), c.expected);
    }
    std::u16string out;
    EXPECT_EQ(element->stringForRange({3, 2}, out), AXStatus::illegalArgument);
    EXPECT_EQ(field->selection(), (TextRange{2, 2}));
}

TEST_F(TextAccessTest, ApplicationsWithoutSupportFailTheirCalls) {
    struct Case {
        SimAxSupport support;
        AXStatus focus;
        AXStatus read;
        AXStatus write;
        const char* textAfter;
    };
    const Case cases[] = {
        {SimAxSupport::supported, AXStatus::success, AXStatus::success, AXStatus::success, "new"},
        {SimAxSupport::unsupported, AXStatus::success, AXStatus::attributeUnsupported,
         AXStatus::attributeUnsupported, "old"},
        {SimAxSupport::ignoresWrites, AXStatus::success, AXStatus::success, AXStatus::success,
         "old"},
        {SimAxSupport::unresponsive, AXStatus::cannotComplete, {}, {}, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.support));
        field->setText("old");
        field->setAccessibility(c.support);
        const double start = desktop.now();
        AXStatus status = AXStatus::failure;
        auto element = focused(status, 0.25);
        EXPECT_EQ(status, c.focus);
        if (c.focus != AXStatus::success) {
            EXPECT_EQ(element, nullptr);
            EXPECT_DOUBLE_EQ(desktop.now() - start, 0.25);  // it waited out the messaging time-out
            continue;
        }
        std::u16string text;
        EXPECT_EQ(element->stringForRange({0, 3}, text), c.read);
        EXPECT_EQ(element->setSelectedRange({0, 3}), c.write);
        EXPECT_EQ(element->setSelectedText(u"new"), c.write);
        EXPECT_EQ(field->text(), c.textAfter);
    }
}

TEST_F(TextAccessTest, ElementThatStopsAnsweringWaitsOutItsTimeout) {
    AXStatus status = AXStatus::failure;
    auto element = focused(status);
    ASSERT_EQ(status, AXStatus::success);
    field->setAccessibility(SimAxSupport::unresponsive);
    element->setMessagingTimeout(0.5);
    const double start = desktop.now();
    TextRange range;
    EXPECT_EQ(element->selectedRange(range), AXStatus::cannotComplete);
    EXPECT_DOUBLE_EQ(desktop.now() - start, 0.5);
}

TEST_F(TextAccessTest, PasswordFieldShowsItsRoleButNoText) {
    SimTextField& password =
        desktop.workspace().addTextField(field->pid(), {.text = "secret", .password = true});
    desktop.workspace().focus(password);
    AXStatus status = AXStatus::failure;
    auto element = focused(status);
    ASSERT_EQ(status, AXStatus::success);

    std::string subrole;
    EXPECT_EQ(element->subrole(subrole), AXStatus::success);
    EXPECT_EQ(subrole, "AXSecureTextField");
    std::u16string text;
    EXPECT_EQ(element->selectedText(text), AXStatus::attributeUnsupported);
    EXPECT_EQ(element->stringForRange({0, 6}, text), AXStatus::attributeUnsupported);
    EXPECT_EQ(element->setSelectedText(u"x"), AXStatus::attributeUnsupported);
    bool settable = true;
    EXPECT_EQ(element->isSettable(AXAttribute::selectedText, settable), AXStatus::success);
    EXPECT_FALSE(settable);
    EXPECT_EQ(password.text(), "secret");
}

TEST_F(TextAccessTest, FocusedElementIdentityAndAbsence) {
    AXStatus status = AXStatus::failure;
    auto first = focused(status);
    auto again = focused(status);
    ASSERT_TRUE(first && again);
    EXPECT_TRUE(first->isSameElement(*again));

    SimTextField& other = desktop.workspace().addTextField(field->pid());
    desktop.workspace().focus(other);
    auto otherElement = focused(status);
    ASSERT_TRUE(otherElement);
    EXPECT_FALSE(first->isSameElement(*otherElement));

    int emptyPid = desktop.workspace().launch("org.example.empty", "Empty");
    EXPECT_EQ(desktop.textAccess().focusedElement(emptyPid, 0.1, status), nullptr);
    EXPECT_EQ(status, AXStatus::noValue);
    EXPECT_EQ(desktop.textAccess().focusedElement(99999, 0.1, status), nullptr);
    EXPECT_EQ(status, AXStatus::invalidElement);

    desktop.workspace().quit(field->pid());
    std::string role;
    EXPECT_EQ(first->role(role), AXStatus::invalidElement);
}

TEST_F(TextAccessTest, UntrustedProcessIsRefused) {
    desktop.textAccess().setTrusted(false);
    EXPECT_FALSE(desktop.textAccess().isProcessTrusted(false));
    EXPECT_FALSE(desktop.textAccess().isProcessTrusted(true));
    EXPECT_EQ(desktop.textAccess().promptCount(), 1);
    AXStatus status = AXStatus::success;
    EXPECT_EQ(focused(status), nullptr);
    EXPECT_EQ(status, AXStatus::apiDisabled);
}

}  // namespace
}  // namespace tavix
