#include "ui/qt/QtInterface.h"

#include <QWidget>
#include <stdexcept>

#include "ui/qt/CursorBadge.h"
#include "ui/qt/StatisticsWindow.h"
#include "ui/qt/TrayStatusItem.h"
#include "ui/qt/WelcomeWindow.h"

namespace tavix {

QtInterface::QtInterface(Options options)
    : options_(std::move(options)),
      tray_(std::make_unique<TrayStatusItem>()),
      badge_(std::make_unique<CursorBadge>()) {
    if (!options_.settings) throw std::invalid_argument("QtInterface needs the settings");
    // Named, so that tests and window lists can tell it.
    if (QWidget* badge = badge_->window()) badge->setWindowTitle("Tavix layout badge");
}

QtInterface::~QtInterface() = default;

UserInterface QtInterface::userInterface() {
    return {tray_.get(), badge_.get(), this, &welcomeModel_};
}

void QtInterface::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ =
            std::make_unique<SettingsWindow>(*options_.settings, options_.settingsServices);
    }
    settingsWindow_->show();
}

void QtInterface::showStatistics() {
    if (!statisticsWindow_) {
        statisticsWindow_ = std::make_unique<StatisticsWindow>(options_.statistics);
    }
    statisticsWindow_->show();
}

void QtInterface::showWelcome() {
    if (!welcomeWindow_) {
        welcomeWindow_ = std::make_unique<WelcomeWindow>(welcomeModel_);
        welcomeWindow_->onClose = [this] {
            if (welcomeClosed_) welcomeClosed_();
        };
    }
    welcomeWindow_->show();
}

bool QtInterface::shouldShowWelcome() {
    return WelcomeModel::shouldShowWelcome(*options_.settings, options_.channel,
                                           options_.suppressWelcome);
}

void QtInterface::setWelcomeCloseHandler(std::function<void()> handler) {
    welcomeClosed_ = std::move(handler);
}

}  // namespace tavix
