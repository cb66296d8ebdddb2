#include "settings/settings_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/app_services.h"
#include "core/platform/user_defaults.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "settings/settings_form.h"
#include "settings/settings_tabs.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

QString symbolOf(SettingsView::Tab tab) {
    switch (tab) {
        case SettingsView::Tab::output: return QStringLiteral("doc.text");
        case SettingsView::Tab::audio: return QStringLiteral("waveform");
        case SettingsView::Tab::metadata: return QStringLiteral("info.circle");
        case SettingsView::Tab::keyboard: return QStringLiteral("keyboard");
        case SettingsView::Tab::models: return QStringLiteral("cpu");
        case SettingsView::Tab::developer: return QStringLiteral("hammer");
    }
    return {};
}

}  // namespace

QString SettingsView::label(Tab tab) {
    switch (tab) {
        case Tab::output: return QStringLiteral("Output");
        case Tab::audio: return QStringLiteral("Audio");
        case Tab::metadata: return QStringLiteral("Metadata");
        case Tab::keyboard: return QStringLiteral("Keyboard");
        case Tab::models: return QStringLiteral("Models");
        case Tab::developer: return QStringLiteral("Developer");
    }
    return {};
}

SettingsView::SettingsView(AppServices& services, QWidget* parent, korvel::ModelManager& models)
    : QWidget(parent), services_(services), models_(models) {
    setObjectName(QStringLiteral("SettingsView"));
    setAccessibleName(QStringLiteral("Settings"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Header: title and presets bar.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 0);
    header->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Settings"));
    title->setFont(dk::korvelFont(17, dk::FontWeight::bold));
    dk::setForeground(title, dk::DS::textActive());
    header->addWidget(title);
    auto* bookmark = new QLabel;
    bookmark->setPixmap(dk::symbolPixmap(QStringLiteral("bookmark.fill"), 11, dk::DS::textDescription(), 2));
    presetsMenu_ = new QToolButton;
    presetsMenu_->setAccessibleName(QStringLiteral("Choose preset"));
    presetsMenu_->setPopupMode(QToolButton::InstantPopup);
    presetsMenu_->setFixedWidth(180);
    presetsMenu_->setFont(dk::korvelFont(12, dk::FontWeight::medium));
    presetsMenu_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 5px; "
                                               "padding: 5px 10px; text-align: left; }"
                                               "QToolButton::menu-indicator { subcontrol-position: right center; }")
                                    .arg(dk::DS::bgInput().name(), dk::DS::textActive().name()));
    presetsMenu_->setMenu(new QMenu(presetsMenu_));
    auto* save = new QPushButton(QStringLiteral("Save…"));
    save->setIcon(dk::symbolIcon(QStringLiteral("square.and.arrow.down"), dk::DS::textActive(), 12));
    save->setFont(dk::korvelFont(12, dk::FontWeight::regular));
    save->setAccessibleName(QStringLiteral("Save current settings as preset"));
    connect(save, &QPushButton::clicked, this, &SettingsView::promptForPresetName);
    presetErrorLabel_ = settings::makeText({}, 11, dk::DS::statusError());
    presetErrorLabel_->setObjectName(QStringLiteral("presetError"));
    // A message names the preset's file: it wraps beside the bar instead of running under the
    // window's edge.
    presetErrorLabel_->setWordWrap(true);
    presetErrorLabel_->hide();
    auto* bar = settings::row({bookmark, presetsMenu_, save, presetErrorLabel_}, 8);
    header->addWidget(bar);
    header->addStretch(1);
    page->addLayout(header);

    tabBar_ = new QHBoxLayout;
    tabBar_->setContentsMargins(20, 12, 20, 12);
    tabBar_->setSpacing(4);
    page->addLayout(tabBar_);
    auto* divider = settings::makeDivider();
    page->addWidget(divider);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    page->addWidget(scroll_, 1);

    presetNames_ = presetManager_.list();
    rebuildPresetsMenu();
    rebuildTabBar();
    selectTab(Tab::output);
}

SettingsView::~SettingsView() {
    if (monitoring_) qApp->removeEventFilter(this);
}

std::vector<SettingsView::Tab> SettingsView::visibleTabs() const {
    std::vector<Tab> tabs = {Tab::output, Tab::audio, Tab::metadata, Tab::keyboard, Tab::models};
    if (developerTabRevealed_) tabs.push_back(Tab::developer);
    return tabs;
}

QAbstractButton* SettingsView::tabButton(Tab tab) const {
    for (const auto& [which, button] : tabButtons_)
        if (which == tab) return button;
    return nullptr;
}

void SettingsView::rebuildTabBar() {
    while (QLayoutItem* item = tabBar_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    tabButtons_.clear();
    for (const Tab tab : visibleTabs()) {
        const bool selected = tab == selectedTab_;
        const QColor color = selected ? dk::DS::accent() : dk::DS::textInactive();
        auto* button = new QPushButton(label(tab));
        button->setIcon(dk::symbolIcon(symbolOf(tab), color, 11));
        button->setFont(dk::korvelFont(13, selected ? dk::FontWeight::demiBold : dk::FontWeight::regular));
        button->setAccessibleName(label(tab) + QStringLiteral(" settings"));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                             "padding: 8px 14px; }")
                                  .arg(color.name(), selected ? dk::withOpacity(dk::DS::accent(), 0.15).name(QColor::HexArgb)
                                                              : QStringLiteral("transparent")));
        connect(button, &QPushButton::clicked, this, [this, tab] { selectTab(tab); });
        tabBar_->addWidget(button);
        tabButtons_.emplace_back(tab, button);
    }
    tabBar_->addStretch(1);
}

void SettingsView::selectTab(Tab tab) {
    selectedTab_ = tab;
    QWidget* content = nullptr;
    switch (tab) {
        case Tab::output: content = makeOutputTab(services_); break;
        case Tab::audio: content = makeAudioTab(services_); break;
        case Tab::metadata: content = makeMetadataTab(services_); break;
        case Tab::keyboard: content = makeKeyboardTab(services_); break;
        case Tab::models: content = makeModelsTab(models_); break;
        case Tab::developer: content = makeDeveloperTab(services_); break;
    }
    auto* frame = new QWidget;
    frame->setAutoFillBackground(false);
    auto* inset = new QVBoxLayout(frame);
    inset->setContentsMargins(20, 20, 20, 20);
    inset->addWidget(content);
    // The scroll area deletes the earlier tab with its transient state.
    scroll_->setWidget(frame);
    current_ = content;
    rebuildTabBar();
}

void SettingsView::revealDeveloperTab() {
    if (developerTabRevealed_) return;
    developerTabRevealed_ = true;
    rebuildTabBar();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (tabBarStale_) {
        tabBarStale_ = false;
        if (selectedTab_ == Tab::developer) {
            selectTab(Tab::output);
        } else {
            rebuildTabBar();
        }
    }
    presetNames_ = presetManager_.list();
    rebuildPresetsMenu();
    if (QApplication::queryKeyboardModifiers() & Qt::AltModifier) revealDeveloperTab();
    if (!monitoring_) {
        qApp->installEventFilter(this);
        monitoring_ = true;
    }
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
    // Closing the settings without Option hides the developer tab again: the next time they
    // open, it is revealed only by holding Option there.
    // The tab bar follows at the next show: the page may be hiding because its window closes.
    if (developerTabRevealed_ && !(QApplication::queryKeyboardModifiers() & Qt::AltModifier)) {
        developerTabRevealed_ = false;
        tabBarStale_ = true;
    }
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    // Every key event passes on unchanged; the Alt key only reveals the tab on the way.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier))
            QMetaObject::invokeMethod(this, &SettingsView::revealDeveloperTab, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::rebuildPresetsMenu() {
    presetsMenu_->setText(selectedPresetName_.isEmpty() ? QStringLiteral("No preset") : selectedPresetName_);
    QMenu* menu = presetsMenu_->menu();
    menu->clear();
    if (presetNames_.empty()) {
        menu->addAction(QStringLiteral("No presets saved yet"))->setEnabled(false);
        return;
    }
    for (const std::string& name : presetNames_) {
        const QString text = QString::fromStdString(name);
        QAction* action = menu->addAction(text, this, [this, text] { loadPreset(text); });
        if (text == selectedPresetName_) action->setIcon(dk::symbolIcon(QStringLiteral("checkmark"), dk::DS::textActive(), 12));
    }
    menu->addSeparator();
    QMenu* remove = menu->addMenu(QStringLiteral("Delete"));
    for (const std::string& name : presetNames_) {
        const QString text = QString::fromStdString(name);
        remove->addAction(text, this, [this, text] { deletePreset(text); });
    }
}

void SettingsView::promptForPresetName() {
    QInputDialog prompt(window());
    prompt.setWindowModality(Qt::WindowModal);
    prompt.setWindowTitle(QStringLiteral("Save Preset"));
    prompt.setLabelText(QStringLiteral("Save the current Settings as a preset for quick switching later."));
    prompt.setTextValue(selectedPresetName_);
    prompt.setOkButtonText(QStringLiteral("Save"));
    prompt.setCancelButtonText(QStringLiteral("Cancel"));
    if (prompt.exec() == QDialog::Accepted) saveCurrentAsPreset(prompt.textValue());
}

void SettingsView::saveCurrentAsPreset(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return;
    try {
        presetManager_.save(trimmed.toStdString(), services_.defaults());
        selectedPresetName_ = trimmed;
        presetNames_ = presetManager_.list();
        presetError_.reset();
    } catch (const std::exception& error) {
        presetError_ = QString::fromStdString(error.what());
    }
    rebuildPresetsMenu();
    showPresetError();
}

void SettingsView::loadPreset(const QString& name) {
    try {
        presetManager_.load(name.toStdString(), services_.defaults());
        selectedPresetName_ = name;
        presetError_.reset();
    } catch (const std::exception& error) {
        presetError_ = QString::fromStdString(error.what());
    }
    rebuildPresetsMenu();
    showPresetError();
}

void SettingsView::deletePreset(const QString& name) {
    try {
        presetManager_.remove(name.toStdString());
        if (name == selectedPresetName_) selectedPresetName_.clear();
        presetNames_ = presetManager_.list();
        presetError_.reset();
    } catch (const std::exception& error) {
        presetError_ = QString::fromStdString(error.what());
    }
    rebuildPresetsMenu();
    showPresetError();
}

void SettingsView::showPresetError() {
    presetErrorLabel_->setText(presetError_.value_or(QString()));
    settings::setShown(presetErrorLabel_, presetError_.has_value());
}

void installSettingsPage(QWidget* host, AppServices& services) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsView(services, host));
}

}  // namespace korvel::app
