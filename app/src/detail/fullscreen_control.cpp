#include "detail/fullscreen_control.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "core/platform/user_defaults.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "detail/fullscreen_player_window.h"
#include "playback/missing_media_note.h"
#include "playback/player_page.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

// A display's own name: its maker and model when the system knows them, else its output name.
QString fullscreenDisplayName(const QScreen& screen) {
    const QString model = QStringLiteral("%1 %2").arg(screen.manufacturer(), screen.model()).trimmed();
    return model.isEmpty() ? screen.name() : model;
}

// The menu's face: the display symbol with a small chevron, in the secondary text colour.
QIcon displayMenuIcon(double devicePixelRatio) {
    const QColor color = dk::color::textSecondary();
    const QPixmap display = dk::symbolPixmap(QStringLiteral("display"), 11, color, devicePixelRatio);
    const QPixmap chevron = dk::symbolPixmap(QStringLiteral("chevron.down"), 8, color, devicePixelRatio);
    QPixmap both(QSize(11 + 2 + 8, 11) * devicePixelRatio);
    both.setDevicePixelRatio(devicePixelRatio);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(QPointF(0, 0), display);
    painter.drawPixmap(QPointF(13, 1.5), chevron);
    painter.end();
    return QIcon(both);
}

}  // namespace

std::vector<DisplayInfo> currentDisplays() {
    std::vector<DisplayInfo> displays;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        displays.push_back({fullscreenDisplayName(*screen), screen->geometry().size(), screen == primary});
    return displays;
}

std::optional<std::size_t> chosenDisplayIndex(int64_t preferred, std::size_t displayCount) {
    if (displayCount == 0) return std::nullopt;
    return static_cast<std::size_t>(std::clamp<int64_t>(preferred, 0, static_cast<int64_t>(displayCount) - 1));
}

QString displayMenuText(const DisplayInfo& display) {
    QString text = QStringLiteral("%1 — %2×%3").arg(display.name).arg(display.size.width()).arg(display.size.height());
    if (display.isMain) text += QStringLiteral(" (Main)");
    return text;
}

QString displayShortLabel(const std::vector<DisplayInfo>& displays, int64_t preferred) {
    const auto index = chosenDisplayIndex(preferred, displays.size());
    if (!index) return QStringLiteral("—");
    const DisplayInfo& display = displays[*index];
    return display.isMain ? QStringLiteral("Main") : display.name;
}

FullscreenControl::FullscreenControl(PlayerPage& page, korvel::UserDefaults& defaults,
                                     std::function<void(korvel::ShortcutAction)> act, QWidget* parent)
    : QWidget(parent), page_(page), defaults_(defaults), act_(std::move(act)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    button_ = new QToolButton(this);
    button_->setFixedSize(28, 24);
    button_->setIconSize(QSize(12, 12));
    button_->setCursor(Qt::PointingHandCursor);
    dk::Tooltip::install(button_, QStringLiteral("Enter fullscreen"), std::nullopt, dk::Edge::bottom);
    connect(button_, &QToolButton::clicked, this, &FullscreenControl::toggle);
    row->addWidget(button_);

    displayMenu_ = new QToolButton(this);
    displayMenu_->setAccessibleName(QStringLiteral("Choose fullscreen display"));
    displayMenu_->setFixedSize(110, 24);
    displayMenu_->setIcon(displayMenuIcon(devicePixelRatioF()));
    displayMenu_->setIconSize(QSize(21, 11));
    displayMenu_->setPopupMode(QToolButton::InstantPopup);
    displayMenu_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                               "QToolButton::menu-indicator{image:none;}"));
    displayMenu_->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(displayMenu_);
    connect(menu, &QMenu::aboutToShow, this, &FullscreenControl::fillMenu);
    displayMenu_->setMenu(menu);
    row->addWidget(displayMenu_);

    connect(&FullscreenManager::shared(), &FullscreenManager::showingChanged, this, &FullscreenControl::refreshButton);
    // Displays come and go: the menu is offered while there is a choice.
    connect(qApp, &QGuiApplication::screenAdded, this, &FullscreenControl::rebuildDisplayMenu);
    connect(qApp, &QGuiApplication::screenRemoved, this, &FullscreenControl::rebuildDisplayMenu);
    refreshButton();
    rebuildDisplayMenu();
}

int64_t FullscreenControl::preferredScreen() const {
    return defaults_.intValue(kPreferredScreenKey, kDefaultPreferredScreen);
}

void FullscreenControl::refreshButton() {
    const bool open = FullscreenManager::shared().isShowing();
    const QString help = open ? QStringLiteral("Exit fullscreen") : QStringLiteral("Enter fullscreen");
    const QColor color = open ? dk::color::accent() : dk::color::textSecondary();
    const QColor fill = open ? dk::withOpacity(dk::color::accent(), 0.15) : dk::DS::bgInput();
    button_->setIcon(dk::symbolIcon(open ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                         : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                    color, 12));
    button_->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:none;border-radius:5px;}").arg(fill.name(QColor::HexArgb)));
    button_->setAccessibleName(help);
    if (dk::Tooltip* tooltip = dk::Tooltip::of(button_)) tooltip->setText(help);
}

void FullscreenControl::rebuildDisplayMenu() {
    const auto displays = currentDisplays();
    displayMenu_->setVisible(displays.size() >= 2);
    // The chosen display's short name, for a screen reader: the menu's face shows only symbols.
    displayMenu_->setAccessibleDescription(displayShortLabel(displays, preferredScreen()));
    fillMenu();
}

void FullscreenControl::fillMenu() {
    QMenu* menu = displayMenu_->menu();
    menu->clear();
    const auto displays = currentDisplays();
    const int64_t preferred = preferredScreen();
    for (std::size_t index = 0; index < displays.size(); ++index) {
        QAction* item = menu->addAction(displayMenuText(displays[index]));
        item->setCheckable(true);
        // The mark follows the stored choice: none when it lies beyond the displays there are.
        item->setChecked(static_cast<int64_t>(index) == preferred);
        connect(item, &QAction::triggered, this, [this, index] { chooseDisplay(index); });
    }
}

void FullscreenControl::chooseDisplay(std::size_t index) {
    defaults_.set(kPreferredScreenKey, static_cast<int64_t>(index));
    // The menu is filled again when it opens next: the item that called this is still running.
    displayMenu_->setAccessibleDescription(displayShortLabel(currentDisplays(), preferredScreen()));
    auto& manager = FullscreenManager::shared();
    if (!manager.isShowing()) return;
    manager.hide();
    toggle();
}

void FullscreenControl::toggle() {
    // Without a clip there is no picture to send, also while an earlier clip's window is open. A
    // clip whose camera file is gone has no player either, but the window opens to say so.
    if (!page_.engine().transport.player.get() && !mediaFileGone(page_.shownCameraFile())) return;
    auto& manager = FullscreenManager::shared();
    if (manager.isShowing()) {
        manager.hide();
        return;
    }
    const QPointer<PlayerPage> page(&page_);
    manager.show(
        page_, [page] { return page ? page->currentFrame() : nullptr; }, preferredScreen(), act_);
    FullscreenPlayerWindow* window = manager.window();
    if (!window) return;
    // The window names the files that are gone as the page does, for whatever clip it plays.
    auto showMissing = [window, page] {
        if (page) window->showMissingFiles(page->shownCameraFile(), page->shownRecording());
    };
    showMissing();
    connect(&page_, &PlayerPage::missingFilesChecked, window, showMissing);
}

}  // namespace korvel::app
