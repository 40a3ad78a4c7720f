// The text field the X11 tests type into. Two modes:
//
//   tavix-x11-test-client [--name NAME] [--class CLASS] FILE
//       An Xlib window holding one line of text, read through an input method
//       (Xutf8LookupString), so every XKB group and Cyrillic arrive as the user would see them.
//   tavix-x11-test-client --terminal FILE
//       The program run inside xterm: reads the terminal in raw mode.
//
// Either way the whole text is written to FILE after every change, through a temporary file and
// a rename, so a reader never sees half of it. Before the first (empty) FILE appears,
// FILE.window holds the id of the window to focus: that is the harness's sign that the client is
// ready for keys.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "ClientFiles.h"

namespace {

void announceReady(const std::string& file, unsigned long window) {
    writeAtomically(file + ".window", std::to_string(window) + "\n");
    writeAtomically(file, "");
}

// Removes the last UTF-8 code point: a Backspace deletes a character, not a byte.
void eraseLastCharacter(std::string& text) {
    if (text.empty()) return;
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
}

// Text a key adds: printable characters only (a Tab, Escape or Ctrl-letter changes nothing).
std::string printable(const std::string& typed) {
    std::string kept;
    for (char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) kept += c;
    }
    return kept;
}

int runWindow(const std::string& file, const std::string& name, const std::string& className) {
    // The local input method (no server under Xvfb) still composes UTF-8 for any layout.
    if (!setlocale(LC_ALL, "C.UTF-8") || !XSupportsLocale()) {
        fprintf(stderr, "tavix-x11-test-client: the C.UTF-8 locale is not supported\n");
        return 1;
    }
    XSetLocaleModifiers("@im=none");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "tavix-x11-test-client: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 480, 60, 1,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "Tavix test client");

    XClassHint classHint;
    classHint.res_name = const_cast<char*>(name.c_str());
    classHint.res_class = const_cast<char*>(className.c_str());
    XSetClassHint(display, window, &classHint);

    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(display, window, &wmHints);

    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);

    XIM inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    XIC inputContext =
        inputMethod ? XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                XNClientWindow, window, XNFocusWindow, window, nullptr)
                    : nullptr;
    if (!inputContext) {
        fprintf(stderr, "tavix-x11-test-client: no input context\n");
        return 1;
    }
    long imEvents = 0;
    XGetICValues(inputContext, XNFilterEvents, &imEvents, nullptr);
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask | imEvents);
    XSetICFocus(inputContext);
    XMapWindow(display, window);

    std::string text;
    bool ready = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (XFilterEvent(&event, None)) continue;
        switch (event.type) {
            case MapNotify:
                if (!ready) {
                    ready = true;
                    announceReady(file, window);
                }
                break;
            case MappingNotify:
                // Someone rebound key codes (e.g. a spare key for a character): look keys up anew.
                XRefreshKeyboardMapping(&event.xmapping);
                break;
            case FocusIn:
                XSetICFocus(inputContext);
                break;
            case KeyPress: {
                char buffer[64];
                KeySym keysym = NoSymbol;
                Status status = 0;
                std::string typed;
                int length = Xutf8LookupString(inputContext, &event.xkey, buffer, sizeof buffer,
                                               &keysym, &status);
                if (status == XBufferOverflow) {
                    std::string large(static_cast<size_t>(length), '\0');
                    length = Xutf8LookupString(inputContext, &event.xkey, large.data(), length,
                                               &keysym, &status);
                    typed.assign(large.data(), static_cast<size_t>(length));
                } else if (status == XLookupChars || status == XLookupBoth) {
                    typed.assign(buffer, static_cast<size_t>(length));
                }
                const std::string before = text;
                if (keysym == XK_BackSpace) {
                    eraseLastCharacter(text);
                } else if (keysym == XK_Return || keysym == XK_KP_Enter) {
                    text += "\n";
                } else {
                    text += printable(typed);
                }
                if (text != before) writeAtomically(file, text);
                break;
            }
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                    XDestroyIC(inputContext);
                    XCloseIM(inputMethod);
                    XCloseDisplay(display);
                    return 0;
                }
                break;
            default:
                break;
        }
    }
}

// Inside xterm: the terminal hands us bytes as typed (raw mode: no echo, no line editing).
int runTerminal(const std::string& file) {
    termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) != 0) {
        perror("tcgetattr");
        return 1;
    }
    cfmakeraw(&mode);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
        perror("tcsetattr");
        return 1;
    }
    const char* windowId = getenv("WINDOWID");
    announceReady(file, windowId ? strtoul(windowId, nullptr, 10) : 0);

    std::string text;
    bool inEscape = false;  // an escape sequence (arrows, function keys) adds no text
    for (;;) {
        unsigned char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) return 0;  // the terminal went away
        const std::string before = text;
        for (ssize_t i = 0; i < count; ++i) {
            const unsigned char byte = bytes[i];
            if (inEscape) {
                // ESC [ … final byte, or ESC O x: the sequence ends at a letter or '~'.
                if ((byte >= 0x40 && byte <= 0x7E && byte != '[' && byte != 'O') || byte < 0x20) {
                    inEscape = false;
                }
                continue;
            }
            if (byte == 0x1B) {
                inEscape = true;
            } else if (byte == 0x7F || byte == 0x08) {
                eraseLastCharacter(text);
            } else if (byte == '\r' || byte == '\n') {
                text += "\n";
            } else if (byte >= 0x20) {
                text += static_cast<char>(byte);
            }
        }
        if (text != before) writeAtomically(file, text);
    }
}

int usage() {
    fprintf(stderr,
            "usage: tavix-x11-test-client [--name NAME] [--class CLASS] FILE\n"
            "       tavix-x11-test-client --terminal FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = "tavix-test-client";
    std::string className = "TavixTestClient";
    std::string file;
    bool terminal = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--name" && i + 1 < argc) {
            name = argv[++i];
        } else if (arg == "--class" && i + 1 < argc) {
            className = argv[++i];
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();
    return terminal ? runTerminal(file) : runWindow(file, name, className);
}
