#include "support/DesktopEntries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace tavix {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".desktop";

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

struct ParsedFile {
    bool hasEntry = false;
    bool application = false;
    bool hidden = false;
    std::string name;
    std::string localizedName;
    std::string icon;
};

ParsedFile parse(const std::string& path, std::string_view language) {
    ParsedFile file;
    std::ifstream in(path);
    const std::string localizedKey = "Name[" + std::string(language) + "]";
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            if (inEntry) break;  // the entry's group ended
            inEntry = text == "[Desktop Entry]";
            file.hasEntry = file.hasEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value =
            desktopEntryUnescaped(trimmed(std::string_view(text).substr(equals + 1)));
        if (key == "Type") file.application = value == "Application";
        if (key == "Hidden") file.hidden = value == "true";
        if (key == "Name") file.name = value;
        if (key == localizedKey) file.localizedName = value;
        if (key == "Icon") file.icon = value;
    }
    return file;
}

bool endsWithSuffix(std::string_view name) {
    return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// The id of a file that lies under `directory`, or nothing.
std::optional<std::string> idUnder(const fs::path& file, const fs::path& directory) {
    const fs::path relative =
        file.lexically_normal().lexically_relative(directory.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::string id = relative.string();
    id.resize(id.size() - kSuffix.size());
    for (char& c : id)
        if (c == '/') c = '-';
    return id;
}

}  // namespace

std::string desktopEntryUnescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

std::vector<std::string> applicationDirectories() {
    std::vector<std::string> dirs;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome) {
        dirs.push_back(dataHome);
    } else if (home && *home) {
        dirs.push_back(std::string(home) + "/.local/share");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        const std::string dir = list.substr(start, colon - start);
        if (!dir.empty()) dirs.push_back(dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    for (std::string& dir : dirs) dir += "/applications";
    return dirs;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::string id,
                                             std::string_view language) {
    const ParsedFile file = parse(path, language);
    if (!file.hasEntry || !file.application || file.hidden) return std::nullopt;
    DesktopEntry entry;
    entry.name = !file.localizedName.empty() ? file.localizedName
                 : !file.name.empty()        ? file.name
                                             : id;
    entry.id = std::move(id);
    entry.icon = file.icon;
    return entry;
}

std::optional<std::string> desktopFileID(const std::string& path,
                                         const std::vector<std::string>& directories) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    if (!endsWithSuffix(name)) return std::nullopt;
    for (const std::string& directory : directories) {
        if (auto id = idUnder(file, directory)) return id;
    }
    return name.substr(0, name.size() - kSuffix.size());
}

std::map<std::string, DesktopEntry> installedApplications(
    const std::vector<std::string>& directories, std::string_view language) {
    std::map<std::string, DesktopEntry> entries;
    std::set<std::string> decided;  // ids an earlier directory has, shown or deleted
    for (const std::string& directory : directories) {
        std::error_code error;
        fs::recursive_directory_iterator it(directory,
                                            fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            if (!endsWithSuffix(it->path().filename().string()) ||
                !it->is_regular_file(typeError)) {
                continue;
            }
            std::optional<std::string> id = idUnder(it->path(), directory);
            if (!id || !decided.insert(*id).second) continue;
            if (auto entry = readDesktopEntry(it->path().string(), *id, language)) {
                entries.emplace(*id, std::move(*entry));
            }
        }
    }
    return entries;
}

}  // namespace tavix
