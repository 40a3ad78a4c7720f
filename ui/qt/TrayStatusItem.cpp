#include "ui/qt/TrayStatusItem.h"

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/StatusLog.h"
#include "ui/qt/QuickSettingsPopover.h"

namespace tavix {
namespace {

constexpr std::string_view kPauseMark = "⏸";
constexpr std::string_view kWarningMark = "⚠️";

enum class Mark { none, paused, warning };

std::pair<Mark, std::string> splitTitle(std::string title) {
    if (title.starts_with(kWarningMark)) return {Mark::warning, title.substr(kWarningMark.size())};
    if (title.starts_with(kPauseMark)) return {Mark::paused, title.substr(kPauseMark.size())};
    return {Mark::none, title};
}

// The sizes panels ask for; each is drawn for its own size rather than scaled.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};

}  // namespace

TrayStatusItem::TrayStatusItem() {
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
}

TrayStatusItem::~TrayStatusItem() {
    if (menu_) delete menu_.data();
}

QPixmap TrayStatusItem::iconPixmap(const std::string& title, int size, qreal ratio) {
    const auto [mark, code] = splitTitle(title);
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A dark rounded plate with light text reads on light and dark panels alike.
    const QRectF plate(0.5, size * 0.12, size - 1.0, size * 0.76);
    const qreal radius = size * 0.18;
    QColor fill = mark == Mark::warning ? QColor(0xb3, 0x26, 0x1e) : QColor(0x2b, 0x2f, 0x36);
    if (mark == Mark::paused) fill = QColor(0x6b, 0x6f, 0x76);
    QPainterPath path;
    path.addRoundedRect(plate, radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(QColor(255, 255, 255, 90), std::max(1.0, size / 24.0)));
    painter.drawPath(path);

    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(std::max(7, static_cast<int>(size * (code.size() > 2 ? 0.36 : 0.46))));
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, QString::fromStdString(code));

    if (mark != Mark::none) {
        // The mark in the lower right corner, on a disc of its own.
        const qreal d = size * 0.46;
        const QRectF disc(size - d, size - d, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark == Mark::warning ? QColor(0xf5, 0xc2, 0x11)
                                               : QColor(0xf0, 0x8c, 0x00));
        painter.drawEllipse(disc);
        painter.setBrush(mark == Mark::warning ? QColor(0x20, 0x20, 0x20) : Qt::white);
        if (mark == Mark::paused) {
            const qreal barW = d * 0.16;
            const qreal barH = d * 0.46;
            const qreal top = disc.center().y() - barH / 2;
            painter.drawRect(QRectF(disc.center().x() - barW * 1.5, top, barW, barH));
            painter.drawRect(QRectF(disc.center().x() + barW * 0.5, top, barW, barH));
        } else {
            const qreal w = d * 0.14;
            painter.drawRect(QRectF(disc.center().x() - w / 2, disc.top() + d * 0.2, w, d * 0.36));
            painter.drawRect(QRectF(disc.center().x() - w / 2, disc.top() + d * 0.64, w, w));
        }
    }
    return pixmap;
}

void TrayStatusItem::setTitle(const std::string& title) {
    if (title == title_ && tray_.isVisible()) return;
    title_ = title;
    logStatusTitle(title);
    QIcon icon;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    for (int size : kIconSizes) {
        icon.addPixmap(iconPixmap(title, size, 1.0));
        if (ratio > 1.0) icon.addPixmap(iconPixmap(title, size, ratio));
    }
    tray_.setIcon(icon);
    updateToolTip();
    if (!tray_.isVisible()) tray_.show();
}

void TrayStatusItem::setToolTip(const std::optional<std::string>& toolTip) {
    toolTip_ = toolTip;
    updateToolTip();
}

void TrayStatusItem::updateToolTip() {
    // The tray shows the layout when there is nothing to warn of.
    const auto [mark, code] = splitTitle(title_);
    std::string text = "Tavix — " + code;
    if (toolTip_) text += "\n" + *toolTip_;
    tray_.setToolTip(QString::fromStdString(text));
}

void TrayStatusItem::setClickHandler(std::function<void(StatusClick)> handler) {
    clickHandler_ = std::move(handler);
}

void TrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason) {
    if (!clickHandler_) return;
    switch (reason) {
        case QSystemTrayIcon::Context:
            clickHandler_(StatusClick::right);
            break;
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            clickHandler_(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier
                              ? StatusClick::controlLeft
                              : StatusClick::left);
            break;
        default:
            break;
    }
}

void TrayStatusItem::popUpMenu(const std::vector<StatusMenuItem>& items) {
    if (menu_) delete menu_.data();
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const StatusMenuItem& item : items) {
        if (item.title.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        if (!item.keyEquivalent.empty()) {
            action->setShortcut(
                QKeySequence("Ctrl+" + QString::fromStdString(item.keyEquivalent).toUpper()));
        }
        std::function<void()> run = item.action;
        QObject::connect(action, &QAction::triggered, menu, [run] {
            if (run) run();
        });
    }
    menu_ = menu;
    menu->popup(QCursor::pos());
}

void TrayStatusItem::setPopoverHandlers(std::function<void()> didShow,
                                        std::function<void()> didClose) {
    didShow_ = std::move(didShow);
    didClose_ = std::move(didClose);
}

void TrayStatusItem::showPopover(QuickSettingsModel& model) {
    if (!popover_) {
        popover_ = std::make_unique<QuickSettingsPopover>(model);
        popover_->onHidden = [this] {
            if (didClose_) didClose_();
        };
    }
    if (popover_->isVisible()) return;
    popover_->showNear(tray_.geometry(), QCursor::pos());
    if (didShow_) didShow_();
}

void TrayStatusItem::closePopover() {
    if (popover_ && popover_->isVisible()) popover_->hide();
}

bool TrayStatusItem::isPopoverShown() const {
    return popover_ && popover_->isVisible();
}

}  // namespace tavix
