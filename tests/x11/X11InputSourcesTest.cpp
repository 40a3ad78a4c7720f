// The X server's layouts as input sources: the keymap's groups with their xkb names, the
// locked group as the selection in both directions, and the notices when another client or
// setxkbmap changes them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/x11/X11Display.h"
#include "platform/x11/X11Injector.h"
#include "platform/x11/X11InputSources.h"
#include "support/dispatch/Dispatch.h"
#include "tests/x11/MainLoop.h"
#include "tests/x11/X11Harness.h"

// After gtest: Xlib's macros (None, Bool) would rename gtest's own types.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavix {
namespace {

using test::runMainLoopFor;
using test::runMainLoopUntil;

using test::XServer;

constexpr double kWait = 10.0;  // generous: the notices cross two threads and the X server

std::vector<std::string> idsOf(const std::vector<InputSourceRef>& sources) {
    std::vector<std::string> ids;
    for (const auto& source : sources) ids.push_back(source->id());
    return ids;
}

std::vector<std::string> namesOf(const std::vector<InputSourceRef>& sources) {
    std::vector<std::string> names;
    for (const auto& source : sources) names.push_back(source->localizedName());
    return names;
}

InputSourceRef withID(const std::vector<InputSourceRef>& sources, const std::string& id) {
    for (const auto& source : sources) {
        if (source->id() == id) return source;
    }
    return nullptr;
}

// A source of another system, to offer select() something that is not enabled.
class ForeignSource : public InputSource {
public:
    explicit ForeignSource(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& localizedName() const override { return id_; }
    InputSourceCategory category() const override {
        return InputSourceCategory::keyboardInputSource;
    }
    bool isSelectCapable() const override { return true; }
    std::shared_ptr<const KeyLayout> layoutData() const override { return nullptr; }

private:
    std::string id_;
};

class X11InputSourcesTest : public ::testing::Test {
protected:
    // Starts the server with `layouts`; false (and why) when Xvfb is not installed.
    bool startServer(const std::string& layouts, std::string& why) {
        server = XServer::start(why, layouts);
        return server != nullptr;
    }

    void createSources() {
        std::string error;
        auto display = X11Display::open(server->display(), error);
        ASSERT_TRUE(display) << error;
        injector = std::make_unique<X11Injector>(*dispatch, std::move(display));
        sources = X11InputSources::create(*dispatch, *injector, server->display(), *notices, error);
        ASSERT_TRUE(sources) << error;
        enabledSubscription = sources->onEnabledSourcesChanged([this] {
            EXPECT_TRUE(dispatch->isMainThread());
            ++enabledNotices;
        });
        selectedSubscription = sources->onSelectedSourceChanged([this] {
            EXPECT_TRUE(dispatch->isMainThread());
            ++selectedNotices;
        });
    }

    // The server's group once it has taken every request the injector sent.
    int serverGroup() {
        injector->withDisplay([](Display* display) { return XSync(display, False); });
        return server->currentGroup();
    }

    // Runs a program to its end, as the user's session would.
    void run(const std::vector<std::string>& argv) {
        const pid_t pid = server->spawn(argv);
        const auto status = server->waitForExit(pid, kWait);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << argv[0] << ": " << server->output(pid);
    }

    void TearDown() override {
        enabledSubscription.reset();
        selectedSubscription.reset();
        sources.reset();
        notices->stop();
        dispatch->joinThread(*notices);
    }

    std::unique_ptr<Dispatch> dispatch = makeRealDispatch();
    std::shared_ptr<RunLoop> notices =
        dispatch->startThread("x11-notices", QualityOfService::utility);
    std::unique_ptr<XServer> server;
    std::unique_ptr<X11Injector> injector;
    std::unique_ptr<X11InputSources> sources;
    Subscription enabledSubscription;
    Subscription selectedSubscription;
    int enabledNotices = 0;
    int selectedNotices = 0;
};

#define START_OR_SKIP(layouts)                               \
    do {                                                     \
        std::string why;                                     \
        if (!startServer(layouts, why)) GTEST_SKIP() << why; \
        ASSERT_NO_FATAL_FAILURE(createSources());            \
    } while (false)

TEST_F(X11InputSourcesTest, TheKeymapGroupsAreTheSourcesWithTheirNamesAndLayouts) {
    START_OR_SKIP("us,ru");
    const auto enabled = sources->enabledInputSources();
    EXPECT_EQ(idsOf(enabled), (std::vector<std::string>{"us", "ru"}));
    EXPECT_EQ(namesOf(enabled), (std::vector<std::string>{"English (US)", "Russian"}));
    for (const auto& source : enabled) {
        ASSERT_TRUE(source->layoutData()) << source->id();
        EXPECT_EQ(source->layoutData()->name(), source->id());
        EXPECT_EQ(source->category(), InputSourceCategory::keyboardInputSource);
        EXPECT_TRUE(source->isSelectCapable());
    }
    // Caches are keyed on the objects: asking again gives the same ones.
    const auto again = sources->enabledInputSources();
    ASSERT_EQ(again.size(), enabled.size());
    for (std::size_t i = 0; i < enabled.size(); ++i) EXPECT_EQ(again[i], enabled[i]);
    EXPECT_EQ(sources->currentKeyboardInputSource(), enabled[0]);
}

TEST_F(X11InputSourcesTest, AGroupLockedByAnotherClientBecomesCurrentWithANotice) {
    START_OR_SKIP("us,ru");
    const auto enabled = sources->enabledInputSources();
    const auto us = withID(enabled, "us");
    const auto ru = withID(enabled, "ru");
    ASSERT_TRUE(us && ru);

    server->lockGroup(1);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 1; }, kWait));
    EXPECT_EQ(sources->currentKeyboardInputSource(), ru);

    server->lockGroup(0);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 2; }, kWait));
    EXPECT_EQ(sources->currentKeyboardInputSource(), us);
    EXPECT_EQ(enabledNotices, 0);
}

TEST_F(X11InputSourcesTest, SelectLocksTheSourcesGroupAndRefusesOthers) {
    START_OR_SKIP("us,ru");
    const auto ru = withID(sources->enabledInputSources(), "ru");
    ASSERT_TRUE(ru);

    ASSERT_TRUE(sources->select(ru));
    // Read through the connection that switched: the answer is right at once.
    EXPECT_EQ(sources->currentKeyboardInputSource(), ru);
    EXPECT_EQ(serverGroup(), 1);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 1; }, kWait));

    EXPECT_FALSE(sources->select(std::make_shared<ForeignSource>("de")));
    EXPECT_FALSE(sources->select(nullptr));
    EXPECT_EQ(serverGroup(), 1);
    // Another object with an enabled id (a source kept from before a change) selects it.
    ASSERT_TRUE(sources->select(std::make_shared<ForeignSource>("us")));
    EXPECT_EQ(serverGroup(), 0);
}

TEST_F(X11InputSourcesTest, SetxkbmapAddingALayoutAnnouncesItAndKeepsTheOthers) {
    START_OR_SKIP("us,ru");
    const auto before = sources->enabledInputSources();
    ASSERT_EQ(before.size(), 2u);

    run({"setxkbmap", "-layout", "us,ru,ua"});
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return sources->enabledInputSources().size() == 3; }, kWait));
    const auto after = sources->enabledInputSources();
    EXPECT_EQ(idsOf(after), (std::vector<std::string>{"us", "ru", "ua"}));
    EXPECT_EQ(after[2]->localizedName(), "Ukrainian");
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return enabledNotices >= 1; }, kWait));
    // The burst of notices one setxkbmap sends is read as one change.
    runMainLoopFor(*dispatch, 0.5);
    EXPECT_EQ(enabledNotices, 1);
}

TEST_F(X11InputSourcesTest, SettingTheSameLayoutsAgainChangesNothing) {
    START_OR_SKIP("us,ru");
    const auto before = sources->enabledInputSources();
    run({"setxkbmap", "-layout", "us,ru"});
    runMainLoopFor(*dispatch, 1.0);
    EXPECT_EQ(enabledNotices, 0);
    EXPECT_EQ(sources->enabledInputSources(), before);
}

// setxkbmap keeps the locked group: the source in that place becomes the current one.
TEST_F(X11InputSourcesTest, ANewKeymapMakesTheSourceAtTheLockedGroupCurrent) {
    START_OR_SKIP("us,ru");
    const auto us = withID(sources->enabledInputSources(), "us");
    const auto ru = withID(sources->enabledInputSources(), "ru");
    ASSERT_TRUE(sources->select(ru));
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 1; }, kWait));

    run({"setxkbmap", "-layout", "ru,us"});
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return enabledNotices == 1; }, kWait));
    EXPECT_EQ(sources->enabledInputSources(), (std::vector<InputSourceRef>{ru, us}));
    EXPECT_EQ(sources->currentKeyboardInputSource(), us);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 2; }, kWait));
    ASSERT_TRUE(sources->select(ru));
    EXPECT_EQ(serverGroup(), 0);
    EXPECT_EQ(sources->currentKeyboardInputSource(), ru);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 3; }, kWait));

    // With one layout left the locked group (1) is out of range and wraps to it.
    ASSERT_TRUE(sources->select(us));
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 4; }, kWait));
    run({"setxkbmap", "-layout", "ru"});
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return enabledNotices == 2; }, kWait));
    EXPECT_EQ(sources->enabledInputSources(), (std::vector<InputSourceRef>{ru}));
    EXPECT_EQ(sources->currentKeyboardInputSource(), ru);
    EXPECT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return selectedNotices == 5; }, kWait));
}

TEST_F(X11InputSourcesTest, VariantsJoinTheirLayoutInTheID) {
    START_OR_SKIP("us,ru");
    run({"setxkbmap", "-layout", "us,de", "-variant", ",nodeadkeys"});
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch,
        [&] {
            return idsOf(sources->enabledInputSources()) ==
                   std::vector<std::string>{"us", "de(nodeadkeys)"};
        },
        kWait))
        << ::testing::PrintToString(idsOf(sources->enabledInputSources()));
    const auto german = sources->enabledInputSources()[1];
    EXPECT_EQ(german->localizedName(), "German (no dead keys)");
    ASSERT_TRUE(german->layoutData());
    EXPECT_EQ(german->layoutData()->name(), "de(nodeadkeys)");

    // The same layouts written setxkbmap's other way name the same sources.
    run({"setxkbmap", "-layout", "us,de(nodeadkeys)"});
    runMainLoopFor(*dispatch, 1.0);
    EXPECT_EQ(sources->enabledInputSources()[1], german);
}

// The tap thread, the replacement worker and the main thread ask at once while the layouts
// change under them.
TEST_F(X11InputSourcesTest, CallsFromSeveralThreadsWhileTheLayoutsChange) {
    START_OR_SKIP("us,ru");
    std::atomic<bool> stop{false};
    std::atomic<int> unknown{0};
    std::atomic<int> calls{0};
    auto ask = [&] {
        std::mt19937 random(static_cast<unsigned>(calls.load()));
        while (!stop) {
            const auto enabled = sources->enabledInputSources();
            if (const auto current = sources->currentKeyboardInputSource()) {
                const std::string& id = current->id();
                if (id != "us" && id != "ru" && id != "ua") ++unknown;
            }
            if (!enabled.empty()) sources->select(enabled[random() % enabled.size()]);
            ++calls;
        }
    };
    auto done = dispatch->makeSemaphore();
    for (int worker = 0; worker < 2; ++worker) {
        dispatch->globalQueue(QualityOfService::userInitiated).async([&] {
            ask();
            done->signal();
        });
    }
    for (const char* layouts : {"us,ru,ua", "ru,us", "us,ru,ua", "us,ru"}) {
        run({"setxkbmap", "-layout", layouts});
        runMainLoopFor(*dispatch, 0.3);
    }
    stop = true;
    ASSERT_TRUE(done->wait(kWait));
    ASSERT_TRUE(done->wait(kWait));
    EXPECT_EQ(unknown, 0);
    EXPECT_GT(calls, 0);
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch,
        [&] {
            return idsOf(sources->enabledInputSources()) == std::vector<std::string>{"us", "ru"};
        },
        kWait));
}

// _XKB_RULES_NAMES is written by whoever set the keymap, and may be missing or left from an
// earlier one: the groups are then named from the keymap's own group names.
TEST_F(X11InputSourcesTest, ARulesPropertyThatDoesNotFitTheKeymapIsNotTrusted) {
    struct Case {
        const char* what;
        const char* layouts;  // nullptr: the property is deleted
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"fewer layouts than groups", "us"},
        {"more layouts than groups", "de,fr,it"},
        {"as many layouts, of another keymap", "us,de"},
    };
    std::string why;
    if (!startServer("us,ru", why)) GTEST_SKIP() << why;
    Display* display = server->connection();
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", False);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.layouts) {
            std::string value = std::string("evdev") + '\0' + "pc105" + '\0' + c.layouts + '\0' +
                                "" + '\0' + "" + '\0';
            XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                            static_cast<int>(value.size()));
        } else {
            XDeleteProperty(display, DefaultRootWindow(display), property);
        }
        XSync(display, False);
        ASSERT_NO_FATAL_FAILURE(createSources());
        EXPECT_EQ(idsOf(sources->enabledInputSources()), (std::vector<std::string>{"us", "ru"}));
        sources.reset();
    }
}

TEST(LayoutIDsOfGroups, NamesEachGroupFromTheRulesOrTheRegistry) {
    struct Case {
        const char* what;
        XkbGroupNames names;
        std::vector<std::string> ids;
    };
    const std::vector<std::string> usRu{"English (US)", "Russian"};
    const std::vector<Case> cases{
        {"rules fit", {usRu, "us,ru", ""}, {"us", "ru"}},
        {"variants",
         {{"English (US)", "Russian (phonetic)"}, "us,ru", ",phonetic"},
         {"us", "ru(phonetic)"}},
        {"variant list shorter",
         {{"German (no dead keys)", "Russian"}, "de,ru", "nodeadkeys"},
         {"de(nodeadkeys)", "ru"}},
        {"variant written with the layout",
         {{"English (US)", "German (no dead keys)"}, "us, de(nodeadkeys)", std::nullopt},
         {"us", "de(nodeadkeys)"}},
        {"no property", {usRu, std::nullopt, std::nullopt}, {"us", "ru"}},
        {"stale property",
         {{"English (US)", "German (no dead keys)", "Ukrainian"}, "us,ru", ""},
         {"us", "de(nodeadkeys)", "ua"}},
        {"stale property of as many layouts",
         {{"English (US)", "German"}, "us,ru", ""},
         {"us", "de"}},
        {"a layout the registry does not list",
         {{"English (US)", "Mine"}, "us,mine", ""},
         {"us", "mine"}},
        {"a group no layout describes",
         {{"Russian", "Klingon"}, std::nullopt, std::nullopt},
         {"ru", ""}},
        {"an empty layout in the rules", {usRu, "us,", ""}, {"us", "ru"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layoutIDsOfGroups(c.names), c.ids);
    }
}

}  // namespace
}  // namespace tavix
