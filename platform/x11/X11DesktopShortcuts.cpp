#include "platform/x11/X11DesktopShortcuts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>

#include "platform/x11/GSettings.h"
#include "platform/x11/X11Display.h"
#include "support/Log.h"

namespace tavix {
namespace {

constexpr const char* kKdeSection = "[KDE Keyboard Layout Switcher]";
constexpr const char* kGnomeKeys[] = {"switch-input-source", "switch-input-source-backward"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool desktopListNames(std::string_view list, std::initializer_list<std::string_view> names) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        const std::string_view entry = list.substr(start, colon - start);
        for (std::string_view name : names)
            if (equalsIgnoringCase(entry, name)) return true;
        if (colon == std::string_view::npos) return false;
        start = colon + 1;
    }
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The part of a KConfig list value before its first unescaped comma, unescaped; a tab (written
// "\t") separates the alternatives of one action.
std::vector<std::string> activeShortcuts(std::string_view value) {
    std::vector<std::string> shortcuts;
    std::string current;
    const auto finish = [&] {
        std::string shortcut = trimmed(current);
        if (!shortcut.empty() && shortcut != "none") shortcuts.push_back(std::move(shortcut));
        current.clear();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ',') break;
        if (c == '\t') {
            finish();
        } else if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            if (next == 't') {
                finish();
            } else {
                current += next == 's' ? ' ' : next;
            }
        } else {
            current += c;
        }
    }
    finish();
    return shortcuts;
}

std::string configHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome == '/') return configHome;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

}  // namespace

X11DesktopShortcuts::Options X11DesktopShortcuts::optionsFromEnvironment(std::string display) {
    Options options;
    options.display = std::move(display);
    if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP")) options.currentDesktop = desktop;
    return options;
}

X11DesktopShortcuts::X11DesktopShortcuts(Options options) : options_(std::move(options)) {
    if (options_.kdeShortcutsFile.empty()) {
        options_.kdeShortcutsFile = configHome() + "/kglobalshortcutsrc";
    }
}

DesktopShortcuts X11DesktopShortcuts::read() {
    DesktopShortcuts shortcuts;
    shortcuts.xkbOptions = readXkbOptions();
    if (desktopListNames(options_.currentDesktop, {"GNOME", "Unity"})) {
        shortcuts.gnomeInputSourceSwitch = readGnomeAccelerators();
    }
    if (desktopListNames(options_.currentDesktop, {"KDE"})) {
        shortcuts.kdeLayoutSwitch = readKdeShortcuts();
    }
    return shortcuts;
}

std::vector<std::string> X11DesktopShortcuts::xkbOptionsOfRulesNames(std::string_view property) {
    std::vector<std::string> options;
    std::size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        const std::size_t end = property.find('\0', start);
        if (end == std::string_view::npos) return options;
        start = end + 1;
    }
    std::string_view list = property.substr(start);
    list = list.substr(0, list.find('\0'));
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string option = trimmed(list.substr(0, comma));
        if (!option.empty()) options.push_back(std::move(option));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return options;
}

std::vector<std::string> X11DesktopShortcuts::kdeLayoutShortcuts(std::string_view fileText) {
    std::vector<std::string> shortcuts;
    std::istringstream in{std::string(fileText)};
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            inSection = text == kKdeSection;
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inSection || equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        if (key.starts_with("_k_")) continue;  // the component's own name, not an action
        for (std::string& shortcut : activeShortcuts(std::string_view(text).substr(equals + 1))) {
            shortcuts.push_back(std::move(shortcut));
        }
    }
    return shortcuts;
}

std::vector<std::string> X11DesktopShortcuts::readXkbOptions() const {
    std::string error;
    std::unique_ptr<X11Display> display = X11Display::open(options_.display, error);
    if (!display) {
        log::info(LogCategory::app, "The XKB options are not read: {}", error);
        return {};
    }
    Display* x = display->get();
    const Atom names = XInternAtom(x, "_XKB_RULES_NAMES", True);
    if (names == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(x, DefaultRootWindow(x), names, 0, 4096, False, XA_STRING,
                                          &type, &format, &count, &remaining, &data);
    std::string value;
    if (status == Success && data && type == XA_STRING && format == 8) {
        value.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return xkbOptionsOfRulesNames(value);
}

std::vector<std::string> X11DesktopShortcuts::readGnomeAccelerators() const {
    std::vector<std::string> accelerators;
    for (const char* key : kGnomeKeys) {
        if (auto values = gsettings::readStrings(options_.gnomeSchema, key)) {
            accelerators.insert(accelerators.end(), values->begin(), values->end());
        }
    }
    return accelerators;
}

std::vector<std::string> X11DesktopShortcuts::readKdeShortcuts() const {
    std::ifstream in(options_.kdeShortcutsFile);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return kdeLayoutShortcuts(text.str());
}

}  // namespace tavix
