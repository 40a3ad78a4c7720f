// The quick settings popover: a frameless popup over the QuickSettingsModel with the health
// banner, the layouts, the automatic correction switch, the recent word, sensitivity, pause,
// the front application, the badge switch, the session counter and the footer. It redraws when
// the model publishes new values, calls only the model's actions, and closes when it loses the
// focus (a click elsewhere).
#pragma once

#include <QWidget>
#include <functional>

namespace tavix {

class QuickSettingsModel;

class QuickSettingsPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    explicit QuickSettingsPopover(QuickSettingsModel& model);
    ~QuickSettingsPopover() override;

    // Shows it next to the tray icon (`anchor`, empty when the tray does not tell) or else at
    // the pointer, inside the screen.
    void showNear(const QRect& anchor, const QPoint& pointer);
    // Called whenever it hides, whoever hid it.
    std::function<void()> onHidden;

    // Rebuilds the controls from the model's values (also on every model change).
    void rebuild();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QuickSettingsModel& model_;
    QWidget* content_ = nullptr;
};

}  // namespace tavix
