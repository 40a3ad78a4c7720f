#include "ui/qt/QuickSettingsPopover.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/Localized.h"
#include "ui/QuickSettingsModel.h"

namespace tavix {
namespace {

using Health = QuickSettingsModel::Health;

QString text(std::string_view key) {
    return QString::fromStdString(localized(key));
}

QString qs(const std::string& value) {
    return QString::fromStdString(value);
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A freedesktop icon, or the style's own when the theme lacks it.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback) {
    QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

QLabel* iconLabel(const QIcon& icon) {
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(16, 16));
    label->setFixedWidth(20);
    return label;
}

// A row: icon, text that takes the room, then the control at the right.
QHBoxLayout* row(QVBoxLayout* parent, const QIcon& icon, const QString& label, QWidget* control) {
    auto* layout = new QHBoxLayout;
    layout->addWidget(iconLabel(icon));
    auto* caption = new QLabel(label);
    caption->setWordWrap(true);
    layout->addWidget(caption, 1);
    if (control) layout->addWidget(control);
    parent->addLayout(layout);
    return layout;
}

QCheckBox* toggle(bool on, std::function<void(bool)> action) {
    auto* box = new QCheckBox;
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, [action](bool value) {
        if (action) action(value);
    });
    return box;
}

QPushButton* pill(const QString& label, bool checked, std::function<void()> action) {
    auto* button = new QPushButton(label);
    button->setCheckable(true);
    button->setChecked(checked);
    button->setFlat(!checked);
    button->setMinimumWidth(10);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

QPushButton* linkButton(const QString& label, std::function<void()> action) {
    auto* button = new QPushButton(label);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet("text-align: left; padding: 2px 0px;");
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

}  // namespace

QuickSettingsPopover::QuickSettingsPopover(QuickSettingsModel& model)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), model_(model) {
    setObjectName("QuickSettingsPopover");
    setWindowTitle("Tavix quick settings");
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_.setObserver([this] { rebuild(); });
    rebuild();
}

QuickSettingsPopover::~QuickSettingsPopover() {
    model_.setObserver(nullptr);
}

void QuickSettingsPopover::rebuild() {
    const QuickSettingsModel::Values& values = model_.values();
    QuickSettingsModel::Actions& actions = model_.actions();
    if (content_) {
        // Not deleted at once: the rebuild may come from a control of the old content.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QFrame(this);
    static_cast<QFrame*>(content_)->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    // 1. Health banner.
    if (values.health != Health::ok) {
        const bool denied = values.health == Health::accessibilityDenied;
        const char* key = denied                                    ? "health.noPermission"
                          : values.health == Health::tapUnavailable ? "health.tapUnavailable"
                          : values.health == Health::tapPaused      ? "status.tapAutoPaused"
                                                                    : "status.tapLatched";
        QIcon icon = denied ? themeIcon("dialog-error", QStyle::SP_MessageBoxCritical)
                            : themeIcon("media-playback-pause", QStyle::SP_MediaPause);
        row(column, icon, text(key), nullptr);
        auto* buttons = new QHBoxLayout;
        if (denied) {
            buttons->addWidget(
                linkButton(text("about.openSettings"), actions.onOpenAccessibilitySettings));
        }
        if (values.health == Health::tapPaused || values.health == Health::tapLatched) {
            buttons->addWidget(linkButton(text("health.resumeMonitor"), actions.onResumeMonitor));
            buttons->addWidget(linkButton(text("health.relaunch"), actions.onRelaunch));
            buttons->addWidget(
                linkButton(text("settings.exportDiagnostics"), actions.onExportDiagnostics));
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
        column->addWidget(divider());
    }

    // 2. The current layout; a click selects the next one, or any one directly.
    {
        auto* current = new QPushButton;
        current->setFlat(true);
        current->setCursor(Qt::PointingHandCursor);
        auto* inner = new QHBoxLayout(current);
        inner->setContentsMargins(2, 2, 2, 2);
        auto* name = new QLabel(qs(values.currentLayoutName));
        QFont font = name->font();
        font.setPointSizeF(13);
        font.setWeight(QFont::DemiBold);
        name->setFont(font);
        auto* code = new QLabel(qs(values.currentLayoutCode));
        code->setObjectName("layoutCode");
        code->setAlignment(Qt::AlignCenter);
        code->setStyleSheet(
            "QLabel#layoutCode { background: palette(highlight); color: palette(highlighted-text);"
            " border-radius: 4px; padding: 1px 6px; font-weight: bold; }");
        inner->addWidget(name, 1);
        inner->addWidget(code);
        current->setMinimumHeight(name->sizeHint().height() + 8);
        std::function<void()> cycle = actions.onCycleLayout;
        QObject::connect(current, &QPushButton::clicked, current, [cycle] {
            if (cycle) cycle();
        });
        column->addWidget(current);
        if (values.layouts.size() > 1) {
            auto* choices = new QHBoxLayout;
            for (const QuickSettingsModel::LayoutItem& item : values.layouts) {
                std::function<void(const std::string&)> select = actions.onSwitchLayout;
                const std::string id = item.id;
                auto* button = pill(qs(item.code), item.isCurrent, [select, id] {
                    if (select) select(id);
                });
                button->setToolTip(qs(item.name));
                choices->addWidget(button);
            }
            column->addLayout(choices);
        }
    }
    column->addWidget(divider());

    // 3. Automatic correction.
    row(column, themeIcon("tools-check-spelling", QStyle::SP_DialogApplyButton),
        text("menu.autoSwitch"), toggle(values.autoSwitchEnabled, actions.onToggleAutoSwitch));

    // 4. The last correction, for the never-switch list.
    if (values.recentReplacedWord) {
        column->addWidget(
            linkButton(qs(localizedFormat("quick.dontSwitchWord", *values.recentReplacedWord)),
                       actions.onDontSwitchRecentWord));
    }

    // 5. Sensitivity.
    column->addWidget(new QLabel(text("menu.sensitivity")));
    {
        auto* pills = new QHBoxLayout;
        const std::pair<const char*, const char*> modes[] = {{"cautious", "menu.cautious"},
                                                             {"balanced", "menu.balanced"},
                                                             {"aggressive", "menu.aggressive"}};
        for (const auto& [mode, label] : modes) {
            std::function<void(const std::string&)> select = actions.onSelectSensitivity;
            const std::string value = mode;
            auto* button = pill(text(label), values.sensitivity == value, [select, value] {
                if (select) select(value);
            });
            button->setToolTip(text(std::string("sensitivity.") + mode + ".tooltip"));
            pills->addWidget(button);
        }
        column->addLayout(pills);
    }

    // 6. Pause.
    if (values.isPaused) {
        auto* resume = new QPushButton(text("menu.resume"));
        std::function<void()> onResume = actions.onResume;
        QObject::connect(resume, &QPushButton::clicked, resume, [onResume] {
            if (onResume) onResume();
        });
        row(column, themeIcon("media-playback-pause", QStyle::SP_MediaPause),
            qs(values.pauseRemaining.value_or(localized("menu.paused"))), resume);
    } else {
        column->addWidget(new QLabel(text("menu.pause")));
        auto* pills = new QHBoxLayout;
        for (int minutes : QuickSettingsModel::kPauseChoices) {
            const std::string label = minutes < 60     ? localizedFormat("quick.min", minutes)
                                      : minutes < 1440 ? localizedFormat("quick.hour", 1)
                                                       : localizedFormat("quick.day", 1);
            std::function<void(int)> pause = actions.onPause;
            auto* button = pill(qs(label), false, [pause, minutes] {
                if (pause) pause(minutes);
            });
            // Pausing means nothing while correction is off.
            button->setEnabled(values.autoSwitchEnabled);
            pills->addWidget(button);
        }
        column->addLayout(pills);
    }

    // 7. The application in front.
    if (values.frontAppName) {
        std::function<void()> toggleExcluded = actions.onToggleFrontAppExcluded;
        row(column, themeIcon("application-x-executable", QStyle::SP_DesktopIcon),
            qs(localizedFormat("quick.activeInApp", *values.frontAppName)),
            toggle(!values.frontAppExcluded, [toggleExcluded](bool) {
                if (toggleExcluded) toggleExcluded();
            }));
    }

    // 8. The badge at the pointer.
    row(column, themeIcon("input-mouse", QStyle::SP_ArrowRight), text("menu.cursorIndicator"),
        toggle(values.showCursorIndicator, actions.onToggleCursorIndicator));
    column->addWidget(divider());

    // 9. This session's corrections, and the hotkey.
    {
        auto* session = linkButton(
            qs(localizedFormat("quick.sessionReplacements", values.sessionReplacements)) + "  ›",
            actions.onOpenStatistics);
        column->addWidget(session);
        auto* hint = new QLabel(qs(values.hotkeyHint));
        hint->setEnabled(false);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    column->addWidget(divider());

    // 10. Footer.
    {
        auto* footer = new QHBoxLayout;
        auto* settings = linkButton(text("menu.settings"), actions.onOpenSettings);
        settings->setIcon(themeIcon("preferences-system", QStyle::SP_FileDialogDetailedView));
        auto* quit = linkButton(text("menu.quit"), actions.onQuit);
        quit->setIcon(themeIcon("application-exit", QStyle::SP_DialogCloseButton));
        footer->addWidget(settings);
        footer->addStretch(1);
        footer->addWidget(quit);
        column->addLayout(footer);
    }

    layout()->addWidget(content_);
    // A child added to a shown window stays hidden until told.
    if (isVisible()) content_->show();
    adjustSize();
}

void QuickSettingsPopover::showNear(const QRect& anchor, const QPoint& pointer) {
    adjustSize();
    const QPoint reference = anchor.isValid() ? anchor.center() : pointer;
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QPoint origin;
    if (anchor.isValid()) {
        // Below an icon in a top panel, above one in a bottom panel.
        const bool below = anchor.center().y() < area.center().y();
        origin = QPoint(anchor.center().x() - width() / 2,
                        below ? anchor.bottom() + 4 : anchor.top() - height() - 4);
    } else {
        origin = QPoint(pointer.x() - width() / 2, pointer.y() + 12);
    }
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
    origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(origin);
    show();
    activateWindow();
}

void QuickSettingsPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (onHidden) onHidden();
}

}  // namespace tavix
