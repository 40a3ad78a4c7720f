// The drawn interface as the application shell sees it: the tray status item with its popover,
// the badge at the pointer, and the settings, statistics and welcome windows, each made when
// first needed. Main thread only; Qt must be running (QtApplication).
#pragma once

#include <functional>
#include <memory>

#include "support/ReleaseChannel.h"
#include "ui/StatusItem.h"
#include "ui/WelcomeModel.h"
#include "ui/qt/SettingsWindow.h"

namespace tavix {

class CursorBadge;
class SettingsStore;
class StatisticsWindow;
class SwitchStatistics;
class TrayStatusItem;
class WelcomeWindow;

class QtInterface final : public ApplicationWindows {
public:
    struct Options {
        SettingsStore* settings = nullptr;  // required; outlives the interface
        ReleaseChannel channel = ReleaseChannel::stable;
        // Under a test runner the welcome window never opens by itself.
        bool suppressWelcome = false;
        std::shared_ptr<SwitchStatistics> statistics;
        SettingsWindowServices settingsServices;
    };

    explicit QtInterface(Options options);
    ~QtInterface() override;

    UserInterface userInterface();
    TrayStatusItem& trayItem() { return *tray_; }

    void showSettings() override;
    void showStatistics() override;
    void showWelcome() override;
    bool shouldShowWelcome() override;
    void setWelcomeCloseHandler(std::function<void()> handler) override;

private:
    Options options_;
    WelcomeModel welcomeModel_;
    std::function<void()> welcomeClosed_;
    std::unique_ptr<TrayStatusItem> tray_;
    std::unique_ptr<CursorBadge> badge_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<StatisticsWindow> statisticsWindow_;
    std::unique_ptr<WelcomeWindow> welcomeWindow_;
};

}  // namespace tavix
