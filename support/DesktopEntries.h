// The installed applications as their desktop files describe them (freedesktop Desktop Entry
// files): where they lie, their ids and names. The X11 workspace names applications by them and
// the excluded-apps editor shows them. The identifier is the desktop-file id, the name
// of the file less ".desktop", relative to its applications directory with '/' turned into '-'
// ("org.gnome.gedit" for /usr/share/applications/org.gnome.gedit.desktop,
// "kde-org.kde.kate" for …/applications/kde/org.kde.kate.desktop), as the workspace names the
// frontmost application.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

struct DesktopEntry {
    std::string id;
    std::string name;  // Name= in the interface language when the file has it; else the id
    std::string icon;  // Icon=: a theme icon name or an absolute path; may be empty
    bool operator==(const DesktopEntry&) const = default;
};

// The directories that hold desktop files, the user's first: $XDG_DATA_HOME (else
// ~/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share:/usr/share), each with
// "/applications" added.
std::vector<std::string> applicationDirectories();

// The application entry of one desktop file, or nothing when the file cannot be read, has no
// [Desktop Entry] group, is not of Type=Application or is Hidden=true (deleted by the user).
// `language` picks Name[language]= ("de") over Name=.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::string id,
                                             std::string_view language);

// The desktop-file id of `path`: relative to the first of `directories` that holds it, else
// the file's own name; nothing when the name does not end in ".desktop".
std::optional<std::string> desktopFileID(const std::string& path,
                                         const std::vector<std::string>& directories);

// Every application in `directories`, by id. An id found in an earlier directory hides the same
// id in later ones, a deleted (Hidden) one included: the user's own files override the system's.
std::map<std::string, DesktopEntry> installedApplications(
    const std::vector<std::string>& directories, std::string_view language);

// A desktop entry's string value with its escapes (\s \n \t \r \\) resolved.
std::string desktopEntryUnescaped(std::string_view value);

}  // namespace tavix
