#include "ui/HeadlessInterface.h"

#include "support/Log.h"

namespace tavix {

void HeadlessInterface::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    if (logs_) log::info(LogCategory::app, "Status: {}", title);
}

void HeadlessInterface::setToolTip(const std::optional<std::string>& toolTip) {
    if (toolTip == toolTip_) return;
    toolTip_ = toolTip;
    if (logs_ && toolTip) log::info(LogCategory::app, "Status: {}", *toolTip);
}

void HeadlessInterface::setClickHandler(std::function<void(StatusClick)> handler) {
    clickHandler_ = std::move(handler);
}

void HeadlessInterface::popUpMenu(const std::vector<StatusMenuItem>& items) {
    menu_ = items;
}

void HeadlessInterface::setPopoverHandlers(std::function<void()> didShow,
                                           std::function<void()> didClose) {
    didShow_ = std::move(didShow);
    didClose_ = std::move(didClose);
}

void HeadlessInterface::showPopover(QuickSettingsModel& model) {
    if (model_) return;
    model_ = &model;
    if (didShow_) didShow_();
}

void HeadlessInterface::closePopover() {
    if (!model_) return;
    model_ = nullptr;
    if (didClose_) didClose_();
}

void HeadlessInterface::showLayoutCode(const std::string& code) {
    badges_.push_back(code);
}

void HeadlessInterface::showWindow(const char* name) {
    windows_.emplace_back(name);
    if (logs_) {
        log::info(LogCategory::app,
                  "The {} window needs the graphical interface, which this build does not "
                  "have; `tavix defaults` reads and changes the settings",
                  name);
    }
}

void HeadlessInterface::showSettings() {
    showWindow("settings");
}

void HeadlessInterface::showStatistics() {
    showWindow("statistics");
}

void HeadlessInterface::showWelcome() {
    showWindow("welcome");
}

void HeadlessInterface::click(StatusClick click) {
    if (clickHandler_) clickHandler_(click);
}

bool HeadlessInterface::chooseMenuItem(const std::string& title) {
    for (const StatusMenuItem& item : menu_) {
        if (item.title == title && item.action) {
            // The menu closes before its action runs.
            std::function<void()> action = item.action;
            menu_.clear();
            action();
            return true;
        }
    }
    return false;
}

}  // namespace tavix
