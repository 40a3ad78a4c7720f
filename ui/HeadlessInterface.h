// The user interface without a toolkit: it keeps what a drawn one would show (the title, the
// tool tip, the menu, whether the popover is open, the badge, the windows asked for) so tests
// can look at it and click it, and, when logging, tells the log what changed. `tavix` uses it
// where no tray is drawn; the simulated desktop's runs use it quietly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/StatusItem.h"

namespace tavix {

class HeadlessInterface : public StatusItem, public CursorOverlay, public ApplicationWindows {
public:
    explicit HeadlessInterface(bool logs) : logs_(logs) {}

    UserInterface userInterface() { return {this, this, this}; }

    // StatusItem
    void setTitle(const std::string& title) override;
    void setToolTip(const std::optional<std::string>& toolTip) override;
    void setClickHandler(std::function<void(StatusClick)> handler) override;
    void popUpMenu(const std::vector<StatusMenuItem>& items) override;
    void setPopoverHandlers(std::function<void()> didShow, std::function<void()> didClose) override;
    void showPopover(QuickSettingsModel& model) override;
    void closePopover() override;
    bool isPopoverShown() const override { return model_ != nullptr; }

    // CursorOverlay
    void showLayoutCode(const std::string& code) override;

    // ApplicationWindows
    void showSettings() override;
    void showStatistics() override;
    void showWelcome() override;
    bool shouldShowWelcome() override { return false; }

    // What a user would see, and a user's hands.
    const std::string& title() const { return title_; }
    const std::optional<std::string>& toolTip() const { return toolTip_; }
    const std::vector<StatusMenuItem>& menu() const { return menu_; }
    QuickSettingsModel* popoverModel() const { return model_; }
    const std::vector<std::string>& badges() const { return badges_; }
    const std::vector<std::string>& windowsShown() const { return windows_; }
    void click(StatusClick click);
    // Chooses the item of the menu last popped up; false when it has none of that title.
    bool chooseMenuItem(const std::string& title);
    // The popover loses the focus and closes itself.
    void dismissPopover() { closePopover(); }

private:
    void showWindow(const char* name);

    const bool logs_;
    std::string title_;
    std::optional<std::string> toolTip_;
    std::function<void(StatusClick)> clickHandler_;
    std::vector<StatusMenuItem> menu_;
    std::function<void()> didShow_;
    std::function<void()> didClose_;
    QuickSettingsModel* model_ = nullptr;
    std::vector<std::string> badges_;
    std::vector<std::string> windows_;
};

}  // namespace tavix
