// The Metadata tab: how ALE rows pair with clips, the Lockit Network account, where each
// Lockit field goes in the FCPXML, and the metadata prefix of the session's project folder.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/app_services.h"
#include "core/controllers/session_manager.h"
#include "core/services/export/lockit_field_mapping.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/theme.h"
#include "navigator/folder_lockit_badge.h"
#include "settings/lockit_account_row.h"
#include "settings/settings_form.h"
#include "settings/settings_tabs.h"

namespace korvel::app {

namespace dk = design_kit;
using settings::makeNote;
using settings::SettingsRow;

namespace {

QToolButton* presetsMenu(const QStringList& items, std::function<void(const QString&)> pick) {
    auto* button = new QToolButton;
    button->setText(QStringLiteral("Presets"));
    button->setAccessibleName(QStringLiteral("Presets"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFixedWidth(80);
    auto* menu = new QMenu(button);
    for (const QString& item : items) menu->addAction(item, button, [pick, item] { pick(item); });
    button->setMenu(menu);
    return button;
}

void addAleSection(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* section = settings::makeSection(QStringLiteral("doc.text"), QStringLiteral("ALE Matching"));
    section->addContent(makeNote(
        QStringLiteral("How does the app pair each ALE row to a clip in your session? Default 'Filename' works when ALE "
                       "row names match the camera MOV filenames. Switch to 'Column value' when the ALE has reel/tape "
                       "IDs that match the camera reel prefix (everything up to the first underscore in the filename)."),
        dk::DS::textDescription(), false));
    section->addContent(new SettingsRow(
        QStringLiteral("Match by"),
        form.segmented("ale.matchField", {{QStringLiteral("Filename"), "name"}, {QStringLiteral("Column value"), "column"}},
                       "name", 240)));
    QLineEdit* columnField =
        form.textField("ale.matchColumn", QStringLiteral("e.g. Tape, Camroll, Soundroll"), "Tape", 220);
    auto* columnRow = new SettingsRow(
        QStringLiteral("Column name"),
        settings::row({columnField,
                       presetsMenu({QStringLiteral("Tape"), QStringLiteral("Camroll"), QStringLiteral("Soundroll"),
                                    QStringLiteral("Camera")},
                                   [&form](const QString& item) { form.defaults().set("ale.matchColumn", item.toStdString()); }),
                       nullptr}));
    QLabel* columnNote = makeNote(QStringLiteral("App takes the leading token of each video filename (everything before "
                                                 "the first '_') and looks for an ALE row where the chosen column equals "
                                                 "that token."),
                                  dk::DS::textInactive());
    auto column = [&form] { return form.stringValue("ale.matchField", "name") == "column"; };
    form.showWhen(columnRow, column);
    form.showWhen(columnNote, column);
    section->addContent(columnRow);
    section->addContent(columnNote);
    page->addWidget(section);
}

void addLockitSection(QVBoxLayout* page, ServiceLockitAccount& account) {
    auto* section = settings::makeSection(QStringLiteral("network"), QStringLiteral("LockitNetwork"));
    section->addContent(makeNote(
        QStringLiteral("Pull scene/take/slate metadata from your shoot's LockitNetwork project. Sign in once here — your "
                       "access token is kept in the desktop keyring and refreshed automatically. To assign a Lockit "
                       "project to a production, click the network icon next to a folder in the Sessions sidebar."),
        dk::DS::textDescription(), false));
    section->addContent(new LockitAccountRow(account));
    page->addWidget(section);
}

void addMappingSection(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* section = settings::makeSection(QStringLiteral("arrow.left.arrow.right"),
                                          QStringLiteral("LockitNetwork → FCP Field Mapping"));
    section->addContent(makeNote(
        QStringLiteral("Where does the FCPXML export write each Lockit field? Defaults are pre-set — change any field "
                       "individually or set it to “Off”. Multiple fields sharing one target are joined with “·”; "
                       "multiple “Notes” fields land in the V: segment."),
        dk::DS::textDescription(), false));
    korvel::UserDefaults& store = form.defaults();
    std::vector<std::function<void()>> readers;
    for (const LockitField field : allLockitFields()) {
        auto* picker = new QComboBox;
        picker->setFixedWidth(200);
        picker->setAccessibleName(QString::fromUtf8(displayName(field).data(), static_cast<int>(displayName(field).size())));
        for (const FCPMetaTarget target : allMetaTargets())
            picker->addItem(QString::fromUtf8(displayName(target).data(), static_cast<int>(displayName(target).size())),
                            static_cast<int>(target));
        auto* customKey = new QLineEdit;
        customKey->setPlaceholderText(QStringLiteral("e.g. com.blackmagic.resolve.scene"));
        customKey->setAccessibleName(QStringLiteral("Custom key"));
        customKey->setFixedWidth(280);
        auto* customRow = new SettingsRow(QStringLiteral("↳ Custom key"), customKey);
        auto read = [&store, field, picker, customKey, customRow] {
            const FCPMetaTarget target = LockitFieldMapping::target(store, field);
            const QSignalBlocker block(picker);
            picker->setCurrentIndex(picker->findData(static_cast<int>(target)));
            customKey->setText(QString::fromStdString(LockitFieldMapping::customKey(store, field)));
            settings::setShown(customRow, target == FCPMetaTarget::custom);
        };
        QObject::connect(picker, &QComboBox::activated, picker, [&store, field, picker, customRow](int index) {
            const auto target = static_cast<FCPMetaTarget>(picker->itemData(index).toInt());
            LockitFieldMapping::set(store, target, field);
            settings::setShown(customRow, target == FCPMetaTarget::custom);
        });
        QObject::connect(customKey, &QLineEdit::textEdited, customKey, [&store, field](const QString& text) {
            LockitFieldMapping::setCustomKey(store, text.toStdString(), field);
        });
        read();
        readers.push_back(read);
        const auto name = displayName(field);
        section->addContent(new SettingsRow(QString::fromUtf8(name.data(), static_cast<int>(name.size())), picker));
        section->addContent(customRow);
    }
    auto* reset = new QPushButton(QStringLiteral("Reset to defaults"));
    reset->setAccessibleName(reset->text());
    QObject::connect(reset, &QPushButton::clicked, reset, [&store, readers] {
        LockitFieldMapping::resetToDefaults(store);
        for (const auto& read : readers) read();
    });
    section->addContent(settings::row({reset, nullptr}));
    reset->parentWidget()->setContentsMargins(settings::noteIndent, 4, 0, 0);
    page->addWidget(section);
}

// The prefix row of the session's folder, or the note that the session is in none; made anew
// when the session or its folder changes, so that it follows moves made in the sidebar.
class PrefixRows final : public QWidget {
  public:
    explicit PrefixRows(korvel::SessionManager& sessions) : sessions_(sessions) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(4);
        rebuild();
        QPointer<PrefixRows> self(this);
        subscription_ = sessions_.objectDidChange().subscribe([self](std::string_view field) {
            if (field != "currentSessionId" && field != "sessions" && field != "folderInfos") return;
            // After the change has landed; the row the user types in stays while its folder does.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self] {
                    if (self && self->sessions_.currentSessionFolderName() != self->folder_) self->rebuild();
                },
                Qt::QueuedConnection);
        });
    }

  private:
    void rebuild() {
        while (QLayoutItem* item = layout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        folder_ = sessions_.currentSessionFolderName();
        if (!folder_) {
            layout_->addWidget(makeNote(
                QStringLiteral("This session isn't in a project folder yet, so there's nothing to attach a prefix to. "
                               "Sidebar → right-click the session → “Move to folder” (or create one), then set its "
                               "prefix here."),
                dk::DS::textInactive()));
            return;
        }
        auto* field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("e.g. QDX_"));
        field->setAccessibleName(QStringLiteral("Metadata prefix"));
        field->setFixedWidth(160);
        if (const auto info = sessions_.folderInfo(*folder_); info && info->metadataPrefix)
            field->setText(QString::fromStdString(*info->metadataPrefix));
        korvel::SessionManager& sessions = sessions_;
        const std::string name = *folder_;
        QObject::connect(field, &QLineEdit::textEdited, field, [&sessions, name](const QString& text) {
            sessions.setMetadataPrefix(name, text.toStdString());
        });
        layout_->addWidget(new SettingsRow(
            QStringLiteral("Prefix"),
            settings::row({field,
                           settings::makeText(QStringLiteral("for project “%1” — leave blank for no prefix")
                                                  .arg(QString::fromStdString(name)),
                                              11, dk::DS::textInactive()),
                           nullptr})));
    }

    korvel::SessionManager& sessions_;
    QVBoxLayout* layout_;
    std::optional<std::string> folder_;
    korvel::Subscription subscription_;
};

void addPrefixSection(QVBoxLayout* page, korvel::SessionManager& sessions) {
    auto* section = settings::makeSection(QStringLiteral("tag"), QStringLiteral("Custom Metadata Prefix"));
    section->addContent(makeNote(
        QStringLiteral("Prefix added to every value the mapping above writes into FCPXML (Scene, Shot/Take, Camera Name, "
                       "Description, Custom…) — e.g. “QDX_” so a plain-text search in FCP finds every clip from this "
                       "project, in any field. Applies per PROJECT (the folder grouping this session in the sidebar), "
                       "not globally — each production keeps its own prefix."),
        dk::DS::textDescription(), false));
    section->addContent(new PrefixRows(sessions));
    page->addWidget(section);
}

}  // namespace

QWidget* makeMetadataTab(AppServices& services) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("MetadataTab"));
    auto* form = new settings::SettingsForm(services.defaults(), tab);
    auto* page = new QVBoxLayout(tab);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    addAleSection(page, *form);
    addLockitSection(page, services.lockitAccount());
    addMappingSection(page, *form);
    addPrefixSection(page, services.sessionManager());
    page->addStretch(1);
    return tab;
}

}  // namespace korvel::app
