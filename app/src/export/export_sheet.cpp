#include "export/export_sheet.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <unistd.h>

#include "save_dialog.h"
#include "shell/private_folder.h"
#include "shell/app_services.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/file_access.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/export/project_frame_rate_resolver.h"
#include "design_kit/chip.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "export/export_sheet_model.h"
#include "settings/settings_form.h"
#include "settings/settings_tabs.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace dk = design_kit;
namespace model = export_sheet;

namespace {

// The export's own warnings, then the files the document points at that are gone.
std::vector<std::string> warningsOf(const korvel::ExportResult& result) {
    std::vector<std::string> warnings = result.warnings;
    for (std::string& line : model::missingMediaWarnings(result.fcpxmlString)) warnings.push_back(std::move(line));
    return warnings;
}

constexpr int kWidth = 540;
constexpr int kHeight = 380;
constexpr int kHeightWithScenes = 460;

QLabel* rowLabel(const QString& text) {
    QLabel* label = settings::makeText(text, 13, dk::color::textSecondary());
    label->setFixedWidth(100);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget* boxed(QLabel* label, const QColor& tint) {
    label->setWordWrap(true);
    label->setContentsMargins(8, 8, 8, 8);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, dk::withOpacity(tint, 0.1));
    label->setPalette(palette);
    return label;
}

// The folder "Send to FCP" writes in, inside the temporary folder `base`: "korvelsync-send-<uid>",
// which only this user may enter, made when missing, so that no one else reads the document or
// puts another in its place. Where another user made that folder first (or it is open to
// others), a new folder of a name no one can guess. None when neither can be made.
std::optional<fs::path> sendFolder(const fs::path& base) {
    const fs::path usual = base / ("korvelsync-send-" + std::to_string(::getuid()));
    if (privateFolderAt(QString::fromStdString(usual.string()))) return usual;
    std::string pattern = (base / "korvelsync-send-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

}  // namespace

bool openWithRegisteredApplication(const fs::path& file) {
    const QString path = QString::fromStdString(file.string());
    // The desktop's registration of the document's type decides; without one there is nothing
    // to open it with.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000) || query.exitCode() != 0) return false;
    if (QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ExportSheet::Platform ExportSheet::desktopPlatform() {
    Platform platform;
    platform.saveLocation = [](QWidget* parent, const QString& name, const QString& message) -> std::optional<fs::path> {
        SaveDialog dialog(parent, message);
        dialog.setNameFilter(QStringLiteral("FCPXML Document (*.fcpxml)"));
        dialog.setDefaultSuffix(QStringLiteral("fcpxml"));
        dialog.selectFile(name);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return fs::path(dialog.selectedFiles().front().toStdString());
    };
    platform.open = openWithRegisteredApplication;
    platform.alert = [](QWidget* parent, const QString& message, const QString& informative) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("KorvelSync"), message, QMessageBox::Ok, parent);
        box.setInformativeText(informative);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    };
    platform.temporaryFolder = fs::path(QDir::tempPath().toStdString());
    return platform;
}

ExportSheet::ExportSheet(AppServices& services, QWidget* parent)
    : QDialog(parent), services_(services), platform_(desktopPlatform()) {
    setObjectName(QStringLiteral("ExportSheet"));
    setWindowTitle(QStringLiteral("Export FCPXML"));
    setAccessibleName(QStringLiteral("Export FCPXML"));
    setWindowModality(Qt::WindowModal);
    korvel::UserDefaults& defaults = services_.defaults();

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Export FCPXML"));
    title->setFont(dk::korvelFont(18, dk::FontWeight::demiBold));
    dk::setForeground(title, dk::DS::textActive());
    title->setAlignment(Qt::AlignCenter);
    body->addWidget(title);
    auto divider = [] {
        QWidget* line = settings::makeDivider();
        line->setContentsMargins(12, 0, 12, 0);
        return line;
    };
    body->addWidget(divider());

    // Event name row.
    eventName_ = new QLineEdit;
    eventName_->setPlaceholderText(QStringLiteral("Event Name"));
    eventName_->setAccessibleName(QStringLiteral("Event Name"));
    connect(eventName_, &QLineEdit::textEdited, this,
            [&defaults](const QString& text) { defaults.set("eventName", text.toStdString()); });
    suggestion_ = new QPushButton;
    suggestion_->setFont(dk::korvelFont(11, dk::FontWeight::regular));
    dk::Tooltip::install(suggestion_, QStringLiteral("Fill Event Name from the scene numbers in this export"));
    connect(suggestion_, &QPushButton::clicked, this,
            [this, &defaults] { defaults.set("eventName", suggestion_->text().toStdString()); });
    auto* settingsSection = new QVBoxLayout;
    settingsSection->setSpacing(8);
    settingsSection->addWidget(settings::row({rowLabel(QStringLiteral("Event Name:")), eventName_, suggestion_}, 8));

    // Project-rate row.
    rate_ = settings::makeText({}, 13, dk::color::textTertiary());
    rate_->setObjectName(QStringLiteral("projectRate"));
    disagree_ = settings::makeText({}, 12, dk::DS::statusWarning());
    settingsSection->addWidget(settings::row({rowLabel(QStringLiteral("Project:")), rate_, disagree_, nullptr}, 8));

    // Events row.
    split_ = new dk::Chip(QStringLiteral("Split into one Event per Scene"), QString(), false, dk::color::accent());
    split_->setAccessibleName(QStringLiteral("Split into one Event per Scene"));
    connect(split_, &dk::Chip::clicked, this, [&defaults] {
        defaults.set("export.splitEventsByScene", !defaults.boolValue("export.splitEventsByScene", false));
    });
    pattern_ = new QLineEdit;
    pattern_->setPlaceholderText(QStringLiteral("Pattern"));
    pattern_->setAccessibleName(QStringLiteral("Pattern"));
    pattern_->setFixedWidth(200);
    connect(pattern_, &QLineEdit::textEdited, this,
            [&defaults](const QString& text) { defaults.set("export.eventNamePattern", text.toStdString()); });
    auto* tokens = new QToolButton;
    tokens->setIcon(dk::symbolIcon(QStringLiteral("plus.circle"), dk::DS::textActive(), 14));
    tokens->setAutoRaise(true);
    tokens->setFixedWidth(28);
    tokens->setPopupMode(QToolButton::InstantPopup);
    tokens->setAccessibleName(QStringLiteral("Insert a token"));
    dk::Tooltip::install(tokens, QStringLiteral("Insert a token: {eventName}, {scene}, or {scene:3} (numeric zero-pad)"));
    auto* tokenMenu = new QMenu(tokens);
    for (const auto& [item, token] : std::vector<std::pair<QString, std::string>>{
             {QStringLiteral("{eventName}"), "{eventName}"},
             {QStringLiteral("{scene}"), "{scene}"},
             {QStringLiteral("{scene:3}  (012)"), "{scene:3}"}}) {
        tokenMenu->addAction(item, this, [&defaults, token = token] {
            defaults.set("export.eventNamePattern",
                         defaults.stringValue("export.eventNamePattern", model::kDefaultEventPattern) + token);
        });
    }
    tokens->setMenu(tokenMenu);
    patternLine_ = settings::row({pattern_, tokens, nullptr}, 6);
    help_ = settings::makeText({}, 12, dk::color::textTertiary());
    help_->setWordWrap(true);
    auto* eventsColumn = settings::column({split_, patternLine_, help_}, 4);
    QLabel* eventsLabel = rowLabel(QStringLiteral("Events:"));
    eventsLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    eventsLabel->setContentsMargins(0, 4, 0, 0);
    QWidget* eventsRow = settings::row({eventsLabel, eventsColumn}, 8);
    eventsRow->layout()->setAlignment(eventsLabel, Qt::AlignTop);
    settingsSection->addWidget(eventsRow);

    // Output row.
    auto* syncChip = new dk::Chip(QStringLiteral("Synchronized Clips"), QString(), true, dk::color::accent(),
                                  dk::ChipStyle::standard(), dk::ChipSize::compact, true);
    syncChip->setAccessibleName(QStringLiteral("Synchronized Clips"));
    multicam_ = new dk::Chip(QStringLiteral("Multicam Clips"), QString(), false, dk::color::accent());
    multicam_->setAccessibleName(QStringLiteral("Multicam Clips"));
    connect(multicam_, &dk::Chip::clicked, this,
            [&defaults] { defaults.set("generateMulticam", !defaults.boolValue("generateMulticam", true)); });
    settingsSection->addWidget(settings::row({rowLabel(QStringLiteral("Output:")), syncChip, multicam_, nullptr}, 8));
    body->addLayout(settingsSection);
    body->addWidget(divider());

    tiles_ = new QHBoxLayout;
    tiles_->setSpacing(20);
    body->addLayout(tiles_);

    auto* wand = new QLabel;
    wand->setPixmap(dk::symbolPixmap(QStringLiteral("wand.and.stars"), 12, dk::DS::statusWarning(), 2));
    noticeText_ = settings::makeText({}, 12, dk::color::textTertiary());
    noticeText_->setWordWrap(true);
    noticeText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    noticeText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    notice_ = settings::row({wand, noticeText_}, 6);
    notice_->setContentsMargins(8, 8, 8, 8);
    notice_->setAutoFillBackground(true);
    QPalette noticePalette = notice_->palette();
    noticePalette.setColor(QPalette::Window, dk::withOpacity(dk::DS::statusWarning(), 0.1));
    notice_->setPalette(noticePalette);
    body->addWidget(notice_);
    errorBox_ = settings::makeText({}, 12, dk::DS::statusError());
    errorBox_->setObjectName(QStringLiteral("exportError"));
    body->addWidget(boxed(errorBox_, dk::DS::statusError()));
    body->addStretch(1);

    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(QStringLiteral("Cancel export"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    send_ = new QPushButton(QStringLiteral("Send to FCP"));
    send_->setIcon(dk::symbolIcon(QStringLiteral("arrow.up.forward.app"), dk::DS::textActive(), 12));
    send_->setAccessibleName(QStringLiteral("Send to Final Cut Pro"));
    connect(send_, &QPushButton::clicked, this, &ExportSheet::sendToFCP);
    export_ = new QPushButton(QStringLiteral("Export FCPXML"));
    export_->setAccessibleName(QStringLiteral("Export FCPXML file"));
    connect(export_, &QPushButton::clicked, this, [this] { exportToFile(false); });
    // "&&" shows one ampersand: a single one would mark a mnemonic.
    exportAndOpen_ = new QPushButton(QStringLiteral("Export && Open in FCP"));
    exportAndOpen_->setAccessibleName(QStringLiteral("Export FCPXML and open in Final Cut Pro"));
    exportAndOpen_->setDefault(true);
    exportAndOpen_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                                 "padding: 5px 12px; } QPushButton:disabled { background: %2; color: %3; }")
                                      .arg(dk::color::accent().name(), dk::DS::bgInput().name(),
                                           dk::DS::textDescription().name()));
    connect(exportAndOpen_, &QPushButton::clicked, this, [this] { exportToFile(true); });
    body->addWidget(settings::row({cancel_, nullptr, send_, export_, exportAndOpen_}, 12));

    connect(&services_.controllerBridge(), &ControllerBridge::changed, this, [this] { refresh(); });
    auto* form = new settings::SettingsForm(defaults, this);
    form->follow([this] { refresh(); });
}

void ExportSheet::refresh() {
    const korvel::UserDefaults& defaults = services_.defaults();
    const korvel::ImportController& controller = services_.controller();
    const auto& groups = *controller.syncGroups;
    const std::string eventName = defaults.stringValue("eventName", model::kDefaultEventName);
    const std::string pattern = defaults.stringValue("export.eventNamePattern", model::kDefaultEventPattern);
    const bool split = defaults.boolValue("export.splitEventsByScene", false);
    const bool multicam = defaults.boolValue("generateMulticam", true);
    const bool wrapMOS = defaults.boolValue("export.wrapMOSInSyncClip", false);

    setFixedSize(kWidth, split ? kHeightWithScenes : kHeight);
    if (eventName_->text() != QString::fromStdString(eventName)) eventName_->setText(QString::fromStdString(eventName));
    const auto suggestion = model::suggestedEventName(groups);
    suggestion_->setText(suggestion ? QString::fromStdString(*suggestion) : QString());
    suggestion_->setAccessibleName(suggestion_->text());
    settings::setShown(suggestion_, !split && suggestion && *suggestion != eventName);

    const auto resolution = ProjectFrameRateResolver::resolve(groups, defaults.doubleValue("project.targetFrameRate", 0));
    rate_->setText(formattedFPS(resolution.fps) + QStringLiteral(" fps"));
    const std::size_t disagreeing = resolution.disagreeingClips.size();
    disagree_->setText(QStringLiteral("(%1 clip%2 disagree)").arg(disagreeing).arg(disagreeing == 1 ? "" : "s"));
    settings::setShown(disagree_, disagreeing > 0);

    split_->setSelected(split);
    settings::setShown(patternLine_, split);
    settings::setShown(help_, split);
    if (pattern_->text() != QString::fromStdString(pattern)) pattern_->setText(QString::fromStdString(pattern));
    help_->setText(QStringLiteral("Tokens: {eventName}, {scene}, {scene:3} (numeric scenes zero-pad to 3 digits: 12 → "
                                  "012; \"12A\" stays). Preview: ") +
                   QString::fromStdString(model::eventNamePreview(groups, pattern, eventName)));
    multicam_->setSelected(multicam);

    while (QLayoutItem* item = tiles_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto tile = [this](std::size_t count, const QString& label, const QColor& tint) {
        QLabel* number = settings::makeText(QString::number(count), 18, tint);
        number->setFont(dk::korvelFont(18, dk::FontWeight::demiBold));
        number->setAlignment(Qt::AlignCenter);
        QLabel* caption = settings::makeText(label, 12, dk::color::textTertiary());
        caption->setAlignment(Qt::AlignCenter);
        QWidget* widget = settings::column({number, caption}, 2);
        widget->setAccessibleName(QStringLiteral("%1 %2").arg(count).arg(label));
        tiles_->addWidget(widget);
    };
    tiles_->addStretch(1);
    tile(controller.syncClipCount(), QStringLiteral("sync clips"), dk::DS::statusOK());
    if (multicam && controller.projectedMulticamCount() >= 1)
        tile(controller.projectedMulticamCount(), QStringLiteral("multicam"), dk::DS::statusOK());
    const int64_t events = model::projectedEventCount(groups, pattern, eventName, wrapMOS);
    if (split && events >= 2) tile(static_cast<std::size_t>(events), QStringLiteral("events"), dk::color::accent());
    if (controller.mosCount() >= 1)
        tile(controller.mosCount(), wrapMOS ? QStringLiteral("MOS wrapped") : QStringLiteral("MOS skipped"),
             wrapMOS ? dk::DS::statusOK() : dk::DS::statusWarning());
    if (controller.unmatchedCount() >= 1) tile(controller.unmatchedCount(), QStringLiteral("skipped"), dk::DS::statusWarning());
    tiles_->addStretch(1);

    const auto coverage = model::smartAudioCoverage(groups, *controller.smartAudio.results);
    noticeText_->setText(QStringLiteral("%1 of %2 clips have not been analyzed for Smart Audio — their audio settings "
                                        "won’t be applied in this export.")
                             .arg(coverage.unanalyzed)
                             .arg(coverage.total));
    settings::setShown(notice_, coverage.unanalyzed >= 1);
    errorBox_->setText(exportError_.value_or(QString()));
    settings::setShown(errorBox_, exportError_.has_value());

    const bool enabled = !isExporting_ && controller.matchedCount() > 0;
    for (QPushButton* button : {send_, export_, exportAndOpen_}) button->setEnabled(enabled);
}

void ExportSheet::fail(const QString& message) {
    exportError_ = message;
    isExporting_ = false;
    refresh();
}

std::optional<korvel::ExportResult> ExportSheet::buildDocument() {
    isExporting_ = true;
    exportError_.reset();
    refresh();
    try {
        return services_.controller().exportFCPXML(
            model::buildSettings(services_.defaults(), services_.controller(), &services_.sessionManager()));
    } catch (const std::exception& error) {
        fail(QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

void ExportSheet::exportToFile(bool openAfter) {
    const std::optional<korvel::ExportResult> exported = buildDocument();
    if (!exported) return;
    const korvel::ExportResult& result = *exported;
    const QString name = QString::fromStdString(services_.defaults().stringValue("eventName", model::kDefaultEventName)) +
                         QStringLiteral(".fcpxml");
    const auto file = platform_.saveLocation(
        this, name, openAfter ? QStringLiteral("Save FCPXML — will open in Final Cut Pro") : QStringLiteral("Save FCPXML"));
    if (!file) {
        isExporting_ = false;
        refresh();
        return;
    }
    try {
        korvel::writeFileAtomically(*file, result.fcpxmlString);
    } catch (const std::exception& error) {
        return fail(QString::fromStdString(error.what()));
    }
    finishWrite(*file, warningsOf(result), openAfter);
}

void ExportSheet::sendToFCP() {
    // One file-name component: a "/" or ".." in the event name cannot leave the folder.
    const std::string name =
        model::sendFileName(services_.defaults().stringValue("eventName", model::kDefaultEventName));
    const std::optional<fs::path> folder = sendFolder(platform_.temporaryFolder);
    const fs::path file = folder.value_or(platform_.temporaryFolder) / name;
    // A temporary folder that takes no file is said before the document is built.
    if (const auto problem = korvel::outputFolderProblem(file))
        return fail(QString::fromStdString(korvel::cannotWriteMessage(file, *problem)));
    if (!folder)
        return fail(QString::fromStdString(
            korvel::cannotWriteMessage(file, "no folder that only you can read could be made there")));
    const std::optional<korvel::ExportResult> exported = buildDocument();
    if (!exported) return;
    const korvel::ExportResult& result = *exported;
    try {
        korvel::writeFileAtomically(file, result.fcpxmlString);
    } catch (const std::exception& error) {
        return fail(QString::fromStdString(error.what()));
    }
    finishWrite(file, warningsOf(result), true);
}

void ExportSheet::finishWrite(const fs::path& file, const std::vector<std::string>& warnings, bool open) {
    written_ = file;
    if (open && !platform_.open(file))
        platform_.alert(this, QStringLiteral("No application is registered to open FCPXML documents"),
                        QStringLiteral("The document was written to %1").arg(QString::fromStdString(file.string())));
    presentExportWarnings(warnings);
    isExporting_ = false;
    accept();
}

void ExportSheet::presentExportWarnings(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    QStringList lines;
    for (const std::string& warning : warnings) lines << QString::fromStdString(warning);
    platform_.alert(this, QStringLiteral("Export finished with warnings"), lines.join(QLatin1Char('\n')));
}

std::vector<QString> ExportSheet::tileTexts() const {
    std::vector<QString> texts;
    for (int i = 0; i < tiles_->count(); ++i)
        if (QWidget* widget = tiles_->itemAt(i)->widget()) texts.push_back(widget->accessibleName());
    return texts;
}

QString ExportSheet::noticeText() const { return notice_->isVisibleTo(this) ? noticeText_->text() : QString(); }
QString ExportSheet::errorText() const { return errorBox_->isVisibleTo(this) ? errorBox_->text() : QString(); }
QString ExportSheet::previewText() const { return help_->text(); }
QString ExportSheet::projectRateText() const { return rate_->text(); }

}  // namespace korvel::app
