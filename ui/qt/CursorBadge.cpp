#include "ui/qt/CursorBadge.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tavix {
namespace {

constexpr double kCornerRadius = 6;
constexpr double kBorderWidth = 1.5;
constexpr int kPaddingX = 5;
constexpr int kPaddingY = 2;
constexpr int kFontPointSize = 10;
// GNOME's accent blue, for palettes whose highlight is too pale to carry white text.
const QColor kFallbackBlue(0x35, 0x84, 0xe4);

class BadgeWidget final : public QWidget {
public:
    BadgeWidget()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        QFont badgeFont = font();
        badgeFont.setPointSize(kFontPointSize);
        badgeFont.setBold(true);
        setFont(badgeFont);
    }

    void setCode(const QString& code) {
        code_ = code;
        resize(sizeHint());
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int border = static_cast<int>(std::ceil(kBorderWidth));
        return {metrics.horizontalAdvance(code_) + 2 * (kPaddingX + border),
                metrics.height() + 2 * (kPaddingY + border)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = kBorderWidth / 2;
        const QRectF outline = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
        if (fill.lightness() > 170) fill = kFallbackBlue;
        painter.setPen(QPen(QColor(255, 255, 255, 230), kBorderWidth));
        painter.setBrush(fill);
        painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, code_);
    }

private:
    QString code_;
};

QPoint realPointer() {
    return QCursor::pos();
}

QRect realAvailableGeometry(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

struct CursorBadge::Parts {
    Placement placement;
    std::unique_ptr<BadgeWidget> widget;
    QSequentialAnimationGroup* cycle = nullptr;  // owned by the widget
    QPropertyAnimation* fadeIn = nullptr;
};

CursorBadge::CursorBadge(Timing timing, Placement placement) : parts_(std::make_unique<Parts>()) {
    if (!placement.pointer) placement.pointer = realPointer;
    if (!placement.availableGeometry) placement.availableGeometry = realAvailableGeometry;
    parts_->placement = std::move(placement);
    parts_->widget = std::make_unique<BadgeWidget>();
    QWidget* widget = parts_->widget.get();

    auto* cycle = new QSequentialAnimationGroup(widget);
    auto* fadeIn = new QPropertyAnimation(widget, "windowOpacity", cycle);
    fadeIn->setDuration(timing.fadeInMs);
    fadeIn->setEndValue(1.0);
    auto* fadeOut = new QPropertyAnimation(widget, "windowOpacity", cycle);
    fadeOut->setDuration(timing.fadeOutMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    cycle->addAnimation(fadeIn);
    cycle->addPause(timing.holdMs);
    cycle->addAnimation(fadeOut);
    QObject::connect(cycle, &QAbstractAnimation::finished, widget, [widget] { widget->hide(); });
    parts_->cycle = cycle;
    parts_->fadeIn = fadeIn;
}

CursorBadge::CursorBadge() : CursorBadge(Timing{}) {}

CursorBadge::~CursorBadge() = default;

QWidget* CursorBadge::window() const {
    return parts_->widget.get();
}

void CursorBadge::showLayoutCode(const std::string& code) {
    if (code.empty()) return;
    BadgeWidget& widget = *parts_->widget;
    parts_->cycle->stop();
    widget.setCode(QString::fromStdString(code));

    const QPoint pointer = parts_->placement.pointer();
    const QRect available = parts_->placement.availableGeometry(pointer);
    QPoint topLeft = pointer + kPointerOffset;
    if (available.isValid()) {
        // Right and bottom first, so a badge wider than the screen keeps its start visible.
        topLeft.setX(std::min(topLeft.x(), available.x() + available.width() - widget.width()));
        topLeft.setY(std::min(topLeft.y(), available.y() + available.height() - widget.height()));
        topLeft.setX(std::max(topLeft.x(), available.x()));
        topLeft.setY(std::max(topLeft.y(), available.y()));
    }
    widget.move(topLeft);

    // A badge still on screen fades in from where it is rather than blinking out first.
    const double start = widget.isVisible() ? widget.windowOpacity() : 0.0;
    parts_->fadeIn->setStartValue(start);
    widget.setWindowOpacity(start);
    widget.show();
    widget.raise();
    parts_->cycle->start();
}

}  // namespace tavix
