#include "ui/qt/QtApplication.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdlib>

#include "ui/qt/DesktopColorScheme.h"
#include "ui/qt/QtRunLoop.h"

namespace tavix {

struct QtApplication::Impl {
    // QApplication keeps references to argc and argv for its whole life.
    int argc = 1;
    char name[6] = "tavix";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    std::shared_ptr<QtRunLoop> loop;
    std::unique_ptr<DesktopColorScheme> colors;
};

QtApplication::QtApplication() : impl_(std::make_unique<Impl>()) {}

QtApplication::~QtApplication() {
    impl_->colors.reset();
    impl_->loop.reset();
    impl_->application.reset();
}

std::unique_ptr<QtApplication> QtApplication::start(const std::string& display, std::string& error,
                                                    SettingReader readSetting) {
    if (QCoreApplication::instance()) {
        error = "Qt is already running in this process";
        return nullptr;
    }
    // Tavix reads and types keys through X11; its windows go to the same display.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt's own XInput2 handling trips over the device-changed events that our keyboard grabs
    // cause (a null scrolling device in Qt 6.4); our windows need only the core pointer events.
    setenv("QT_XCB_NO_XI2", "1", 1);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::unique_ptr<QtApplication> started(new QtApplication());
    Impl& impl = *started->impl_;
    impl.application = std::make_unique<QApplication>(impl.argc, impl.argv);
    QApplication::setApplicationName("Tavix");
    QApplication::setDesktopFileName("tavix");
    // Closing the last window leaves the tray and the keyboard work running.
    QApplication::setQuitOnLastWindowClosed(false);
    impl.loop = QtRunLoop::create();
    impl.colors = DesktopColorScheme::follow(readSetting);
    return started;
}

std::shared_ptr<RunLoop> QtApplication::mainLoop() const {
    return impl_->loop;
}

bool QtApplication::hasSystemTray() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace tavix
