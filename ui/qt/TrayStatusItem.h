// The status item as a system tray icon (StatusNotifierItem or XEmbed, whichever the desktop's
// tray speaks; Qt picks): the layout code drawn as the icon with the pause and warning marks, the
// tool tip, the click handling, the small menu and the quick settings popover next to the icon.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>
#include <string>

#include "ui/StatusItem.h"

class QMenu;

namespace tavix {

class QuickSettingsPopover;

class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    void setTitle(const std::string& title) override;
    void setToolTip(const std::optional<std::string>& toolTip) override;
    void setClickHandler(std::function<void(StatusClick)> handler) override;
    void popUpMenu(const std::vector<StatusMenuItem>& items) override;
    void setPopoverHandlers(std::function<void()> didShow, std::function<void()> didClose) override;
    void showPopover(QuickSettingsModel& model) override;
    void closePopover() override;
    bool isPopoverShown() const override;

    // The icon for a title ("EN", "⏸EN", "⚠️EN") at `size` device-independent pixels and the
    // given device pixel ratio.
    static QPixmap iconPixmap(const std::string& title, int size, qreal ratio = 1.0);
    QSystemTrayIcon& trayIcon() { return tray_; }
    QuickSettingsPopover* popover() const { return popover_.get(); }

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void updateToolTip();

    QSystemTrayIcon tray_;
    std::string title_;
    std::optional<std::string> toolTip_;
    std::function<void(StatusClick)> clickHandler_;
    std::function<void()> didShow_;
    std::function<void()> didClose_;
    std::unique_ptr<QuickSettingsPopover> popover_;
    QPointer<QMenu> menu_;
};

}  // namespace tavix
