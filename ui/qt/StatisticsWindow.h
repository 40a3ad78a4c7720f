// The statistics window: the session's report (ui/StatisticsReport.h) as selectable monospace
// text, refreshed every 2 s while it is shown, with buttons to copy it and to save it as a text
// file. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tavix {

class SwitchStatistics;

class StatisticsWindow {
public:
    struct Options {
        int refreshIntervalMs = 2000;
        // How long the title says the text was copied.
        int copiedTitleMs = 1500;
        // Asks where to save, proposing `proposedName`; nullopt when the user cancels. Missing:
        // a save dialog.
        std::function<std::optional<std::string>(QWidget* parent, const std::string& proposedName)>
            chooseSavePath;
        // A record's time as shown in the report. Missing: local time as HH:mm:ss.
        std::function<std::string(double unixTime)> formatTime;
    };

    static constexpr const char* kTitle = "Tavix Statistics";
    static constexpr const char* kCopiedTitle = "Tavix Statistics — Copied!";
    static constexpr const char* kProposedFileName = "tavix-statistics.txt";

    explicit StatisticsWindow(std::shared_ptr<SwitchStatistics> statistics);
    StatisticsWindow(std::shared_ptr<SwitchStatistics> statistics, Options options);
    ~StatisticsWindow();
    StatisticsWindow(const StatisticsWindow&) = delete;
    StatisticsWindow& operator=(const StatisticsWindow&) = delete;

    // Opens the window (built on the first call) with a fresh report, or raises it.
    void show();
    // Reads the statistics again; the text is replaced only when the report changed, so a
    // selection and the scroll position survive the periodic refresh.
    void refresh();
    // Null until the first show().
    QWidget* window() const;

private:
    struct Parts;
    void build();
    void copyToClipboard();
    void saveToFile();

    std::shared_ptr<SwitchStatistics> statistics_;
    Options options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavix
