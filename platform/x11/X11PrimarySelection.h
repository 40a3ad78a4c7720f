// The selection of the application in front as X11's PRIMARY selection hands it over: for
// applications whose text cannot be read over AT-SPI. Only a selection owned by the same client
// as the focused window counts, so text selected earlier in another window is never taken for
// it. One connection of its own, used by one caller at a time.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/SystemServices.h"

namespace tavix {

class X11Display;

class X11PrimarySelection : public SelectionSource {
public:
    // nullptr and the reason in `error` when the display cannot be opened.
    static std::unique_ptr<X11PrimarySelection> open(const std::string& displayName,
                                                     std::string& error);
    ~X11PrimarySelection() override;

    std::optional<std::string> focusedSelection(double timeout) override;

    // Longer selections are not handed over in one piece (INCR) and are left alone: nobody
    // converts pages of text with a hotkey.
    static constexpr long kMaxBytes = 65536;

private:
    explicit X11PrimarySelection(std::unique_ptr<X11Display> display);
    // The window that has the keyboard focus: the window manager's active window, else the
    // server's input focus.
    unsigned long focusedWindow();
    bool waitForAnswer(double timeout);

    std::mutex lock_;
    std::unique_ptr<X11Display> display_;
    unsigned long window_ = 0;  // receives the converted selection
    unsigned long resourceMask_ = 0;
};

}  // namespace tavix
