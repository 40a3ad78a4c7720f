// The application's surfaces on the desktop, as the application shell sees them: the status
// item in the panel (its title, tool tip, clicks, small menu and popover), the badge at the
// cursor, and the windows. A toolkit implements them; the shell never names a toolkit.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavix {

class QuickSettingsModel;
class WelcomeModel;

enum class StatusClick { left, right, controlLeft };

struct StatusMenuItem {
    std::string title;  // empty: a separator
    std::string keyEquivalent;
    std::function<void()> action;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setToolTip(const std::optional<std::string>& toolTip) = 0;
    // Every click on the item.
    virtual void setClickHandler(std::function<void(StatusClick)> handler) = 0;
    // Pops up a menu under the item.
    virtual void popUpMenu(const std::vector<StatusMenuItem>& items) = 0;

    // The popover over `model`, next to the item. `didShow` and `didClose` are called when it
    // opens and when it closes, whoever closed it (it closes itself when it loses the focus).
    virtual void setPopoverHandlers(std::function<void()> didShow,
                                    std::function<void()> didClose) = 0;
    virtual void showPopover(QuickSettingsModel& model) = 0;
    virtual void closePopover() = 0;
    virtual bool isPopoverShown() const = 0;
};

// The layout badge shown near the text cursor when the layout changes.
class CursorOverlay {
public:
    virtual ~CursorOverlay() = default;
    virtual void showLayoutCode(const std::string& code) = 0;
};

// The windows the status item's menu and popover open.
class ApplicationWindows {
public:
    virtual ~ApplicationWindows() = default;
    virtual void showSettings() = 0;
    virtual void showStatistics() = 0;
    virtual void showWelcome() = 0;
    // Whether the welcome window should open at this start.
    virtual bool shouldShowWelcome() = 0;
    // Called when the welcome window closes (after Done too).
    virtual void setWelcomeCloseHandler(std::function<void()> handler) { (void)handler; }
};

// What a toolkit hands the shell. Only the status item is required.
struct UserInterface {
    StatusItem* statusItem = nullptr;
    CursorOverlay* cursorOverlay = nullptr;
    ApplicationWindows* windows = nullptr;
    // The welcome window's model: the shell fills it and installs its actions.
    WelcomeModel* welcome = nullptr;
};

}  // namespace tavix
