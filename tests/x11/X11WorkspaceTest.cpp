// The X11 workspace: which application is frontmost (the window manager's active window, or the
// focus when there is no window manager), its id and pid, the activation notice, the running
// applications, and the helpers that open URLs and show files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/X11Workspace.h"
#include "support/dispatch/Dispatch.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/MainLoop.h"
#include "tests/x11/X11Harness.h"

// After gtest: Xlib's macros (None, Bool) would rename gtest's own types.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavix {
namespace {

using test::runMainLoopFor;
using test::runMainLoopUntil;

using test::TempDir;
using test::XServer;

constexpr double kWait = 10.0;  // generous: notices cross two threads and the X server

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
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

class X11WorkspaceTest : public ::testing::Test {
protected:
    bool startServer(std::string& why) {
        server = XServer::start(why, "us");
        if (server) display = server->connection();
        return server != nullptr;
    }

    void createWorkspace() {
        std::string error;
        workspace = X11Workspace::create(*dispatch, server->display(), *notices, error);
        ASSERT_TRUE(workspace) << error;
        subscription = workspace->onDidActivateApplication([this](const RunningApplication& app) {
            EXPECT_TRUE(dispatch->isMainThread());
            activations.push_back(app);
        });
    }

    void TearDown() override {
        subscription.reset();
        workspace.reset();
        notices->stop();
        dispatch->joinThread(*notices);
    }

    Window root() const { return DefaultRootWindow(display); }
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }

    void setWindows(Window window, const char* property, const std::vector<Window>& values) {
        std::vector<unsigned long> longs(values.begin(), values.end());
        XChangeProperty(display, window, atom(property), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(longs.data()),
                        static_cast<int>(longs.size()));
        XSync(display, False);
    }

    // A window manager as EWMH announces one: a check window that names itself, and the root
    // saying the active window is kept. Answers the check window.
    Window announceWindowManager() {
        const Window check = XCreateSimpleWindow(display, root(), -10, -10, 1, 1, 0, 0, 0);
        setWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
        setWindows(root(), "_NET_SUPPORTING_WM_CHECK", {check});
        const unsigned long supported[] = {atom("_NET_ACTIVE_WINDOW"), atom("_NET_CLIENT_LIST"),
                                           atom("_NET_SUPPORTING_WM_CHECK")};
        XChangeProperty(display, root(), atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 3);
        XSync(display, False);
        return check;
    }

    // A window of ours that says it belongs to `pid` with the given class (no class: nullptr).
    Window makeWindow(Window parent, const char* className, long pid) {
        const Window window = XCreateSimpleWindow(display, parent, 0, 0, 50, 50, 0, 0, 0);
        if (className) {
            XClassHint hint;
            std::string instance = className;
            hint.res_name = instance.data();
            hint.res_class = const_cast<char*>(className);
            XSetClassHint(display, window, &hint);
        }
        if (pid) {
            XChangeProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
        }
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    }

    void focusWindow(Window window) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    bool activatedPid(int pid) {
        return runMainLoopUntil(
            *dispatch, [&] { return !activations.empty() && activations.back().pid == pid; },
            kWait);
    }

    std::unique_ptr<Dispatch> dispatch = makeRealDispatch();
    std::shared_ptr<RunLoop> notices =
        dispatch->startThread("x11-notices", QualityOfService::utility);
    std::unique_ptr<XServer> server;
    Display* display = nullptr;
    std::unique_ptr<X11Workspace> workspace;
    Subscription subscription;
    std::vector<RunningApplication> activations;
};

#define START_OR_SKIP()                             \
    do {                                            \
        std::string why;                            \
        if (!startServer(why)) GTEST_SKIP() << why; \
    } while (false)

TEST_F(X11WorkspaceTest, WithoutAWindowManagerTheFocusedClientIsFrontmost) {
    START_OR_SKIP();
    const auto one = server->startXlibClient("probe-one", "TavixProbeOne");
    const auto two = server->startXlibClient("probe-two", "TavixProbeTwo");
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    EXPECT_EQ(workspace->frontmostApplication(),
              (RunningApplication{"tavixprobetwo", two.pid, "TavixProbeTwo"}));

    server->focus(one);
    ASSERT_TRUE(activatedPid(one.pid));
    EXPECT_EQ(activations.back(), (RunningApplication{"tavixprobeone", one.pid, "TavixProbeOne"}));
    EXPECT_EQ(workspace->frontmostApplication(), activations.back());

    server->focus(two);
    ASSERT_TRUE(activatedPid(two.pid));
    EXPECT_EQ(activations.size(), 2u);

    // The focus on a window inside a client belongs to that client.
    const Window inner = makeWindow(one.window, nullptr, 0);
    focusWindow(inner);
    ASSERT_TRUE(activatedPid(one.pid));
    EXPECT_EQ(workspace->frontmostApplication()->pid, one.pid);

    // An active window on the root without a window manager is someone's leftover.
    setWindows(root(), "_NET_ACTIVE_WINDOW", {two.window});
    runMainLoopFor(*dispatch, 1.0);
    EXPECT_EQ(activations.size(), 3u);
    EXPECT_EQ(workspace->frontmostApplication()->pid, one.pid);

    // A top-level window without WM_CLASS is still a program in front (one that cannot be
    // matched by an identifier): without it the pipeline would think nobody is there to type to.
    const Window anonymous = makeWindow(root(), nullptr, 4242);
    focusWindow(anonymous);
    ASSERT_TRUE(activatedPid(4242));
    EXPECT_EQ(workspace->frontmostApplication(), (RunningApplication{"", 4242, ""}));
}

TEST_F(X11WorkspaceTest, AWindowManagersActiveWindowIsFrontmostWhileItRuns) {
    START_OR_SKIP();
    const auto one = server->startXlibClient("probe-one", "TavixProbeOne");
    const auto two = server->startXlibClient("probe-two", "TavixProbeTwo");  // focused
    const Window check = announceWindowManager();
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    EXPECT_EQ(workspace->frontmostApplication()->pid, two.pid);

    // The window manager's word counts, not the focus (still on two).
    setWindows(root(), "_NET_ACTIVE_WINDOW", {one.window});
    ASSERT_TRUE(activatedPid(one.pid));
    EXPECT_EQ(workspace->frontmostApplication()->pid, one.pid);
    setWindows(root(), "_NET_ACTIVE_WINDOW", {two.window});
    ASSERT_TRUE(activatedPid(two.pid));
    setWindows(root(), "_NET_ACTIVE_WINDOW", {one.window});
    ASSERT_TRUE(activatedPid(one.pid));

    // The window manager goes (its properties stay on the root): the focus counts again.
    XDestroyWindow(display, check);
    XSync(display, False);
    ASSERT_TRUE(activatedPid(two.pid));
    EXPECT_EQ(workspace->frontmostApplication()->pid, two.pid);
    focusWindow(one.window);
    EXPECT_TRUE(activatedPid(one.pid));
}

TEST_F(X11WorkspaceTest, MovingBetweenWindowsOfOneApplicationIsNoActivation) {
    START_OR_SKIP();
    const auto one = server->startXlibClient("probe-one", "TavixProbeOne");
    const auto two = server->startXlibClient("probe-two", "TavixProbeTwo");
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    server->focus(one);
    ASSERT_TRUE(activatedPid(one.pid));

    const Window sameApplication = makeWindow(root(), "TavixProbeOne", one.pid);
    focusWindow(sameApplication);
    runMainLoopFor(*dispatch, 1.0);
    EXPECT_EQ(activations.size(), 1u);

    focusWindow(two.window);
    ASSERT_TRUE(activatedPid(two.pid));
    EXPECT_EQ(activations.size(), 2u);
}

TEST_F(X11WorkspaceTest, AnApplicationIsNamedByItsDesktopFile) {
    TempDir data;
    const std::string applications = data / "applications";
    std::filesystem::create_directories(applications + "/vendor");
    test::writeFile(applications + "/org.example.Probe.desktop",
                    "[Desktop Entry]\nType=Application\nName=Tavix Probe\nName[de]=Sonde\n"
                    "StartupWMClass=TavixProbe\nExec=probe\n");
    test::writeFile(applications + "/tavixplain.desktop",
                    "# no StartupWMClass: the file's id matches the class\n"
                    "[Desktop Entry]\nType=Application\nName=Plain Probe\n"
                    "[Desktop Action New]\nName=New Window\n");
    test::writeFile(applications + "/vendor/tool.desktop",
                    "[Desktop Entry]\nType=Application\nName=Vendor Tool\n"
                    "StartupWMClass=TavixTool\n");
    test::writeFile(applications + "/tavixhidden.desktop",
                    "[Desktop Entry]\nType=Application\nName=Deleted\nHidden=true\n");
    test::writeFile(applications + "/tavixlink.desktop",
                    "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.org\n");
    test::writeFile(applications + "/org.example.Gtk.desktop",
                    "[Desktop Entry]\nType=Application\nName=Gtk Probe\n");
    ScopedEnv dataHome("XDG_DATA_HOME", data.path());

    struct Case {
        const char* className;
        const char* applicationID;    // _GTK_APPLICATION_ID, or nullptr
        RunningApplication expected;  // pid filled in below
    };
    const Case cases[] = {
        {"TavixProbe", nullptr, {"org.example.Probe", 0, "Tavix Probe"}},
        {"TavixPlain", nullptr, {"tavixplain", 0, "Plain Probe"}},
        {"TavixTool", nullptr, {"vendor-tool", 0, "Vendor Tool"}},
        {"TavixHidden", nullptr, {"tavixhidden", 0, "TavixHidden"}},
        {"TavixLink", nullptr, {"tavixlink", 0, "TavixLink"}},
        {"TavixUnknown", nullptr, {"tavixunknown", 0, "TavixUnknown"}},
        {"TavixGtk", "org.example.Gtk", {"org.example.Gtk", 0, "Gtk Probe"}},
        {"TavixGtk", "org.example.Unlisted", {"org.example.Unlisted", 0, "TavixGtk"}},
    };
    START_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const auto client = server->startXlibClient({}, c.className);
        if (c.applicationID) {
            XChangeProperty(display, client.window, atom("_GTK_APPLICATION_ID"),
                            atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.applicationID),
                            static_cast<int>(std::strlen(c.applicationID)));
            XSync(display, False);
        }
        RunningApplication expected = c.expected;
        expected.pid = client.pid;
        EXPECT_EQ(workspace->frontmostApplication(), expected);
    }
}

TEST_F(X11WorkspaceTest, RunningApplicationsAreTheClientsOncePerApplication) {
    START_OR_SKIP();
    const auto one = server->startXlibClient("probe-one", "TavixProbeOne");
    const auto two = server->startXlibClient("probe-two", "TavixProbeTwo");
    makeWindow(root(), "TavixProbeOne", one.pid);  // a second window of one
    makeWindow(root(), nullptr, 4242);             // no class: no application's window
    // A frame around a client, as a window manager without EWMH would put it.
    const Window frame = makeWindow(root(), nullptr, 0);
    makeWindow(frame, "TavixFramed", 4343);

    const RunningApplication first{"tavixprobeone", one.pid, "TavixProbeOne"};
    const RunningApplication second{"tavixprobetwo", two.pid, "TavixProbeTwo"};
    const RunningApplication framed{"tavixframed", 4343, "TavixFramed"};
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    auto running = workspace->runningApplications();
    EXPECT_EQ(std::count(running.begin(), running.end(), first), 1);
    EXPECT_EQ(std::count(running.begin(), running.end(), second), 1);
    EXPECT_EQ(std::count(running.begin(), running.end(), framed), 1);
    EXPECT_EQ(running.size(), 3u) << ::testing::PrintToString(running.size());

    // A window manager's client list (the harness keeps one with its clients) is the answer.
    announceWindowManager();
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return workspace->runningApplications().size() == 2; }, kWait));
    running = workspace->runningApplications();
    EXPECT_EQ(std::count(running.begin(), running.end(), first), 1);
    EXPECT_EQ(std::count(running.begin(), running.end(), second), 1);
}

// ---- Helpers it starts ----------------------------------------------------------------------

// Programs on PATH that note their arguments in DIR/NAME.args and exit with a given status.
class FakeHelpers {
public:
    FakeHelpers() : path_("PATH", dir_.path()) {}

    void add(const std::string& name, int exitStatus) {
        const std::string file = dir_ / name;
        test::writeFile(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + file + ".tmp' && /bin/mv '" +
                                  file + ".tmp' '" + file + ".args'\nexit " +
                                  std::to_string(exitStatus) + "\n");
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    // The arguments the helper was run with, one a line; nothing when it did not run in time.
    std::optional<std::string> argumentsOf(const std::string& name, double seconds = kWait) {
        const std::string file = dir_ / (name + ".args");
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (!std::filesystem::exists(file)) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return test::readFile(file);
    }

private:
    TempDir dir_;
    ScopedEnv path_;
};

TEST_F(X11WorkspaceTest, OpeningAURLRunsXdgOpen) {
    START_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    {
        FakeHelpers helpers;
        helpers.add("xdg-open", 0);
        EXPECT_TRUE(workspace->openURL("https://example.org/a b?q='x'&r=1"));
        EXPECT_EQ(helpers.argumentsOf("xdg-open"), "https://example.org/a b?q='x'&r=1\n");
    }
    {
        FakeHelpers nothingInstalled;
        EXPECT_FALSE(workspace->openURL("https://example.org"));
    }
    {
        // Not waited for: a helper that keeps running does not hold the caller.
        TempDir dir;
        test::writeFile(dir / "xdg-open", "#!/bin/sh\nexec /bin/sleep 30\n");
        std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
        ScopedEnv slowPath("PATH", dir.path());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(workspace->openURL("https://example.org"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST_F(X11WorkspaceTest, RevealingAFileAsksTheFileManagerElseOpensItsFolder) {
    START_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(createWorkspace());
    TempDir files;
    const std::string folder = files / "my records";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/a, b's.json";
    test::writeFile(file, "{}");
    const std::string url = fileURLOfPath(file);

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> helpers;  // name, exit status
        const char* expectedHelper;
        std::string expectedArguments;
    };
    const std::string showItems = "org.freedesktop.FileManager1.ShowItems";
    const Case cases[] = {
        {"gdbus reaches the file manager",
         {{"gdbus", 0}, {"dbus-send", 0}, {"xdg-open", 0}},
         "gdbus",
         "call\n--session\n--timeout\n10\n--dest\norg.freedesktop.FileManager1\n--object-path\n"
         "/org/freedesktop/FileManager1\n--method\n" +
             showItems + "\n['" + url + "']\n\n"},
        {"dbus-send reaches the file manager",
         {{"dbus-send", 0}, {"xdg-open", 0}},
         "dbus-send",
         "--session\n--print-reply\n--reply-timeout=10000\n--dest=org.freedesktop.FileManager1\n"
         "/org/freedesktop/FileManager1\n" +
             showItems + "\narray:string:" + url + "\nstring:\n"},
        {"no file manager on the bus", {{"gdbus", 1}, {"xdg-open", 0}}, "xdg-open", folder + "\n"},
        {"no D-Bus tools", {{"xdg-open", 0}}, "xdg-open", folder + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHelpers helpers;
        for (const auto& [name, status] : c.helpers) helpers.add(name, status);
        ASSERT_TRUE(workspace->revealFile(file));
        EXPECT_EQ(helpers.argumentsOf(c.expectedHelper), c.expectedArguments);
        // The first helper that worked is the last one run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const auto& [name, status] : c.helpers) {
            if (std::string(name) != c.expectedHelper && status == 0) {
                EXPECT_FALSE(helpers.argumentsOf(name, 0)) << name;
            }
        }
    }
    EXPECT_FALSE(workspace->revealFile(folder + "/missing.json"));
}

TEST(FileURLOfPath, EncodesEverythingButUnreservedCharactersAndSlashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/a.txt", "file:///home/u/a.txt"},
        {"/a b/c%d", "file:///a%20b/c%25d"},
        {"/it's,[x]", "file:///it%27s%2C%5Bx%5D"},
        {"/\xd0\xb6~_-", "file:///%D0%B6~_-"},
    };
    for (const auto& [path, url] : cases) EXPECT_EQ(fileURLOfPath(path), url) << path;
}

}  // namespace
}  // namespace tavix
