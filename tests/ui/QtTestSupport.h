// The one QApplication of the interface tests, on Qt's offscreen platform unless the environment
// names another (QT_QPA_PLATFORM=xcb on a test X server for screenshots).
#pragma once

#include <QApplication>

namespace tavix::uitest {

QApplication& application();

// Runs Qt's events until `done` or `seconds` have passed; whether `done` came true.
template <typename Done>
bool processEventsUntil(Done done, double seconds = 5.0);

}  // namespace tavix::uitest

#include <QElapsedTimer>

namespace tavix::uitest {

template <typename Done>
bool processEventsUntil(Done done, double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace tavix::uitest
