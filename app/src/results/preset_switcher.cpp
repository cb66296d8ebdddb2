#include "results/preset_switcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "shell/commands.h"
#include "shell/controller_bridge.h"
#include "core/controllers/session_manager.h"
#include "core/platform/user_defaults.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"

namespace korvel::app {

namespace dk = design_kit;

namespace preset_switcher_parts {

QColor toneColor(korvel::PresetChip::Tone tone) {
    switch (tone) {
        case korvel::PresetChip::Tone::warning: return dk::DS::statusWarning();
        case korvel::PresetChip::Tone::noFolder: return dk::withOpacity(dk::color::textTertiary(), 0.5);
        case korvel::PresetChip::Tone::active: return dk::color::accent();
        case korvel::PresetChip::Tone::none: break;
    }
    return dk::color::textTertiary();
}

}  // namespace preset_switcher_parts

// ---- Chip ---------------------------------------------------------------------------------

PresetChipButton::PresetChipButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
}

void PresetChipButton::setChip(const QString& label, const QColor& color) {
    setText(label);
    color_ = color;
    updateGeometry();
    update();
}

QSize PresetChipButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {8 + 10 + 4 + metrics.horizontalAdvance(text()) + 4 + 8 + 8, metrics.height() + 6};
}

void PresetChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(dk::capsule(shape), dk::withOpacity(color_, 0.14));
    painter.setPen(QPen(dk::withOpacity(color_, 0.5), 1));
    painter.drawPath(dk::capsule(shape.adjusted(0.5, 0.5, -0.5, -0.5)));
    const double dpr = devicePixelRatioF();
    const double mid = height() / 2.0;
    painter.drawPixmap(QPointF(8, mid - 5), dk::symbolPixmap(QStringLiteral("bookmark.fill"), 10, color_, dpr));
    painter.setFont(font());
    painter.setPen(color_);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    painter.drawText(QRectF(22, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.drawPixmap(QPointF(22 + textWidth + 4, mid - 4), dk::symbolPixmap(QStringLiteral("chevron.down"), 8, color_, dpr));
    if (dk::showsFocusRing(this)) dk::paintFocusRing(painter, shape, shape.height() / 2);
}

// ---- Switcher -----------------------------------------------------------------------------

PresetQuickSwitcher::PresetQuickSwitcher(korvel::SessionManager& sessionManager, korvel::UserDefaults& defaults,
                                         QWidget* parent)
    : QWidget(parent), sessionManager_(sessionManager), defaults_(defaults) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("Project"), this);
    caption->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    dk::setForeground(caption, dk::color::textTertiary());
    // The chip's accessible name says what the caption says.
    caption->setAccessibleName(QString());
    button_ = new PresetChipButton(this);
    button_->setAccessibleName(QStringLiteral("Choose the Settings preset for this project"));
    menu_ = new QMenu(button_);
    button_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        presetNames_ = presets_.list();
        refresh();
        refreshMenu();
    });
    dk::Tooltip::install(button_, QString());
    layout->addWidget(caption);
    layout->addWidget(button_);
    auto* store = new ControllerBridge(sessionManager_, this);
    connect(store, &ControllerBridge::changed, this, [this] { refresh(); });
    refresh();
    refreshMenu();
}

QString PresetQuickSwitcher::label() const { return QString::fromStdString(chip_.label); }
QColor PresetQuickSwitcher::color() const { return preset_switcher_parts::toneColor(chip_.tone); }
QString PresetQuickSwitcher::tooltipText() const { return QString::fromStdString(chip_.tooltip); }

void PresetQuickSwitcher::refresh() {
    const std::optional<std::string> folder = sessionManager_.currentSessionFolderName();
    const std::optional<korvel::SessionFolderInfo> record =
        folder ? sessionManager_.folderInfo(*folder) : std::optional<korvel::SessionFolderInfo>();
    chip_ = korvel::PresetChip::make(folder, record, presetNames_, loadError_);
    button_->setChip(label(), color());
    if (auto* tooltip = dk::Tooltip::of(button_)) tooltip->setText(tooltipText());
}

void PresetQuickSwitcher::refreshMenu() {
    menu_->clear();
    if (presetNames_.empty()) {
        menu_->addAction(QStringLiteral("No presets saved yet \u2014 create one in Settings."))->setEnabled(false);
    } else {
        for (const std::string& name : presetNames_) {
            QAction* action = menu_->addAction(QString::fromStdString(name), this, [this, name] { apply(name); });
            // Only the folder's preset carries a mark; the others are plain items.
            if (chip_.checkedName == name) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
        if (chip_.checkedName) {
            menu_->addSeparator();
            menu_->addAction(QStringLiteral("Clear for this project"), this, [this] { clearForProject(); });
        }
    }
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Manage Presets\u2026"), this,
                     [] { CommandCenter::shared().post(QString::fromLatin1(command::openSettings)); });
}

void PresetQuickSwitcher::apply(const std::string& name) {
    try {
        presets_.load(name, defaults_);
        loadError_.reset();
        if (const auto folder = sessionManager_.currentSessionFolderName()) {
            sessionManager_.setActivePreset(*folder, name);
            sessionManager_.captureActiveSettingsSnapshot();
        }
    } catch (const std::exception& failure) {
        loadError_ = failure.what();
    }
    presetNames_ = presets_.list();
    refresh();
    refreshMenu();
}

void PresetQuickSwitcher::clearForProject() {
    if (const auto folder = sessionManager_.currentSessionFolderName()) sessionManager_.setActivePreset(*folder, std::nullopt);
    refresh();
    refreshMenu();
}

}  // namespace korvel::app
