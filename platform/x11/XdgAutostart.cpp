#include "platform/x11/XdgAutostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/DesktopEntries.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "tavix.desktop";
// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that must be escaped with a backslash inside quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The string-value escapes of a desktop file, both ways.
std::string escapeString(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

struct Entry {
    std::string exec;
    bool hidden = false;
    bool gnomeDisabled = false;
};

std::optional<Entry> readEntry(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Entry entry;
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            if (inEntry) break;
            inEntry = text == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inEntry || equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value = trimmed(std::string_view(text).substr(equals + 1));
        if (key == "Exec") entry.exec = value;
        if (key == "Hidden") entry.hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") entry.gnomeDisabled = value == "false";
    }
    return entry;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

std::string userAutostartDirectory() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome == '/') return std::string(configHome) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/autostart";
}

// Writes `contents` to `path` through a temporary file in the same directory, so a reader (the
// desktop at the next login) sees the old entry or the new one, never half of one.
bool writeAtomically(const std::string& path, const std::string& contents, std::string& error) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = systemError("Cannot write in " + fs::path(path).parent_path().string(), errno);
        return false;
    }
    const auto fail = [&](const std::string& what) {
        error = systemError(what, errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    };
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("Cannot write " + temporary);
        written += static_cast<std::size_t>(n);
    }
    if (fchmod(fd, 0644) != 0) return fail("Cannot set the mode of " + temporary);
    if (fsync(fd) != 0) return fail("Cannot write " + temporary);
    if (close(fd) != 0) {
        error = systemError("Cannot write " + temporary, errno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("Cannot replace " + path, errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

XdgAutostart::XdgAutostart(std::string executable, std::string autostartDirectory)
    : executable_(std::move(executable)),
      directory_(std::move(autostartDirectory)),
      entryPath_(directory_ + "/" + kFileName) {}

std::unique_ptr<XdgAutostart> XdgAutostart::forThisProgram() {
    std::string executable;
    if (const char* appImage = std::getenv("APPIMAGE"); appImage && *appImage == '/') {
        executable = appImage;
    } else {
        std::error_code error;
        executable = fs::read_symlink("/proc/self/exe", error).string();
    }
    return std::make_unique<XdgAutostart>(std::move(executable), userAutostartDirectory());
}

LoginItemStatus XdgAutostart::status() {
    const std::optional<Entry> entry = readEntry(entryPath_);
    if (!entry || entry->hidden || entry->gnomeDisabled) return LoginItemStatus::notRegistered;
    const std::string program = programOfExecValue(entry->exec);
    if (program.empty() || !sameFile(program, executable_)) return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

bool XdgAutostart::registerItem(std::string& error) {
    if (executable_.empty() || executable_[0] != '/') {
        error = "The path of the running program is unknown";
        return false;
    }
    std::error_code createError;
    fs::create_directories(directory_, createError);
    if (createError) {
        error = "Cannot create " + directory_ + ": " + createError.message();
        return false;
    }
    const std::string contents =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Tavix\n"
        "Comment=Fixes words typed in the wrong keyboard layout\n"
        "Exec=" +
        execValue(executable_) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return writeAtomically(entryPath_, contents, error);
}

bool XdgAutostart::unregisterItem(std::string& error) {
    if (unlink(entryPath_.c_str()) == 0 || errno == ENOENT) return true;
    error = systemError("Cannot remove " + entryPath_, errno);
    return false;
}

std::string XdgAutostart::execValue(const std::string& executable) {
    const bool quote =
        executable.empty() || executable.find_first_of(kReserved) != std::string::npos;
    std::string argument;
    if (quote) argument += '"';
    for (char c : executable) {
        if (c == '%') {
            argument += "%%";  // a lone % starts a field code
            continue;
        }
        if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) argument += '\\';
        argument += c;
    }
    if (quote) argument += '"';
    return escapeString(argument);
}

std::string XdgAutostart::programOfExecValue(const std::string& value) {
    const std::string text = desktopEntryUnescaped(value);
    std::string program;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return {};
    const bool quoted = text[i] == '"';
    if (quoted) ++i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"') return program;
        if (!quoted && c == ' ') break;
        if (quoted && c == '\\' && i + 1 < text.size()) {
            program += text[++i];
        } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            program += text[++i];
        } else {
            program += c;
        }
    }
    return quoted ? std::string() : program;  // a quote never closed
}

}  // namespace tavix
