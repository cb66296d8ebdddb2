#include "diagnostics/diagnostics_view.h"

#include <set>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtGlobal>

#include "shell/about_window.h"
#include "shell/commands.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/platform/library_versions.h"
#include "core/playback/clip_player.h"
#include "core/platform/user_defaults.h"
#include "core/services/feedback/feedback_service.h"
#include "core/services/smart_audio/stem_cache.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"
#include "zephrane/model/base/fcpxml_version.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

const QString kNoFolder = QStringLiteral("—");

QString folderPathText(const std::optional<std::filesystem::path>& path) {
    return path ? QString::fromStdString(path->string()) : kNoFolder;
}

// A folder by its own name on the page; the whole path is one hover away.
QString folderName(const std::optional<std::filesystem::path>& path) {
    if (!path) return kNoFolder;
    const std::filesystem::path name =
        path->filename().empty() ? path->parent_path().filename() : path->filename();
    return QString::fromStdString(name.empty() ? path->string() : name.string());
}

bool backendAvailable(const korvel::ImportController& controller) {
    return controller.stemCache() != nullptr && controller.stemCache()->isBackendAvailable();
}

QString versionText(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

class StatusDot final : public QWidget {
  public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

  private:
    QColor color_;
};

QColor statusColor(DiagnosticsView::Status status) {
    switch (status) {
        case DiagnosticsView::Status::ok:
            return dk::DS::statusOK();
        case DiagnosticsView::Status::warning:
            return dk::DS::statusWarning();
        case DiagnosticsView::Status::error:
            return dk::DS::statusError();
        case DiagnosticsView::Status::inactive:
            return dk::color::textTertiary();
    }
    return dk::color::textTertiary();
}

const QStringList kComponents{
    QStringLiteral("File Discovery"),  QStringLiteral("Media Probe"),
    QStringLiteral("Sync Engine"),     QStringLiteral("FCPXML Export"),
    QStringLiteral("iXML Reader"),     QStringLiteral("Slate Detector"),
    QStringLiteral("Smart Audio"),     QStringLiteral("Atmo Generator"),
    QStringLiteral("Bandit v2 Stems"), QStringLiteral("LockitNetwork"),
};
const QStringList kSessionRows{
    QStringLiteral("Video Folder"), QStringLiteral("Audio Folder"), QStringLiteral("Videos Found"),
    QStringLiteral("Audios Found"), QStringLiteral("Sync Groups"),  QStringLiteral("Matched"),
    QStringLiteral("Unmatched"),    QStringLiteral("ALE Loaded"),   QStringLiteral("Scan Duration"),
};

QString libraryVersion(const std::vector<korvel::LibraryVersions::Library>& libraries, const std::string& name) {
    for (const auto& library : libraries)
        if (library.name == name) return QString::fromStdString(library.version);
    return {};
}

// The camera and sound files the session holds: those of the last scan, or, for a session
// reopened without one, the distinct files of its groups and wild tracks.
std::pair<std::size_t, std::size_t> filesFound(const korvel::ImportController& controller) {
    if (const auto& scan = *controller.scanResult)
        return {scan->videoAssets.size(), scan->audioAssets.size()};
    std::set<korvel::Uuid> videos;
    for (const korvel::SyncGroup& group : *controller.syncGroups) videos.insert(group.video.id());
    return {videos.size(), controller.availableAudioPool().size()};
}

}  // namespace

QString playbackDiagnostics(const korvel::playback::PlaybackTally& tally) {
    const auto& pictures = tally.pictures;
    if (pictures.total() == 0 && tally.audioUnderruns == 0) return QStringLiteral("Nothing played yet");
    const QLocale locale(QLocale::English);
    return QStringLiteral("%1 of %2 pictures shown (%3 not made in time, %4 not painted in time); %5 audio underruns")
        .arg(locale.toString(qlonglong(pictures.shown)), locale.toString(qlonglong(pictures.total())),
             locale.toString(qlonglong(pictures.missed)), locale.toString(qlonglong(pictures.unpainted)),
             locale.toString(qlonglong(tally.audioUnderruns)));
}

QString liveSessionDiagnostics(const korvel::ImportController& controller) {
    const auto found = filesFound(controller);
    const auto& ale = *controller.aleFile;
    const QStringList lines{
        QStringLiteral("=== Current Session ==="),
        QStringLiteral("Video folder: ") + folderPathText(*controller.videoFolderURL),
        QStringLiteral("Audio folder: ") + folderPathText(*controller.audioFolderURL),
        QStringLiteral("Videos found: %1").arg(found.first),
        QStringLiteral("Audios found: %1").arg(found.second),
        QStringLiteral("Sync groups: %1").arg(controller.syncGroups->size()),
        QStringLiteral("Matched: %1").arg(controller.matchedCount()),
        QStringLiteral("Unmatched: %1").arg(controller.unmatchedCount()),
        QStringLiteral("ALE loaded: ") +
            (ale ? QStringLiteral("yes (%1 clips)").arg(ale->clips.size()) : QStringLiteral("no")),
        QStringLiteral("Bandit backend active: ") +
            (backendAvailable(controller) ? QStringLiteral("yes") : QStringLiteral("no")),
    };
    return lines.join(QLatin1Char('\n'));
}

DiagnosticsView::DiagnosticsView(korvel::ImportController& controller, ControllerBridge& bridge,
                                 const korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), controller_(controller), defaults_(defaults) {
    setObjectName(QStringLiteral("Diagnostics"));
    setAccessibleName(QStringLiteral("Diagnostics"));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    QLabel* title = makeLabel(QStringLiteral("Diagnostics"), "AvenirNext-DemiBold", 18,
                              dk::DS::textActive(), content);
    column->addWidget(title);

    auto* components = new dk::GlassSection(QStringLiteral("checkmark.shield"),
                                            QStringLiteral("Subsystem Status"), content);
    for (const QString& label : kComponents) addComponentRow(components, label);
    column->addWidget(components);

    auto* session = new dk::GlassSection(QStringLiteral("chart.bar"),
                                         QStringLiteral("Current Session"), content);
    for (const QString& label : kSessionRows) addInfoRow(session, label);
    column->addWidget(session);

    auto* system =
        new dk::GlassSection(QStringLiteral("gearshape.2"), QStringLiteral("System"), content);
    for (const QString& label : {QStringLiteral("Operating System"), QStringLiteral("App Version"),
                                 QStringLiteral("Build"), QStringLiteral("Zephrane"),
                                 QStringLiteral("Timecode"), QStringLiteral("Qt"), QStringLiteral("Playback")})
        addInfoRow(system, label);
    for (const std::string& name : korvel::LibraryVersions::names())
        addInfoRow(system, QString::fromStdString(name));
    column->addWidget(system);

    auto* support =
        new dk::GlassSection(QStringLiteral("envelope.badge"), QStringLiteral("Support"), content);
    auto* supportRow = new QWidget(support);
    auto* supportLayout = new QHBoxLayout(supportRow);
    supportLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* note = makeLabel(
        QStringLiteral("Something hanging or missing? Send feedback directly — the diagnostics "
                       "above are included automatically."),
        "AvenirNext-Regular", 12, dk::color::textTertiary(), supportRow);
    note->setWordWrap(true);
    auto* send = new QPushButton(QStringLiteral("Send Feedback…"), supportRow);
    send->setObjectName(QStringLiteral("sendFeedback"));
    send->setAccessibleName(QStringLiteral("Send Feedback…"));
    send->setIcon(dk::symbolIcon(QStringLiteral("paperplane"), Qt::white, 12));
    send->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
            " padding: 5px 12px; }")
            .arg(dk::color::accent().name()));
    connect(send, &QPushButton::clicked, this,
            [] { CommandCenter::shared().post(QLatin1String(command::showFeedbackSheet)); });
    supportLayout->addWidget(note, 1);
    supportLayout->addWidget(send, 0, Qt::AlignVCenter);
    support->addContent(supportRow);
    column->addWidget(support);
    column->addStretch(1);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The page is filled when it is shown and follows the controller while it is: asking the
    // libraries their versions opens the ones loaded on first use, which would otherwise slow
    // every start of the application.
    connect(&bridge, &ControllerBridge::changed, this, [this] {
        if (isVisible())
            refresh();
        else
            stale_ = true;
    });
}

void DiagnosticsView::addComponentRow(QWidget* section, const QString& label) {
    auto* row = new QWidget(section);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* name = makeLabel(label, "AvenirNext-Medium", 13, dk::DS::textActive(), row);
    name->setFixedWidth(140);
    QLabel* detail = makeLabel(QString(), "AvenirNext-Regular", 12, dk::color::textTertiary(), row);
    detail->setAccessibleName(label);
    detail->setWordWrap(true);
    // A detail of several lines hangs from the first: the dot stays beside the label.
    auto* dotLine = new QWidget(row);
    dotLine->setFixedHeight(name->sizeHint().height());
    auto* dotLayout = new QVBoxLayout(dotLine);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    auto* dot = new StatusDot(dotLine);
    dotLayout->addWidget(dot, 0, Qt::AlignCenter);
    layout->addWidget(dotLine, 0, Qt::AlignTop);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(detail, 1, Qt::AlignTop);
    static_cast<dk::GlassSection*>(section)->addContent(row);
    components_[label] = {dot, detail};
}

void DiagnosticsView::addInfoRow(QWidget* section, const QString& label) {
    auto* row = new QWidget(section);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* name = makeLabel(label, "AvenirNext-Regular", 12, dk::color::textTertiary(), row);
    name->setFixedWidth(120);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* value = makeLabel(QString(), "AvenirNext-Regular", 12, dk::DS::textActive(), row);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(label);
    layout->addWidget(name);
    layout->addWidget(value, 1);
    static_cast<dk::GlassSection*>(section)->addContent(row);
    infos_[label] = value;
}

void DiagnosticsView::setComponent(const QString& label, Status status, const QString& detail) {
    ComponentRow& row = components_.at(label);
    row.status = status;
    static_cast<StatusDot*>(row.dot)->setColor(statusColor(status));
    row.detail->setText(detail);
}

void DiagnosticsView::setInfo(const QString& label, const QString& value, const QString& toolTip) {
    QLabel* field = infos_.at(label);
    field->setText(value);
    field->setToolTip(toolTip);
    field->parentWidget()->setVisible(!value.isEmpty());
}

void DiagnosticsView::showEvent(QShowEvent* event) {
    if (stale_) refresh();
    QWidget::showEvent(event);
}

void DiagnosticsView::refresh() {
    stale_ = false;
    const std::vector<korvel::LibraryVersions::Library> libraries = korvel::LibraryVersions::loaded();
    const korvel::ImportController& c = controller_;
    const auto& scan = *c.scanResult;
    const bool backend = backendAvailable(c);
    const bool stemsWanted = defaults_.boolValue("smartAudio.banditEnabled", false);

    // ---- Components, each from what the program is doing or holds now.
    const auto state = *c.scanState;
    const auto& progress = *c.progress;
    QString discovery = QStringLiteral("Ready");
    if (state == korvel::ScanState::discovering) discovery = QStringLiteral("Looking for media…");
    if (state == korvel::ScanState::probing || state == korvel::ScanState::matching)
        discovery =
            QStringLiteral("Scanning (%1 of %2 files)").arg(progress.current).arg(progress.total);
    if (state == korvel::ScanState::done && scan)
        discovery = QStringLiteral("Last scan: %1 files").arg(scan->totalFiles());
    // What the last scan passed over (a folder it could not read, a damaged probe cache) and
    // the files it found a problem with (a recording cut short, an empty file), in the order the
    // command line warns of them, each on a line of its own by its name and why; the paths are
    // one hover away.
    const bool scanProblems = scan && (scan->hasErrors() || scan->hasPassedOver());
    QStringList problemPaths;
    if (scanProblems) {
        if (scan->hasErrors())
            discovery += QStringLiteral(", %1 with problems").arg(scan->errors.size());
        if (scan->hasPassedOver())
            discovery += QStringLiteral(", %1 passed over").arg(scan->passedOver.size());
        for (const auto* list : {&scan->passedOver, &scan->errors}) {
            for (const korvel::ScanError& error : *list) {
                const QString message = QString::fromStdString(error.message);
                // A folder named with a closing separator is named by its last component.
                const auto& url = error.url;
                const auto name = (url.has_filename() ? url : url.parent_path()).filename();
                discovery += QLatin1Char('\n') + QString::fromStdString(name.string()) +
                             QStringLiteral(": ") + message;
                problemPaths << QString::fromStdString(error.url.string()) + QStringLiteral(": ") +
                                    message;
            }
        }
    }
    setComponent(QStringLiteral("File Discovery"), scanProblems ? Status::warning : Status::ok,
                 discovery);
    components_.at(QStringLiteral("File Discovery")).detail->setToolTip(problemPaths.join(QLatin1Char('\n')));
    setComponent(QStringLiteral("Media Probe"), Status::ok,
                 QStringLiteral("FFmpeg ") + libraryVersion(libraries, "FFmpeg"));
    setComponent(QStringLiteral("Sync Engine"), Status::ok,
                 c.syncGroups->empty()
                     ? QStringLiteral("TC-Overlap Matcher")
                     : QStringLiteral("TC-Overlap Matcher: %1 of %2 groups matched")
                           .arg(c.matchedCount())
                           .arg(c.syncGroups->size()));
    setComponent(
        QStringLiteral("FCPXML Export"), Status::ok,
        QStringLiteral("FCPXML ") + versionText(zephrane::rawValue(zephrane::maxFCPXMLVersion)));
    setComponent(QStringLiteral("iXML Reader"), Status::ok, QStringLiteral("BWF Chunk Walker"));
    setComponent(QStringLiteral("Slate Detector"), Status::ok,
                 QStringLiteral("Audio + Tesseract %1 OCR").arg(libraryVersion(libraries, "Tesseract")));
    const bool smartAudio = defaults_.boolValue("playback.applySmartAudio", true);
    setComponent(QStringLiteral("Smart Audio"), smartAudio ? Status::ok : Status::inactive,
                 smartAudio ? QStringLiteral("Block-Routing + Loudness")
                            : QStringLiteral("Block-Routing + Loudness (off for playback)"));
    setComponent(QStringLiteral("Atmo Generator"), Status::ok,
                 backend ? QStringLiteral("Bandit FX-stem") : QStringLiteral("Spectral Separator"));
    setComponent(QStringLiteral("Bandit v2 Stems"), backend ? Status::ok : Status::inactive,
                 backend       ? QStringLiteral("ON — DX/MX/SFX stems")
                 : stemsWanted ? QStringLiteral("OFF — model not installed, features dormant")
                               : QStringLiteral("OFF — stem separation is switched off"));
    const auto& lockit = *c.lockitSyncStatus;
    setComponent(QStringLiteral("LockitNetwork"), lockit ? Status::ok : Status::inactive,
                 lockit ? QString::fromStdString(*lockit)
                        : (*c.isSyncingLockit ? QStringLiteral("Syncing…")
                                              : QStringLiteral("Not configured")));

    // ---- The session.
    const auto& video = *c.videoFolderURL;
    const auto& audio = *c.audioFolderURL;
    setInfo(QStringLiteral("Video Folder"), folderName(video),
            video ? QString::fromStdString(video->string()) : QString());
    setInfo(QStringLiteral("Audio Folder"), folderName(audio),
            audio ? QString::fromStdString(audio->string()) : QString());
    const auto found = filesFound(c);
    setInfo(QStringLiteral("Videos Found"), QString::number(found.first));
    setInfo(QStringLiteral("Audios Found"), QString::number(found.second));
    setInfo(QStringLiteral("Sync Groups"), QString::number(c.syncGroups->size()));
    setInfo(QStringLiteral("Matched"), QString::number(c.matchedCount()));
    setInfo(QStringLiteral("Unmatched"), QString::number(c.unmatchedCount()));
    const auto& ale = *c.aleFile;
    setInfo(QStringLiteral("ALE Loaded"),
            ale ? QStringLiteral("Yes (%1 clips)").arg(ale->clips.size()) : QStringLiteral("No"));
    setInfo(QStringLiteral("Scan Duration"),
            scan ? QString::asprintf("%.1fs", scan->scanDuration) : QString());

    // ---- The system and the libraries as loaded.
    setInfo(QStringLiteral("Operating System"),
            QString::fromStdString(korvel::FeedbackService::osVersion()));
    setInfo(QStringLiteral("App Version"), AboutWindow::appVersion());
#ifdef NDEBUG
    setInfo(QStringLiteral("Build"), QStringLiteral("KorvelSync, release build"));
#else
    setInfo(QStringLiteral("Build"), QStringLiteral("KorvelSync, debug build"));
#endif
    setInfo(QStringLiteral("Zephrane"),
            QStringLiteral("FCPXML %1 – %2")
                .arg(versionText(zephrane::rawValue(zephrane::minFCPXMLVersion)),
                     versionText(zephrane::rawValue(zephrane::maxFCPXMLVersion))));
    setInfo(QStringLiteral("Timecode"),
            QStringLiteral("KorvelSync core (LTC and SMPTE timecode, no outside library)"));
    setInfo(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
    // Pictures not shown and sound not ready in time, over every clip played since the start.
    setInfo(QStringLiteral("Playback"), playbackDiagnostics(korvel::playback::ClipPlayer::tallyOfAll()));
    for (const auto& library : libraries)
        setInfo(QString::fromStdString(library.name),
                QStringLiteral("%1 (%2)").arg(QString::fromStdString(library.version),
                                              QString::fromStdString(library.purpose)));
}

QString DiagnosticsView::rowText(const QString& label) const {
    if (const auto row = components_.find(label); row != components_.end())
        return row->second.detail->text();
    if (const auto info = infos_.find(label); info != infos_.end())
        return info->second->parentWidget()->isHidden() ? QString() : info->second->text();
    return {};
}

DiagnosticsView::Status DiagnosticsView::componentStatus(const QString& label) const {
    return components_.at(label).status;
}

}  // namespace korvel::app
