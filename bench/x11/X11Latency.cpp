// Measures what Tavix costs the user on a real X server (Xvfb): the time from the key that ends
// a wrong-layout word to the corrected word in the application, and the delay the interception
// adds to each key. Run by scripts/x11-latency.sh; prints the figures the README quotes.
//
//   tavix-x11-latency TAVIX_EXECUTABLE [CORRECTIONS] [KEYS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/x11/X11Harness.h"

using tavix::test::XServer;
namespace evdev = tavix::test::evdev;
using Clock = std::chrono::steady_clock;

namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A window of our own whose key events we read directly: no file in between.
class Window_ {
public:
    explicit Window_(const std::string& display) {
        setlocale(LC_ALL, "C.UTF-8");
        XSetLocaleModifiers("@im=none");
        display_ = XOpenDisplay(display.c_str());
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 100, 0, 0, 0);
        XClassHint hint{const_cast<char*>("tavix-latency"), const_cast<char*>("TavixLatency")};
        XSetClassHint(display_, window_, &hint);
        const long pid = getpid();
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        ic_ = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                        window_, nullptr);
        XSync(display_, False);
        for (XEvent event; XNextEvent(display_, &event), event.type != MapNotify;) {
        }
    }
    ::Window id() const { return window_; }

    // Reads events until `done` says so or `seconds` pass; true when done.
    template <typename Done>
    bool readUntil(Done done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress) {
                    lastPress = Clock::now();
                    ++presses;
                    char buffer[64];
                    KeySym keysym = 0;
                    Status status = 0;
                    const int length = Xutf8LookupString(ic_, &event.xkey, buffer, sizeof(buffer),
                                                         &keysym, &status);
                    if (keysym == XK_BackSpace) {
                        while (!text.empty() && (text.back() & 0xC0) == 0x80) text.pop_back();
                        if (!text.empty()) text.pop_back();
                    } else if (keysym == XK_Return) {
                        text.clear();
                    } else if (length > 0) {
                        text.append(buffer, static_cast<std::size_t>(length));
                    }
                }
                if (done()) return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return done();
    }

    std::string text;
    Clock::time_point lastPress;
    long presses = 0;

private:
    Display* display_;
    ::Window window_;
    XIM im_;
    XIC ic_;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

// Each key down from the keyboard until it reaches the window, in milliseconds.
std::vector<double> keyLatencies(XServer& server, Window_& window, int keys) {
    std::vector<double> latencies;
    const std::string word = "asdfghjkl";
    for (int i = 0; i < keys; ++i) {
        const unsigned code = tavix::test::usKeyFor(word[i % word.size()])->evdev;
        const long before = window.presses;
        const auto sent = Clock::now();
        server.key(code, true);
        if (window.readUntil([&] { return window.presses > before; }, 2.0)) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(window.lastPress - sent).count());
        }
        server.key(code, false);
        if (i % word.size() == word.size() - 1) server.tap(evdev::kReturn);
        window.readUntil([] { return false; }, 0.01);
    }
    return latencies;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TAVIX_EXECUTABLE [CORRECTIONS] [KEYS]\n", argv[0]);
        return 2;
    }
    const std::string tavix = argv[1];
    const int corrections = argc > 2 ? std::atoi(argv[2]) : 100;
    const int keys = argc > 3 ? std::atoi(argv[3]) : 300;
    std::string why;
    std::unique_ptr<XServer> server = XServer::start(why);
    if (!server) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", why.c_str());
        return 1;
    }
    Window_ window(server->display());
    XServer::Client client;
    client.window = window.id();
    server->focus(client);

    const std::vector<double> bare = keyLatencies(*server, window, keys);

    const std::string home =
        std::filesystem::temp_directory_path() / ("tavix-latency-" + std::to_string(getpid()));
    std::filesystem::create_directories(home + "/config/tavix");
    std::ofstream(home + "/config/tavix/settings.json") << R"({"autoSwitchEnabled": true})";
    const pid_t pid = server->spawn(
        {tavix}, {"XDG_CONFIG_HOME=" + home + "/config", "XDG_STATE_HOME=" + home + "/state",
                  "TAVIX_TEST_RUN=", "TAVIX_INTERFACE=none"});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (server->output(pid).find("pipeline ready") == std::string::npos) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "tavix did not start:\n%s", server->output(pid).c_str());
            return 1;
        }
        pause(0.05);
    }
    pause(0.3);
    const std::vector<double> tapped = keyLatencies(*server, window, keys);

    std::vector<double> correctionTimes;
    int missed = 0;
    for (int i = 0; i < corrections; ++i) {
        server->lockGroup(0);
        server->tap(evdev::kReturn);
        pause(0.3);
        window.readUntil([] { return false; }, 0.01);
        server->typeKeys("ghbdtn", 0.02);
        window.readUntil([&] { return window.text == "ghbdtn"; }, 2.0);
        const auto sent = Clock::now();
        server->tap(evdev::kSpace);
        if (window.readUntil([&] { return window.text == "привет "; }, 2.0)) {
            correctionTimes.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        } else {
            if (++missed <= 3)
                std::fprintf(stderr, "missed: the window shows \"%s\"\n", window.text.c_str());
        }
    }
    if (missed) std::fprintf(stderr, "%s", server->output(pid).c_str());
    server->kill(pid);
    std::filesystem::remove_all(home);

    std::printf("key to window without Tavix: median %.3f ms, 95th percentile %.3f ms (%zu keys)\n",
                percentile(bare, 0.5), percentile(bare, 0.95), bare.size());
    std::printf("key to window with Tavix:    median %.3f ms, 95th percentile %.3f ms (%zu keys)\n",
                percentile(tapped, 0.5), percentile(tapped, 0.95), tapped.size());
    std::printf("added by the interception:   median %.3f ms\n",
                percentile(tapped, 0.5) - percentile(bare, 0.5));
    std::printf(
        "trigger key to corrected word: median %.1f ms, 95th percentile %.1f ms (%zu corrections, "
        "%d missed)\n",
        percentile(correctionTimes, 0.5), percentile(correctionTimes, 0.95), correctionTimes.size(),
        missed);
    return missed ? 1 : 0;
}
