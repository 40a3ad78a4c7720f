// The welcome window over a WelcomeModel: what Tavix does, the keyboard access it needs, and the
// choices to start with, one step at a time. While it is shown it asks the model's onRefresh
// every second, so a permission granted outside Tavix shows up without a click. Main thread
// only.
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace tavix {

class WelcomeModel;

class WelcomeWindow {
public:
    struct Options {
        int refreshIntervalMs = 1000;
    };

    // The model must outlive the window; the window is its observer while the window lives.
    explicit WelcomeWindow(WelcomeModel& model);
    WelcomeWindow(WelcomeModel& model, Options options);
    ~WelcomeWindow();
    WelcomeWindow(const WelcomeWindow&) = delete;
    WelcomeWindow& operator=(const WelcomeWindow&) = delete;

    // The first call refreshes the model and builds the window; later calls show it again and
    // bring it to the front.
    void show();
    // Null until the first show().
    QWidget* window() const;

    // Called when the window closes, by the user or after the last step's Done (which calls the
    // model's onFinish first). Neither may destroy this object synchronously: the window is
    // still handling the click or the close.
    std::function<void()> onClose;

private:
    struct Parts;
    void build();
    void sync();
    void finish();

    WelcomeModel& model_;
    Options options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavix
