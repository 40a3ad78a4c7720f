// Text fields of real toolkits over AT-SPI: a Qt QLineEdit and a GTK 3 entry on Xvfb, reached
// through the accessibility bus of the test's own session bus. First the text access service
// alone, then the tavix program correcting in place and keeping out of password fields.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/x11/AtspiTextAccess.h"
#include "replace/AXTextReplacer.h"
#include "support/Unicode.h"
#include "support/dispatch/Dispatch.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/TavixUnderTest.h"
#include "tests/x11/X11Harness.h"

namespace tavix::test {
namespace {

using Clock = std::chrono::steady_clock;

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

enum class Toolkit { qt, gtk };

void PrintTo(Toolkit toolkit, std::ostream* out) {
    *out << (toolkit == Toolkit::qt ? "Qt" : "Gtk");
}

std::string caseName(const ::testing::TestParamInfo<Toolkit>& info) {
    return ::testing::PrintToString(info.param);
}

XServer::Client startClient(XServer& server, Toolkit toolkit, const std::string& text = {},
                            bool password = false) {
    ToolkitClientOptions options;
    options.text = text;
    options.password = password;
    return toolkit == Toolkit::qt ? server.startQtClient(options) : server.startGtkClient(options);
}

class AtspiTextAccessTest : public ::testing::TestWithParam<Toolkit> {
protected:
    void SetUp() override {
        std::string why;
        server_ = XServer::start(why);
        if (!server_) GTEST_SKIP() << why;
        // Opened before the clients start: it turns accessibility on, which Qt asks at its start.
        std::string error;
        access_ = AtspiTextAccess::open(error);
        if (!access_ && !std::filesystem::exists("/usr/libexec/at-spi-bus-launcher")) {
            GTEST_SKIP() << "the accessibility bus is not installed (at-spi2-core): " << error;
        }
        ASSERT_TRUE(access_) << error;
    }
    void TearDown() override { access_.reset(); }

    // The client's focused field, once the client has joined the accessibility bus.
    std::shared_ptr<AccessibleElement> focusedField(const XServer::Client& client) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        AXStatus status = AXStatus::failure;
        while (Clock::now() < deadline) {
            std::shared_ptr<AccessibleElement> element =
                access_->focusedElement(client.pid, 0.5, status);
            std::string role;
            if (element && element->role(role) == AXStatus::success && role == "AXTextField") {
                return element;
            }
            pause(0.1);
        }
        ADD_FAILURE() << "no focused text field over AT-SPI, status " << static_cast<int>(status);
        return nullptr;
    }

    bool waitForPassword(int pid, bool expected, double seconds = 5) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            if (access_->isPasswordFieldFocused(pid) == expected) return true;
            pause(0.05);
        }
        return false;
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<AtspiTextAccess> access_;
};

// Characters of one, two and four bytes and of two UTF-16 units stand before the word: the
// toolkit's offsets and lengths (characters, UTF-16 units, bytes) must all come out right.
TEST_P(AtspiTextAccessTest, AWordIsReplacedInPlaceAfterCharactersOfEveryWidth) {
    XServer::Client client = startClient(*server_, GetParam(), "Ёж 🙂 ghbdtn конец");
    std::shared_ptr<AccessibleElement> field = focusedField(client);
    ASSERT_TRUE(field);

    int64_t length = 0;
    ASSERT_EQ(field->numberOfCharacters(length), AXStatus::success);
    EXPECT_EQ(length, 18) << "UTF-16 units";
    std::u16string head;
    ASSERT_EQ(field->stringForRange({0, 6}, head), AXStatus::success);
    EXPECT_EQ(utf16ToUtf8(head), "Ёж 🙂 ");
    TextRange caret;
    ASSERT_EQ(field->selectedRange(caret), AXStatus::success);
    EXPECT_EQ(caret, (TextRange{18, 0})) << "the caret at the end";

    // The caret right after the word, as after typing it.
    ASSERT_EQ(field->setSelectedRange({12, 0}), AXStatus::success);
    ASSERT_TRUE(server_->waitForTextAndCaret(client, "Ёж 🙂 ghbdtn конец", 11, 5))
        << server_->caret(client).value_or(-1);

    auto dispatch = makeRealDispatch();
    AXTextReplacer::ElementAccess access{field};
    const AXTextReplacer::Result result = AXTextReplacer::replace(
        "ghbdtn", "привет", access, dispatch->clock(), [] { return true; }, [] { return true; });
    EXPECT_EQ(result, AXTextReplacer::Result::replaced) << AXTextReplacer::label(result);
    EXPECT_TRUE(server_->waitForTextAndCaret(client, "Ёж 🙂 привет конец", 11, 5))
        << server_->text(client) << " caret " << server_->caret(client).value_or(-1);
    ASSERT_EQ(field->selectedRange(caret), AXStatus::success);
    EXPECT_EQ(caret, (TextRange{12, 0}));
}

// A selection set through the service is the field's selection, read back the same; a range
// ending inside the emoji is refused rather than rounded.
TEST_P(AtspiTextAccessTest, SelectionsAreSetAndReadInUtf16Units) {
    XServer::Client client = startClient(*server_, GetParam(), "a🙂bc");
    std::shared_ptr<AccessibleElement> field = focusedField(client);
    ASSERT_TRUE(field);
    ASSERT_EQ(field->setSelectedRange({1, 3}), AXStatus::success);
    TextRange range;
    ASSERT_EQ(field->selectedRange(range), AXStatus::success);
    EXPECT_EQ(range, (TextRange{1, 3}));
    std::u16string selected;
    ASSERT_EQ(field->selectedText(selected), AXStatus::success);
    EXPECT_EQ(utf16ToUtf8(selected), "🙂b");
    bool settable = false;
    ASSERT_EQ(field->isSettable(AXAttribute::selectedText, settable), AXStatus::success);
    EXPECT_TRUE(settable);
    if (GetParam() == Toolkit::gtk) {
        // GTK counts characters: half an emoji has no offset there.
        std::u16string text;
        EXPECT_EQ(field->stringForRange({0, 2}, text), AXStatus::illegalArgument);
    }
}

// Password fields are told by their role, from the focus events and, for a field focused before
// anyone listened, by looking; the handler hears of it.
TEST_P(AtspiTextAccessTest, APasswordFieldIsKnownWhileItHasTheFocus) {
    std::atomic<int> changes{0};
    access_->setPasswordFocusHandler([&] { ++changes; });
    XServer::Client password = startClient(*server_, GetParam(), {}, true);
    ASSERT_TRUE(waitForPassword(password.pid, true)) << "the password field in front";
    AXStatus status = AXStatus::failure;
    std::shared_ptr<AccessibleElement> field = access_->focusedElement(password.pid, 0.5, status);
    ASSERT_TRUE(field);
    EXPECT_TRUE(AXTextReplacer::isSecureTextField(*field));
    EXPECT_GE(changes.load(), 1);

    // Qt says nothing when its window loses the focus, so only the application in front counts.
    XServer::Client plain = startClient(*server_, GetParam());
    ASSERT_TRUE(focusedField(plain));
    EXPECT_FALSE(access_->isPasswordFieldFocused(plain.pid));
    server_->focus(password);
    EXPECT_TRUE(waitForPassword(password.pid, true)) << "focused again";
}

INSTANTIATE_TEST_SUITE_P(Toolkits, AtspiTextAccessTest,
                         ::testing::Values(Toolkit::qt, Toolkit::gtk), caseName);

// The tavix program on real toolkits: corrections in place, and nothing heard in a password
// field.
class X11TextFields : public ::testing::TestWithParam<Toolkit> {
protected:
    void SetUp() override {
        std::string why;
        server_ = XServer::start(why);
        if (!server_) GTEST_SKIP() << why;
        std::filesystem::create_directories(home_ / "config/tavix");
        writeFile(home_ / "config/tavix/settings.json",
                  R"({"autoSwitchEnabled": true, "statisticsEnabled": true})");
    }

    // Everything tavix wrote into its state directory (records, statistics).
    std::string records() const {
        std::string all;
        if (!std::filesystem::exists(home_ / "state")) return all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_ / "state")) {
            if (entry.is_regular_file()) all += readFile(entry.path().string());
        }
        return all;
    }

    // Whether Tavix has said `text` within `seconds`.
    bool waitForOutput(const std::string& text, double seconds) const {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (server_->output(tavix_).find(text) == std::string::npos) {
            if (Clock::now() >= deadline) return false;
            pause(0.05);
        }
        return true;
    }

    std::unique_ptr<XServer> server_;
    TempDir home_;
    pid_t tavix_ = 0;
};

TEST_P(X11TextFields, AWrongLayoutWordIsCorrectedInPlace) {
    // Tavix first: it turns accessibility on, which a Qt application asks at its start.
    tavix_ = startTavix(*server_, home_);
    ASSERT_NE(tavix_, 0);
    XServer::Client client = startClient(*server_, GetParam(), "Ёж 🙂 ");
    // Without a window manager Tavix learns of the new window in front by looking every 0.2 s.
    waitForOutput("Application in front: tavixtest", 5);
    pause(0.5);  // the client joins the accessibility bus
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForTextAndCaret(client, "Ёж 🙂 привет ", 12, 5))
        << server_->text(client) << " caret " << server_->caret(client).value_or(-1) << "\n"
        << server_->output(tavix_);
    EXPECT_EQ(server_->currentGroup(), 1);
    // Written in place, not retyped — unless the field had not yet taken in the last keys when
    // it was read, or (GTK) answered the accessibility bus late or left a write undone: on a
    // loaded machine timing decides those, and retyping is then the right thing (the write
    // itself is tested on its own above).
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (records().find(R"("path":)") == std::string::npos && Clock::now() < deadline) {
        pause(0.1);
    }
    const std::string written = records();
    const bool late =
        written.find(R"("axFallback":"stale_context")") != std::string::npos ||
        (GetParam() == Toolkit::gtk && written.find(R"("path":"keystroke")") != std::string::npos);
    EXPECT_TRUE(written.find(R"("path":"ax")") != std::string::npos || late) << written;
}

INSTANTIATE_TEST_SUITE_P(Toolkits, X11TextFields, ::testing::Values(Toolkit::qt, Toolkit::gtk),
                         caseName);

TEST_F(X11TextFields, APasswordFieldGetsItsKeysAsTypedAndTavixHearsNone) {
    tavix_ = startTavix(*server_, home_);
    ASSERT_NE(tavix_, 0);
    ToolkitClientOptions passwordField;
    passwordField.password = true;
    XServer::Client password = server_->startQtClient(passwordField);
    ASSERT_TRUE(waitForOutput("Secure input on: a password field", 10)) << server_->output(tavix_);
    server_->typeKeys("ghbdtn ", 0.03);
    pause(1.0);
    EXPECT_EQ(server_->text(password), "ghbdtn ");
    EXPECT_EQ(server_->currentGroup(), 0);
    EXPECT_EQ(records().find("ghbdtn"), std::string::npos) << records();

    // Out of the password field, Tavix is back.
    XServer::Client plain = server_->startQtClient();
    // The new field's focus reaches Tavix over the accessibility bus, late on a loaded machine;
    // keys typed before then are, rightly, still left alone.
    ASSERT_TRUE(waitForOutput("Secure input off", 10)) << server_->output(tavix_);
    pause(0.5);  // the new client joins the accessibility bus
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(plain, "привет ", 5)) << server_->text(plain) << "\n"
                                                           << server_->output(tavix_) << records();
    EXPECT_EQ(server_->text(password), "ghbdtn ");
}

// Without a session bus there is no accessibility bus: Tavix says so and corrects by keystrokes.
TEST_F(X11TextFields, WithoutAnAccessibilityBusWordsAreRetyped) {
    tavix_ = startTavix(*server_, home_, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
    ASSERT_NE(tavix_, 0);
    EXPECT_NE(server_->output(tavix_).find("corrected by keystrokes only"), std::string::npos)
        << server_->output(tavix_);
    XServer::Client client = server_->startGtkClient();
    pause(0.5);  // Tavix hears of the new window in front
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client);
}

// Shift+Pause on a selection, as a new user tries it: "руддщ" typed on ru, selected with
// Shift+Home, comes out "hello" and the layout goes to us; what the user had copied stays on the
// clipboard. Read and written over AT-SPI, or, with the accessibility route turned off, taken
// from the PRIMARY selection and typed over.
struct SelectionRoute {
    Toolkit toolkit;
    bool accessibility;
};

class X11SelectionConversion : public ::testing::TestWithParam<SelectionRoute> {};

TEST_P(X11SelectionConversion, TheSelectionIsRetypedInTheOtherLayoutAndTheClipboardKept) {
    const SelectionRoute route = GetParam();
    std::string why;
    std::unique_ptr<XServer> server = XServer::start(why);
    if (!server) GTEST_SKIP() << why;
    TempDir home;
    std::filesystem::create_directories(home / "config/tavix");
    writeFile(home / "config/tavix/settings.json",
              std::string(R"({"autoSwitchEnabled": false, "statisticsEnabled": true, )") +
                  R"("axReplacementEnabled": )" + (route.accessibility ? "true" : "false") + "}");
    const pid_t tavix = startTavix(*server, home);
    ASSERT_NE(tavix, 0);
    ToolkitClientOptions options;
    options.text = "руддщ";
    if (route.toolkit == Toolkit::qt) options.clipboard = "copied before";
    XServer::Client client = route.toolkit == Toolkit::qt ? server->startQtClient(options)
                                                          : server->startGtkClient(options);
    const auto seen = Clock::now() + std::chrono::seconds(5);
    while (server->output(tavix).find("Application in front: tavixtest") == std::string::npos &&
           Clock::now() < seen) {
        pause(0.05);
    }
    pause(0.5);  // the client joins the accessibility bus
    server->lockGroup(1);
    server->tap(evdev::kHome, {evdev::kLeftShift});
    // The field has taken Shift+Home in (a busy machine passes keys on late).
    ASSERT_TRUE(server->waitForTextAndCaret(client, "руддщ", 0, 5)) << server->text(client);
    pause(0.1);
    server->tap(evdev::kPause, {evdev::kLeftShift});
    bool converted = server->waitForTextAndCaret(client, "hello", 5, 5);
    if (!converted && route.toolkit == Toolkit::gtk && server->text(client) == "руддщ") {
        // On a busy machine a GTK entry now and then tells the accessibility bus, right after
        // taking the focus, that it is not editable, and the conversion rightly leaves it
        // alone; the user's second press converts it.
        server->tap(evdev::kEnd);
        server->tap(evdev::kHome, {evdev::kLeftShift});
        pause(0.5);
        server->tap(evdev::kPause, {evdev::kLeftShift});
        converted = server->waitForTextAndCaret(client, "hello", 5, 5);
    }
    EXPECT_TRUE(converted) << server->text(client) << "\n" << server->output(tavix);
    // The layout is selected once the text is in.
    const auto switched = Clock::now() + std::chrono::seconds(5);
    while (server->currentGroup() != 0 && Clock::now() < switched) pause(0.05);
    EXPECT_EQ(server->currentGroup(), 0);
    if (route.toolkit == Toolkit::qt) {
        EXPECT_EQ(server->selectionText("CLIPBOARD"), "copied before");
    }
    // Recorded as a conversion, by the route asked for.
    std::string records;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (records.find(R"("kind":"convert")") == std::string::npos && Clock::now() < deadline) {
        pause(0.1);
        records.clear();
        if (!std::filesystem::exists(home / "state")) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "state")) {
            if (entry.is_regular_file()) records += readFile(entry.path().string());
        }
    }
    EXPECT_NE(records.find(R"("success":true)"), std::string::npos) << records;
    // GTK answers the accessibility bus slowly on a busy machine; past the time-out the
    // selection is rightly typed over instead, so only Qt is held to the route.
    if (route.toolkit == Toolkit::qt) {
        EXPECT_NE(records.find(route.accessibility ? R"("path":"ax")" : R"("path":"keystroke")"),
                  std::string::npos)
            << records;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, X11SelectionConversion,
                         ::testing::Values(SelectionRoute{Toolkit::qt, true},
                                           SelectionRoute{Toolkit::qt, false},
                                           SelectionRoute{Toolkit::gtk, true}),
                         [](const ::testing::TestParamInfo<SelectionRoute>& info) {
                             return ::testing::PrintToString(info.param.toolkit) +
                                    (info.param.accessibility ? "Atspi" : "Primary");
                         });

}  // namespace
}  // namespace tavix::test
