// The editor of the applications where auto-switching is off (excludedApps): their identifiers
// (desktop-file ids, as the workspace names applications) shown by name and icon from their
// desktop files or the running applications, sorted by name and filtered by a search on name
// or identifier. An identifier is added by hand, from the running applications (a menu whose
// entries toggle), or by choosing a desktop file. Changes made elsewhere while the editor is
// open show at once. Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemServices.h"
#include "support/DesktopEntries.h"

namespace tavix {

class SettingsStore;

class ExcludedAppsEditor final : public QDialog {
    Q_OBJECT

public:
    struct Options {
        // The running applications, asked each time the menu opens. Missing: none.
        std::function<std::vector<RunningApplication>()> runningApplications;
        // Where the desktop files are. Empty: applicationDirectories().
        std::vector<std::string> applicationDirectories;
        // Asks for a desktop file; nullopt when the user cancels. Missing: an open dialog.
        std::function<std::optional<std::string>(QWidget* parent)> chooseDesktopFile;
    };

    ExcludedAppsEditor(SettingsStore& settings, Options options, QWidget* parent = nullptr);
    ~ExcludedAppsEditor() override;

private:
    struct Parts;
    void refresh();
    void fillRunningMenu();
    void addIdentifier(const std::string& id);
    void toggle(const std::string& id);
    void removeSelected();
    void browse();
    std::string nameOf(const std::string& id) const;

    SettingsStore& settings_;
    Options options_;
    std::map<std::string, DesktopEntry> installed_;
    std::map<std::string, std::string> runningNames_;  // by id, from the last look
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavix
