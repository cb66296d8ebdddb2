#include "settings/keyboard_settings_tab.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "shell/app_services.h"
#include "core/platform/json_file.h"
#include "core/shortcuts/binding_store.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "key_names.h"
#include "settings/key_recorder.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;
using korvel::ShortcutAction;
using korvel::ShortcutCategory;

namespace {

QString catalogueText(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

const char* categoryIcon(ShortcutCategory category) {
    switch (category) {
        case ShortcutCategory::playback:
            return "play.fill";
        case ShortcutCategory::audioOffset:
            return "waveform";
        case ShortcutCategory::navigation:
            return "arrow.triangle.turn.up.right.diamond";
        case ShortcutCategory::zoom:
            return "plus.magnifyingglass";
        case ShortcutCategory::sync:
            return "lock";
        case ShortcutCategory::editFile:
            return "doc";
    }
    return "doc";
}

QString categoryTitle(ShortcutCategory category) {
    return catalogueText(korvel::ShortcutCatalogue::info(category).label);
}

QWidget* keyRowDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, dk::withOpacity(dk::DS::divider(), 0.4));
    line->setPalette(palette);
    return line;
}

QString keyCapStyle(bool recording) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
               " padding: 4px 8px; min-width: 74px; }")
        .arg((recording ? dk::DS::accent() : dk::DS::bgSurface()).name(),
             (recording ? QColor(Qt::white) : dk::DS::textActive()).name());
}

}  // namespace

KeyboardSettingsTab::KeyboardSettingsTab(AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services), store_(services.bindingStore()) {
    setObjectName(QStringLiteral("keyboardSettings"));
    setAccessibleName(QStringLiteral("Keyboard"));
    recorder_ = new KeyRecorder(store_, this);

    // No scroll area of its own: the settings page scrolls the tab, and the shortcuts window
    // puts it in one.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(makeProfileSection());
    column->addWidget(makeFilterBar());
    column->addWidget(makeModifierMap());
    for (const auto& category : korvel::ShortcutCatalogue::categories())
        column->addWidget(makeCategorySection(category.category));
    column->addSpacing(8);
    column->addWidget(makeResetBar());
    column->addStretch(1);

    connect(&services_, &AppServices::bindingsChanged, this, &KeyboardSettingsTab::refresh);
    connect(recorder_, &KeyRecorder::recordingChanged, this, &KeyboardSettingsTab::refresh);
    refresh();
}

// ---- Profile bar ------------------------------------------------------------------------------

QWidget* KeyboardSettingsTab::makeProfileSection() {
    auto* section =
        new dk::GlassSection(QStringLiteral("person.crop.square.filled.and.at.rectangle"),
                             QStringLiteral("Profile"), this);
    auto* bar = new QWidget(section);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    profileButton_ = new QToolButton(bar);
    profileButton_->setObjectName(QStringLiteral("profileMenu"));
    profileButton_->setAccessibleName(QStringLiteral("Profile"));
    profileButton_->setPopupMode(QToolButton::InstantPopup);
    profileButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    profileButton_->setIcon(
        dk::symbolIcon(QStringLiteral("rectangle.stack.fill"), dk::DS::textActive(), 13));
    profileButton_->setFixedWidth(220);
    profileButton_->setStyleSheet(
        QStringLiteral(
            "QToolButton { border: 1px solid %1; border-radius: 5px; background: %2; color: %3;"
            " padding: 3px 22px 3px 6px; text-align: left; }"
            "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right "
            "center;"
            " right: 6px; }")
            .arg(dk::DS::border().name(), dk::DS::bgInput().name(), dk::DS::textActive().name()));
    profileMenu_ = new QMenu(profileButton_);
    profileMenu_->setAccessibleName(QStringLiteral("Profiles"));
    profileButton_->setMenu(profileMenu_);
    row->addWidget(profileButton_);

    auto addButton = [bar, row](const QString& label) {
        auto* button = new QPushButton(label, bar);
        button->setAccessibleName(label);
        row->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("Save as…")), &QPushButton::clicked, this,
            &KeyboardSettingsTab::showSaveProfileDialog);
    connect(addButton(QStringLiteral("Import…")), &QPushButton::clicked, this,
            &KeyboardSettingsTab::chooseImportFile);
    connect(addButton(QStringLiteral("Export…")), &QPushButton::clicked, this,
            &KeyboardSettingsTab::chooseExportFile);
    row->addStretch(1);
    deleteButton_ = addButton(QString());
    deleteButton_->setObjectName(QStringLiteral("deleteProfile"));
    deleteButton_->setIcon(dk::symbolIcon(QStringLiteral("trash"), dk::DS::statusError(), 12));
    dk::setForeground(deleteButton_, dk::DS::statusError());
    connect(deleteButton_, &QPushButton::clicked, this, [this] {
        if (const auto name = store_.currentProfileName())
            runStoreStep(QStringLiteral("Profile not deleted"),
                         [this, name] { store_.deleteProfile(*name); });
    });
    section->addContent(bar);

    QLabel* note = makeLabel(QStringLiteral("Profiles let editors swap their full keyboard layout "
                                            "per project (drama post vs. doc cut, your "
                                            "map vs. an assistant's). The active set is stored in "
                                            "KorvelSync's data folder; profiles are JSON and "
                                            "portable across machines."),
                             "AvenirNext-Regular", 11, dk::DS::textDescription(), section);
    note->setWordWrap(true);
    section->addContent(note);
    return section;
}

void KeyboardSettingsTab::refreshProfileBar() {
    const auto& current = store_.currentProfileName();
    profileButton_->setText(current ? QString::fromStdString(*current) : QStringLiteral("Default"));
    profileMenu_->clear();
    profileMenu_->addAction(QStringLiteral("Defaults (active without a profile)"), this,
                            [this] { store_.detachProfile(); });
    profileMenu_->addSeparator();
    if (store_.availableProfiles().empty()) {
        profileMenu_->addAction(QStringLiteral("No profiles yet"))->setEnabled(false);
    }
    for (const std::string& name : store_.availableProfiles()) {
        QAction* item = profileMenu_->addAction(QString::fromStdString(name), this, [this, name] {
            runStoreStep(QStringLiteral("Profile not loaded"),
                         [this, name] { store_.loadProfile(name); });
        });
        item->setCheckable(true);
        item->setChecked(current && *current == name);
    }
    deleteButton_->setVisible(current.has_value());
    if (current) {
        deleteButton_->setText(QStringLiteral("Delete ") + QString::fromStdString(*current));
        deleteButton_->setAccessibleName(deleteButton_->text());
    }
}

void KeyboardSettingsTab::showSaveProfileDialog() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("saveProfile"));
    dialog->setWindowTitle(QStringLiteral("Save profile"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    auto* message = new QLabel(
        QStringLiteral(
            "Saves the current bindings as a named profile so you can switch back to them later."),
        dialog);
    message->setWordWrap(true);
    auto* field = new QLineEdit(dialog);
    field->setPlaceholderText(QStringLiteral("Profile name"));
    field->setAccessibleName(QStringLiteral("Profile name"));
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setDefault(true);
    layout->addWidget(message);
    layout->addWidget(field);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, field] {
        const QString name = field->text();
        dialog->accept();
        saveProfileNamed(name);
    });
    dialog->open();
}

void KeyboardSettingsTab::saveProfileNamed(const QString& name) {
    const std::string wanted = name.toStdString();
    runStoreStep(QStringLiteral("Profile not saved"),
                 [this, &wanted] { store_.saveProfile(wanted); });
}

void KeyboardSettingsTab::chooseImportFile() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Import Keyboard Bindings"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, &KeyboardSettingsTab::importBindings);
    dialog->open();
}

void KeyboardSettingsTab::importBindings(const QString& file) {
    std::vector<std::string> skipped;
    runStoreStep(QStringLiteral("Keyboard bindings not imported"), [this, &file, &skipped] {
        skipped = store_.importFile(std::filesystem::path(file.toStdString()));
    });
    if (skipped.empty()) return;
    QStringList entries;
    for (const std::string& entry : skipped) entries << QString::fromStdString(entry);
    showWarning(this, QStringLiteral("Some bindings were left out"),
                QStringLiteral("The file was imported without these entries: %1.")
                    .arg(entries.join(QStringLiteral(", "))));
}

QString KeyboardSettingsTab::proposedExportName() const {
    const auto& current = store_.currentProfileName();
    return QStringLiteral("KorvelSync-Keyboard-%1.json")
        .arg(current ? QString::fromStdString(*current) : QStringLiteral("default"));
}

void KeyboardSettingsTab::chooseExportFile() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Export Keyboard Bindings"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(proposedExportName());
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, &KeyboardSettingsTab::exportBindings);
    dialog->open();
}

void KeyboardSettingsTab::exportBindings(const QString& file) {
    // Written whole or not at all, and a failure is said with its reason.
    const std::filesystem::path path = file.toStdString();
    // Into a folder that is there: a name typed with a folder that is not is not made one.
    std::error_code missing;
    if (path.has_parent_path() && !std::filesystem::is_directory(path.parent_path(), missing)) {
        showWarning(this, QStringLiteral("Keyboard bindings not exported"),
                    QStringLiteral("Could not write %1: its folder %2 does not exist")
                        .arg(file, QString::fromStdString(path.parent_path().string())));
        return;
    }
    try {
        korvel::writeFileAtomically(path, store_.exportText());
    } catch (const std::exception& error) {
        showWarning(this, QStringLiteral("Keyboard bindings not exported"),
                    QStringLiteral("Could not write %1: %2")
                        .arg(file, QString::fromStdString(korvel::cannotWriteReason(error.what(), path))));
    }
}

void KeyboardSettingsTab::runStoreStep(const QString& failureTitle,
                                       const std::function<void()>& step) {
    try {
        step();
    } catch (const korvel::BindingStoreError& error) {
        showWarning(this, failureTitle, QString::fromUtf8(error.what()));
    }
}

// ---- Filter and modifier map
// ---------------------------------------------------------------------

QWidget* KeyboardSettingsTab::makeFilterBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* glass = new QLabel(bar);
    glass->setPixmap(dk::symbolPixmap(QStringLiteral("magnifyingglass"), 13, dk::DS::textInactive(),
                                      devicePixelRatioF()));
    filter_ = new QLineEdit(bar);
    filter_->setPlaceholderText(QStringLiteral("Filter actions…"));
    filter_->setAccessibleName(QStringLiteral("Filter actions"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, this, &KeyboardSettingsTab::applyFilter);
    row->addWidget(glass);
    row->addWidget(filter_, 1);
    return bar;
}

QWidget* KeyboardSettingsTab::makeModifierMap() {
    auto* section =
        new dk::GlassSection(QStringLiteral("keyboard"), QStringLiteral("Modifier Keys"), this);
    section->setObjectName(QStringLiteral("modifierKeys"));
    auto* grid = new QWidget(section);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(4);
    int column = 0;
    for (const ModifierKeyName& name : modifierKeyNames()) {
        QLabel* glyph = makeLabel(QString::fromUtf8(name.glyph), "AvenirNext-Medium", 13,
                                  dk::DS::textActive(), grid);
        QLabel* meaning =
            makeLabel(QStringLiteral("%1: press %2")
                          .arg(QString::fromUtf8(name.designName), QString::fromUtf8(name.keyHere)),
                      "AvenirNext-Regular", 12, dk::DS::textInactive(), grid);
        layout->addWidget(glyph, 0, column * 2);
        layout->addWidget(meaning, 0, column * 2 + 1);
        ++column;
    }
    layout->setColumnStretch(column * 2, 1);
    section->addContent(grid);
    return section;
}

// ---- Actions
// -------------------------------------------------------------------------------------

QWidget* KeyboardSettingsTab::makeCategorySection(ShortcutCategory category) {
    auto* section = new dk::GlassSection(QString::fromLatin1(categoryIcon(category)),
                                         categoryTitle(category), this);
    for (const auto& info : korvel::ShortcutCatalogue::actions()) {
        if (info.category != category) continue;
        Row row = makeRow(info.action, section);
        section->addContent(row.widget);
        section->addContent(row.divider);
        rows_.emplace(info.action, row);
    }
    sections_.emplace(category, section);
    return section;
}

KeyboardSettingsTab::Row KeyboardSettingsTab::makeRow(ShortcutAction action, QWidget* parent) {
    const auto& info = korvel::ShortcutCatalogue::info(action);
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(catalogueText(info.label), "AvenirNext-Medium", 13,
                               dk::DS::textActive(), widget));
    QLabel* help = makeLabel(catalogueText(info.helpText), "AvenirNext-Regular", 11,
                             dk::DS::textDescription(), widget);
    help->setWordWrap(true);
    texts->addWidget(help);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    auto* keyCap = new QPushButton(widget);
    keyCap->setObjectName(QStringLiteral("keyCap"));
    keyCap->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
    keyCap->setFocusPolicy(Qt::NoFocus);
    connect(keyCap, &QPushButton::clicked, this, [this, action] { keyCapClicked(action); });
    auto* clear = new QPushButton(widget);
    clear->setObjectName(QStringLiteral("clearBinding"));
    clear->setFlat(true);
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setToolTip(QStringLiteral("Clear this binding (action becomes unbound)."));
    clear->setAccessibleName(QStringLiteral("Clear binding of ") + catalogueText(info.label));
    connect(clear, &QPushButton::clicked, this, [this, action] {
        runStoreStep(QStringLiteral("Keyboard bindings not saved"),
                     [this, action] { store_.setBinding(action, korvel::Shortcut::unbound()); });
    });
    row->addWidget(keyCap);
    row->addWidget(clear);
    return {widget, keyRowDivider(parent), keyCap, clear};
}

QWidget* KeyboardSettingsTab::makeResetBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset all to defaults"), bar);
    reset->setObjectName(QStringLiteral("resetAll"));
    reset->setAccessibleName(reset->text());
    reset->setIcon(
        dk::symbolIcon(QStringLiteral("arrow.counterclockwise"), dk::DS::statusError(), 12));
    dk::setForeground(reset, dk::DS::statusError());
    connect(reset, &QPushButton::clicked, this, &KeyboardSettingsTab::showResetConfirmation);
    row->addWidget(reset);
    return bar;
}

void KeyboardSettingsTab::showResetConfirmation() {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset all shortcuts?"),
                        QStringLiteral("Reset all shortcuts?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("resetConfirmation"));
    box->setInformativeText(
        QStringLiteral("Restores every action to its default binding. Your saved profiles aren't "
                       "touched — you can "
                       "re-load one from the Profile menu above."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* reset = box->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    connect(reset, &QPushButton::clicked, this, [this] {
        runStoreStep(QStringLiteral("Keyboard bindings not saved"),
                     [this] { store_.resetToDefaults(); });
    });
    box->open();
}

void KeyboardSettingsTab::hideEvent(QHideEvent* event) {
    recorder_->setRecordingAction(std::nullopt);
    QWidget::hideEvent(event);
}

void KeyboardSettingsTab::keyCapClicked(ShortcutAction action) {
    const bool again = recorder_->recordingAction() == action;
    recorder_->setRecordingAction(again ? std::nullopt : std::optional(action));
}

void KeyboardSettingsTab::refresh() {
    refreshProfileBar();
    for (auto& [action, row] : rows_) {
        const korvel::Shortcut shortcut = store_.binding(action);
        const bool recording = recorder_->recordingAction() == action;
        row.keyCap->setText(recording ? QStringLiteral("Press a key…")
                                      : QString::fromStdString(shortcut.displayString()));
        row.keyCap->setStyleSheet(keyCapStyle(recording));
        row.keyCap->setToolTip(
            recording ? QStringLiteral("Press the key combination, or Esc to cancel.")
                      : QStringLiteral("Click and press a key combo to rebind. Esc clears."));
        const QString label = catalogueText(korvel::ShortcutCatalogue::info(action).label);
        const QString key = shortcut.isUnbound()              ? QStringLiteral("unbound")
                            : menuKeyText(shortcut).isEmpty() ? row.keyCap->text()
                                                              : menuKeyText(shortcut);
        row.keyCap->setAccessibleName(
            QStringLiteral("%1: %2").arg(label, recording ? row.keyCap->text() : key));
        row.clear->setEnabled(!shortcut.isUnbound());
        row.clear->setIcon(dk::symbolIcon(
            QStringLiteral("trash"),
            shortcut.isUnbound() ? dk::DS::textInactive() : dk::DS::statusError(), 11));
    }
    applyFilter();
}

void KeyboardSettingsTab::applyFilter() {
    const std::vector<ShortcutAction> shown = store_.filteredActions(filter_->text().toStdString());
    std::map<ShortcutCategory, QWidget*> lastDivider;
    for (auto& [action, row] : rows_) {
        const bool visible = std::find(shown.begin(), shown.end(), action) != shown.end();
        row.widget->setVisible(visible);
        row.divider->setVisible(visible);
        if (visible) lastDivider[korvel::ShortcutCatalogue::info(action).category] = row.divider;
    }
    // No line under the last row of a section.
    for (auto& [category, section] : sections_) {
        const auto last = lastDivider.find(category);
        section->setVisible(last != lastDivider.end());
        if (last != lastDivider.end()) last->second->setVisible(false);
    }
}

// ---- Reading the tab
// -----------------------------------------------------------------------------

QPushButton* KeyboardSettingsTab::keyCap(ShortcutAction action) const {
    return rows_.at(action).keyCap;
}
QPushButton* KeyboardSettingsTab::clearButton(ShortcutAction action) const {
    return rows_.at(action).clear;
}
bool KeyboardSettingsTab::isRowShown(ShortcutAction action) const {
    return !rows_.at(action).widget->isHidden();
}
bool KeyboardSettingsTab::isSectionShown(ShortcutCategory category) const {
    return !sections_.at(category)->isHidden();
}
bool KeyboardSettingsTab::hasDividerBelow(ShortcutAction action) const {
    return !rows_.at(action).divider->isHidden();
}

}  // namespace korvel::app

namespace korvel::app {

QWidget* showKeyboardSettingsWindow(AppServices& services, QWidget* parent) {
    static QPointer<QWidget> shared;
    if (shared == nullptr) {
        shared = new QWidget(parent, Qt::Window);
        shared->setObjectName(QStringLiteral("keyboardSettingsWindow"));
        shared->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
        shared->setAccessibleName(shared->windowTitle());
        shared->setAttribute(Qt::WA_DeleteOnClose);
        shared->setAutoFillBackground(true);
        QPalette palette = shared->palette();
        palette.setColor(QPalette::Window, design_kit::DS::tolvaneBase());
        shared->setPalette(palette);
        auto* layout = new QVBoxLayout(shared);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(shared);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        auto* tab = new KeyboardSettingsTab(services, scroll);
        tab->setAutoFillBackground(false);
        scroll->setWidget(tab);
        layout->addWidget(scroll);
        shared->resize(760, 800);
    }
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}

}  // namespace korvel::app
