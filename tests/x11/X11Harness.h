// A private X server for the X11 tests: Xvfb with the layouts the test asks for, the test
// clients to type into (an Xlib window, a terminal, a Qt and a GTK text field), and the user's
// keyboard.
//
// The keyboard is the server's own "Xvfb keyboard" device, driven through XTest device events:
// to a program that grabs the physical keyboards these are the user's keys, told apart from the
// keys the program posts itself (which come from the XTEST device).
//
// Every process the harness starts is ended by its pid when the XServer goes, the server last,
// also when a test fails half-way; then the end of each process's output is printed, to show
// why.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;
typedef struct _XDisplay Display;

namespace tavix::test {

// Evdev key codes of the keys the tests press (X key code = evdev code + 8).
namespace evdev {
inline constexpr unsigned kEscape = 1;
inline constexpr unsigned kBackSpace = 14;
inline constexpr unsigned kTab = 15;
inline constexpr unsigned kReturn = 28;
inline constexpr unsigned kLeftCtrl = 29;
inline constexpr unsigned kLeftShift = 42;
inline constexpr unsigned kRightShift = 54;
inline constexpr unsigned kLeftAlt = 56;
inline constexpr unsigned kSpace = 57;
inline constexpr unsigned kHome = 102;
inline constexpr unsigned kEnd = 107;
inline constexpr unsigned kLeft = 105;
inline constexpr unsigned kRight = 106;
inline constexpr unsigned kPause = 119;
inline constexpr unsigned kLeftSuper = 125;
inline constexpr unsigned kZ = 44;
}  // namespace evdev

// The key that types an ASCII character on the US layout ('\n' is Return, '\b' BackSpace, '\t'
// Tab); nothing for characters the layout has no key for.
struct UsKey {
    unsigned evdev;
    bool shift;
};
std::optional<UsKey> usKeyFor(char c);

// How a toolkit test client (Qt QLineEdit, GTK GtkEntry) starts.
struct ToolkitClientOptions {
    bool password = false;  // a password field (its file still gets the real text)
    std::string text;       // the initial text (UTF-8), the caret after it
    std::string className;  // WM_CLASS's class; "TavixTestQt" / "TavixTestGtk" when empty
    std::string clipboard;  // Qt only: put on the clipboard at the start
};

class XServer {
public:
    // Starts Xvfb on a free display and selects `layouts` (setxkbmap -layout, e.g. "us,ru").
    // Returns nullptr and says why in `why` when Xvfb or setxkbmap is not installed (the tests
    // skip with that reason); throws when they are there but the server does not come up.
    static std::unique_ptr<XServer> start(std::string& why, const std::string& layouts = "us,ru");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }
    Display* connection() const { return connection_; }  // the harness's own, for checks

    // Starts a program with DISPLAY set and `extraEnv` ("NAME=value", overriding) added to this
    // process's environment; its standard output and error go to a log (output()). The process
    // is ended when the XServer goes, and gets SIGTERM if the thread that spawned it ends first
    // (so a crashed test leaves nothing behind): spawn from the test's own thread. Throws when
    // the program cannot be started.
    pid_t spawn(const std::vector<std::string>& argv,
                const std::vector<std::string>& extraEnv = {});
    // What a spawned process wrote to its standard output and error so far.
    std::string output(pid_t pid) const;
    // Sends `signal` and reaps the process: waits up to `graceSeconds`, then SIGKILL; what it
    // started itself and left running goes too. Returns the wait status (WIFEXITED/WIFSIGNALED),
    // or nothing for a pid the harness did not start (or has reaped already).
    std::optional<int> kill(pid_t pid, int signal = SIGTERM, double graceSeconds = 3.0);
    // Waits up to `seconds` for a spawned process to exit by itself; its wait status, or nothing
    // while it still runs. output() stays readable after either.
    std::optional<int> waitForExit(pid_t pid, double seconds);

    struct Client {
        pid_t pid = 0;
        std::string textFile;
        unsigned long window = 0;  // the top-level window
    };
    // The Xlib test client (WM_CLASS "tavix-test-client", "TavixTestClient" unless given), mapped,
    // ready and focused. Throws when it does not come up.
    Client startXlibClient(const std::string& instanceName = {}, const std::string& className = {});
    // xterm (UTF-8) running a raw-mode reader of what is typed; ready and focused.
    Client startTerminalClient();
    // A window with one text field of that toolkit, on the X11 backend, ready and focused. It is
    // reachable over AT-SPI when this process's session bus has org.a11y.Bus (Qt only when that
    // says accessibility is on as the client starts). WM_CLASS's instance is the program name
    // ("tavix-x11-test-qt", "tavix-x11-test-gtk"). Throws when it does not come up.
    Client startQtClient(const ToolkitClientOptions& options = {});
    Client startGtkClient(const ToolkitClientOptions& options = {});
    // Gives the client's window the keyboard focus and names it in _NET_ACTIVE_WINDOW, as a
    // window manager would (there is none). The clients started are in _NET_CLIENT_LIST.
    void focus(const Client& client);
    // The client's text now, and polling for an expected text.
    std::string text(const Client& client) const;
    bool waitForText(const Client& client, const std::string& expected, double seconds) const;
    // The caret of a toolkit client, in characters from the start; nothing for the other
    // clients. A client writes it before its text, so after waitForText it belongs to that text.
    std::optional<long> caret(const Client& client) const;
    bool waitForTextAndCaret(const Client& client, const std::string& expected, long caret,
                             double seconds) const;

    // The user's keyboard (the "Xvfb keyboard" device). Codes are evdev codes.
    void key(unsigned evdevCode, bool down);
    // Modifiers down in order, the key down and up, the modifiers up in reverse.
    void tap(unsigned evdevCode, std::vector<unsigned> modifiersEvdev = {});
    // The user's mouse (the "Xvfb mouse" device): the pointer moved into the client's window at
    // (x, y) and the left button pressed and released there.
    void click(const Client& client, int x = 10, int y = 10);
    // The same at a point of the screen, with the given button (1 left, 3 right).
    void clickAt(int x, int y, unsigned button = 1);

    // A viewable window whose name (_NET_WM_NAME, else WM_NAME) is `name`, anywhere in the tree,
    // with its place on the screen; nothing when there is none.
    struct WindowPlace {
        unsigned long window = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<WindowPlace> findWindow(const std::string& name) const;
    // Writes the screen to a PNG file (through ImageMagick's import); false when it could not.
    bool screenshot(const std::string& pngPath) const;
    // Types `ascii` by the keys of the US layout, with Shift where needed, `gapSeconds` after each
    // character. The characters come out in whatever layout (group) is selected. Throws on a
    // character the US layout has no key for.
    void typeKeys(const std::string& ascii, double gapSeconds = 0.0);

    // The text a selection ("CLIPBOARD", "PRIMARY") hands over as UTF-8, asked on a connection of
    // its own; nothing when no client owns it or none answers within `seconds`.
    std::optional<std::string> selectionText(const std::string& selection,
                                             double seconds = 2) const;

    // The XKB group (layout index) of the core keyboard, and selecting one.
    int currentGroup() const;
    void lockGroup(int group);

private:
    XServer() = default;
    struct Process {
        pid_t pid;
        std::string log;
    };
    const Process* find(pid_t pid) const;
    void forget(pid_t pid);
    Client waitForClient(pid_t pid, const std::string& textFile, const std::string& what);
    Client startToolkitClient(const char* program, const ToolkitClientOptions& options,
                              const std::vector<std::string>& env, const std::string& what);
    std::vector<unsigned long> clientWindows() const;

    pid_t xvfb_ = 0;
    std::string display_;
    std::string dir_;  // logs, client files; removed at the end
    Display* connection_ = nullptr;
    void* keyboard_ = nullptr;  // the XI1 device (XDevice*) of "Xvfb keyboard"
    void* mouse_ = nullptr;     // and of "Xvfb mouse"
    std::vector<Process> processes_;
    std::map<pid_t, std::string> finishedLogs_;  // logs of processes already reaped
    std::vector<Client> clients_;                // listed in _NET_CLIENT_LIST
    int spawned_ = 0;
};

}  // namespace tavix::test
