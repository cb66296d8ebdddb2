#include "room_tone/room_tone_builder.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "shell/app_services.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/services/room_tone/scene_room_tone.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "settings/settings_form.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

constexpr double kPreselectSeconds = 60;
constexpr double kDefaultTarget = 60;

QString clockText(double t) {
    const int minutes = static_cast<int>(static_cast<int64_t>(t) / 60);
    return QString::asprintf("%02d:%05.2f", minutes, t - 60.0 * minutes);
}

QLabel* label(const QString& text, double size, const QColor& color) {
    return settings::makeText(text, size, color);
}

const std::vector<korvel::AtmoCandidate>& none() {
    static const std::vector<korvel::AtmoCandidate> empty;
    return empty;
}

// The folder the builder writes room tone into, when one is chosen (a plain path).
constexpr const char* kOutputFolderKey = "atmo.outputPath";

// The room-tone options the export uses (length and audio role when no room tone was built,
// and whether it is exported), the folder for the files and the last room tone built.
QWidget* atmoSettingsSection(korvel::ImportController& controller, settings::SettingsForm& form, QWidget* dialog) {
    auto* section = new dk::GlassSection(QStringLiteral("leaf"), QStringLiteral("Atmo Generation"));
    korvel::UserDefaults& store = form.defaults();
    auto* length = new QSlider(Qt::Horizontal);
    length->setRange(3, 60);  // 30 to 600 seconds in steps of 10
    length->setFixedWidth(200);
    length->setAccessibleName(QStringLiteral("Length"));
    QLabel* lengthText = label({}, 12, dk::DS::textActive());
    lengthText->setObjectName(QStringLiteral("atmoLength"));
    lengthText->setFixedWidth(60);
    lengthText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(length, &QSlider::valueChanged, lengthText,
                     [&store](int step) { store.set("atmo.duration", step * 10.0); });
    form.follow([&store, length, lengthText] {
        const double seconds = store.doubleValue("atmo.duration", 180);
        const QSignalBlocker block(length);
        length->setValue(static_cast<int>(std::lround(seconds / 10)));
        lengthText->setText(formatRoomToneDuration(seconds));
    });
    section->addContent(new settings::SettingsRow(QStringLiteral("Length"), settings::row({length, lengthText, nullptr}, 6)));

    QLineEdit* role = form.textField("atmo.audioRole", QStringLiteral("e.g. effects.atmosphere"), "effects.atmosphere", 220);
    auto* presets = new QToolButton;
    presets->setText(QStringLiteral("Presets"));
    presets->setAccessibleName(QStringLiteral("Presets"));
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setAutoRaise(true);
    presets->setFixedWidth(80);
    auto* menu = new QMenu(presets);
    for (const char* preset : {"effects.atmosphere", "effects.ambience", "effects.background", "effects.room-tone"})
        menu->addAction(QString::fromLatin1(preset), presets, [&store, preset] { store.set("atmo.audioRole", preset); });
    presets->setMenu(menu);
    section->addContent(new settings::SettingsRow(QStringLiteral("Audio Role"), settings::row({role, presets, nullptr})));

    QLabel* folder = label({}, 12, dk::DS::textActive());
    folder->setObjectName(QStringLiteral("atmoOutputPath"));
    auto* choose = new QPushButton(QStringLiteral("Choose..."));
    choose->setAccessibleName(QStringLiteral("Choose atmo output directory"));
    auto* reset = new QPushButton;
    reset->setFlat(true);
    reset->setIcon(dk::symbolIcon(QStringLiteral("xmark.circle.fill"), dk::DS::textInactive(), 12));
    reset->setAccessibleName(QStringLiteral("Reset to default"));
    QObject::connect(choose, &QPushButton::clicked, dialog, [&store, dialog] {
        const QString chosen =
            QFileDialog::getExistingDirectory(dialog, QStringLiteral("Choose where atmo files will be written"));
        if (!chosen.isEmpty()) store.set(kOutputFolderKey, chosen.toStdString());
    });
    QObject::connect(reset, &QPushButton::clicked, dialog, [&store] { store.set(kOutputFolderKey, ""); });
    form.follow([&store, folder, reset] {
        const std::string path = store.stringValue(kOutputFolderKey, "");
        folder->setText(path.empty() ? QStringLiteral("Temp directory (default)") : QString::fromStdString(path));
        dk::setForeground(folder, path.empty() ? dk::DS::textDescription() : dk::DS::textActive());
        settings::setShown(reset, !path.empty());
    });
    QWidget* folderRow = settings::row({folder, nullptr, choose, reset}, 6);
    folderRow->setFixedWidth(380);
    section->addContent(new settings::SettingsRow(QStringLiteral("Output Path"), folderRow));

    section->addContent(new settings::SettingsRow(
        QStringLiteral("Export"),
        form.toggle("atmo.includeInExport", QStringLiteral("Include in FCPXML export (as connected clip)"), true)));
    // A change made here reaches the session's room-tone state at once.
    form.onChange("atmo.includeInExport", [&controller, &store](const std::string&) {
        controller.atmo.includeInExport.set(store.boolValue("atmo.includeInExport", true));
    });

    QLabel* lastFile = label({}, 12, dk::DS::statusOK());
    QLabel* lastFolder = label({}, 11, dk::DS::textDescription());
    QLabel* lastLength = label({}, 11, dk::DS::textDescription());
    auto* reveal = new QPushButton(QStringLiteral("Show in Folder"));
    reveal->setAccessibleName(QStringLiteral("Show the atmo file's folder"));
    QWidget* divider = settings::makeDivider();
    auto* last = new settings::SettingsRow(
        QStringLiteral("Last result"),
        settings::row({settings::column({lastFile, lastFolder, lastLength}, 2), nullptr, reveal}));
    QObject::connect(reveal, &QPushButton::clicked, reveal, [&controller] {
        if (const auto& result = *controller.atmo.result)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(result->audioURL.parent_path().string())));
    });
    auto showResult = [&controller, divider, last, lastFile, lastFolder, lastLength] {
        const auto& result = *controller.atmo.result;
        settings::setShown(divider, result.has_value());
        settings::setShown(last, result.has_value());
        if (!result) return;
        lastFile->setText(QString::fromStdString(result->audioURL.filename().string()));
        lastFolder->setText(QString::fromStdString(result->audioURL.parent_path().string()));
        lastLength->setText(formatRoomToneDuration(result->durationSeconds) + QStringLiteral(" · role: ") +
                            QString::fromStdString(result->audioRole));
    };
    form.follow(showResult);
    section->addContent(divider);
    section->addContent(last);
    return section;
}

}  // namespace

QString formatRoomToneDuration(double seconds) {
    const auto whole = static_cast<int64_t>(seconds);
    return QString::asprintf("%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
}

QString candidateTimeRange(const korvel::AtmoCandidate& candidate) {
    return clockText(candidate.startTimeSeconds()) + QStringLiteral(" – ") + clockText(candidate.endTimeSeconds());
}

std::set<korvel::Uuid> preselectedCandidates(const std::vector<korvel::AtmoCandidate>& candidates) {
    std::set<korvel::Uuid> chosen;
    double total = 0;
    for (const auto& candidate : candidates) {
        if (total >= kPreselectSeconds) break;
        chosen.insert(candidate.id);
        total += candidate.durationSeconds();
    }
    return chosen;
}

RoomToneBuilder::RoomToneBuilder(AppServices& services, std::unique_ptr<AuditionOutput> output, QWidget* parent)
    : QDialog(parent), services_(services), player_(std::make_unique<SegmentPlayer>(std::move(output))) {
    setObjectName(QStringLiteral("RoomToneBuilder"));
    setWindowTitle(QStringLiteral("Atmo Builder"));
    setAccessibleName(QStringLiteral("Atmo Builder"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(820, 660);
    fillBackground(this, dk::DS::tolvaneBase());

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* symbol = new QLabel;
    symbol->setPixmap(dk::symbolPixmap(QStringLiteral("waveform"), 22, dk::color::accent(), 2));
    QLabel* title = label(QStringLiteral("Atmo Builder"), 18, dk::DS::textActive());
    title->setFont(dk::korvelFont(18, dk::FontWeight::demiBold));
    QLabel* subtitle = label(QStringLiteral("Audition the quiet candidates per scene, pick the ones you want, set length, "
                                            "generate."),
                             12, dk::color::textTertiary());
    auto* doneButton = new QPushButton(QStringLiteral("Done"));
    doneButton->setAccessibleName(QStringLiteral("Done"));
    connect(doneButton, &QPushButton::clicked, this, &QDialog::reject);
    QWidget* header = settings::row({symbol, settings::column({title, subtitle}, 2), nullptr, doneButton}, 10);
    header->setContentsMargins(16, 16, 16, 16);
    page->addWidget(header);
    QWidget* divider = settings::makeDivider();
    page->addWidget(divider);

    content_ = new QStackedWidget;
    auto* loading = settings::column(
        {label(QStringLiteral("Scanning for quiet stretches per scene…"), 13, dk::color::textTertiary())}, 12);
    static_cast<QVBoxLayout*>(loading->layout())->setAlignment(Qt::AlignCenter);
    auto* speaker = new QLabel;
    speaker->setPixmap(dk::symbolPixmap(QStringLiteral("speaker.slash"), 36, dk::color::textTertiary(), 2));
    speaker->setAlignment(Qt::AlignCenter);
    QLabel* nothing = label(QStringLiteral("No quiet stretches found."), 13, dk::color::textTertiary());
    nothing->setAlignment(Qt::AlignCenter);
    QLabel* why = label(QStringLiteral("Threshold is −60 dBFS for ≥ 2.5 s of stable, transient-free audio. Match some "
                                       "clips first; if there's literally no quiet long enough, the algorithm finds "
                                       "nothing."),
                        12, dk::withOpacity(dk::color::textTertiary(), 0.7));
    why->setWordWrap(true);
    why->setAlignment(Qt::AlignCenter);
    why->setContentsMargins(60, 0, 60, 0);
    auto* empty = settings::column({speaker, nothing, why}, 8);
    static_cast<QVBoxLayout*>(empty->layout())->setAlignment(Qt::AlignCenter);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* scenes = new QWidget;
    sceneColumn_ = new QVBoxLayout(scenes);
    sceneColumn_->setContentsMargins(16, 16, 16, 16);
    sceneColumn_->setSpacing(18);
    scroll->setWidget(scenes);
    auto* form = new settings::SettingsForm(services.defaults(), this);
    sceneColumn_->addWidget(atmoSettingsSection(services.controller(), *form, this));
    connect(&services.controllerBridge(), &ControllerBridge::changed, form, [form](const QString& field) {
        if (field.startsWith(QLatin1String("atmo."))) form->refresh();
    });
    content_->addWidget(loading);
    content_->addWidget(empty);
    content_->addWidget(scroll);
    page->addWidget(content_, 1);

    connect(player_.get(), &SegmentPlayer::playingChanged, this, &RoomToneBuilder::refreshAuditions);
    loadCandidates();
}

RoomToneBuilder::~RoomToneBuilder() {
    *alive_ = false;
    player_->stop();
}

void RoomToneBuilder::done(int result) {
    // No audition outlives the sheet.
    player_->stop();
    QDialog::done(result);
}

void RoomToneBuilder::loadCandidates() {
    loading_ = true;
    content_->setCurrentIndex(0);
    std::weak_ptr<bool> alive = alive_;
    services_.controller().scanAtmoCandidates(
        [this, alive](std::map<std::string, std::vector<korvel::AtmoCandidate>> found) {
            if (alive.expired() || !*alive.lock()) return;
            candidatesByScene_ = std::move(found);
            for (const auto& [scene, list] : candidatesByScene_) {
                selection_[scene] = preselectedCandidates(list);
                targetDurations_[scene] = kDefaultTarget;
            }
            loading_ = false;
            showScenes();
        });
}

std::vector<std::string> RoomToneBuilder::scenes() const {
    std::vector<std::string> names;
    for (const auto& [scene, list] : candidatesByScene_) names.push_back(scene);
    return names;
}

const std::vector<korvel::AtmoCandidate>& RoomToneBuilder::candidates(const std::string& scene) const {
    const auto found = candidatesByScene_.find(scene);
    return found == candidatesByScene_.end() ? none() : found->second;
}

const std::set<korvel::Uuid>& RoomToneBuilder::selection(const std::string& scene) const {
    static const std::set<korvel::Uuid> empty;
    const auto found = selection_.find(scene);
    return found == selection_.end() ? empty : found->second;
}

std::optional<QString> RoomToneBuilder::status(const std::string& scene) const {
    const auto found = statusByScene_.find(scene);
    if (found == statusByScene_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::filesystem::path> RoomToneBuilder::outputFolder() const {
    // The folder chosen in the section above, else the temporary folder.
    const std::string path = services_.defaults().stringValue(kOutputFolderKey, "");
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
}

double RoomToneBuilder::target(const std::string& scene) const {
    const auto found = targetDurations_.find(scene);
    return found == targetDurations_.end() ? kDefaultTarget : found->second;
}

void RoomToneBuilder::showScenes() {
    content_->setCurrentIndex(candidatesByScene_.empty() ? 1 : 2);
    // Scenes in plain text order, as the map keeps them, above the room-tone settings.
    int index = 0;
    for (const auto& [scene, list] : candidatesByScene_) sceneColumn_->insertWidget(index++, sceneSection(scene));
    sceneColumn_->addStretch(1);
}

QWidget* RoomToneBuilder::sceneSection(const std::string& scene) {
    auto* section = new dk::GlassSection(QStringLiteral("folder.fill"), QStringLiteral("Scene ") + QString::fromStdString(scene));
    SceneWidgets& parts = widgets_[scene];
    parts.summary = label({}, 12, dk::color::textTertiary());
    parts.selectAll = new QPushButton;
    parts.selectAll->setFont(dk::korvelFont(12, dk::FontWeight::regular));
    connect(parts.selectAll, &QPushButton::clicked, this, [this, scene] { toggleAll(scene); });
    section->addContent(settings::row({parts.summary, nullptr, parts.selectAll}));

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(3);
    for (const auto& candidate : candidates(scene)) {
        auto* include = new QPushButton;
        include->setFixedSize(16, 16);
        include->setCheckable(true);
        include->setAccessibleName(QStringLiteral("Include"));
        include->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 4px; background: %2; }"
                                              "QPushButton:checked { background: %3; border-color: %3; }")
                                   .arg(dk::color::accentStroke().name(QColor::HexArgb),
                                        dk::color::chipFill().name(QColor::HexArgb), dk::color::accent().name()));
        connect(include, &QPushButton::clicked, this, [this, scene, id = candidate.id](bool on) { setIncluded(scene, id, on); });
        auto* audition = new QPushButton;
        audition->setFixedWidth(30);
        audition->setAccessibleName(QStringLiteral("Audition"));
        connect(audition, &QPushButton::clicked, this, [this, candidate] { player_->toggle(candidate); });
        QLabel* file = label(QString::fromStdString(candidate.url.filename().string()), 12, dk::DS::textActive());
        file->setMinimumWidth(120);
        QLabel* channel = label(QStringLiteral("ch%1").arg(candidate.channelIndex + 1), 12, dk::color::textTertiary());
        channel->setFixedWidth(36);
        QLabel* range = label(candidateTimeRange(candidate), 12, dk::color::textTertiary());
        range->setFixedWidth(150);
        QLabel* length = label(QString::asprintf("%.1fs", candidate.durationSeconds()), 12, dk::DS::textActive());
        length->setFixedWidth(46);
        length->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* level = label(QString::asprintf("%.1f dBFS", candidate.rmsDBFS()), 12, dk::color::textTertiary());
        level->setFixedWidth(76);
        level->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget* line = settings::row({include, audition, file, channel, range, length, level}, 8);
        line->setContentsMargins(6, 2, 6, 2);
        line->setAutoFillBackground(true);
        rowsLayout->addWidget(line);
        parts.includes.emplace_back(candidate.id, include);
        parts.auditions.emplace_back(candidate.id, audition);
        parts.rows.emplace_back(candidate.id, line);
    }
    section->addContent(rows);

    parts.target = new QSlider(Qt::Horizontal);
    parts.target->setRange(10 / 5, 300 / 5);  // steps of 5 seconds
    parts.target->setMaximumWidth(320);
    parts.target->setAccessibleName(QStringLiteral("Target"));
    connect(parts.target, &QSlider::valueChanged, this, [this, scene](int step) { setTarget(scene, step * 5.0); });
    parts.targetText = label({}, 12, dk::DS::textActive());
    parts.targetText->setFixedWidth(50);
    parts.generate = new QPushButton(QStringLiteral("Generate"));
    parts.generate->setAccessibleName(QStringLiteral("Generate"));
    parts.generate->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                                 "padding: 4px 12px; } QPushButton:disabled { background: %2; color: %3; }")
                                      .arg(dk::color::accent().name(), dk::DS::bgInput().name(),
                                           dk::DS::textDescription().name()));
    connect(parts.generate, &QPushButton::clicked, this, [this, scene] { generate(scene); });
    QWidget* targetRow = settings::row({label(QStringLiteral("Target"), 12, dk::color::textTertiary()), parts.target,
                                        parts.targetText, nullptr, parts.generate},
                                       12);
    targetRow->setContentsMargins(0, 10, 0, 0);
    section->addContent(targetRow);
    parts.status = label({}, 12, dk::DS::statusOK());
    section->addContent(parts.status);
    refreshScene(scene);
    refreshAuditions();
    return section;
}

QString RoomToneBuilder::summaryText(const std::string& scene) const {
    const auto& list = candidates(scene);
    const auto& chosen = selection(scene);
    int selected = 0;
    double seconds = 0;
    for (const auto& candidate : list)
        if (chosen.contains(candidate.id)) {
            ++selected;
            seconds += candidate.durationSeconds();
        }
    return QStringLiteral("%1 candidates · %2 selected · %3 s of source material")
        .arg(list.size())
        .arg(selected)
        .arg(QString::asprintf("%.1f", seconds));
}

void RoomToneBuilder::refreshScene(const std::string& scene) {
    const auto found = widgets_.find(scene);
    if (found == widgets_.end()) return;
    SceneWidgets& parts = found->second;
    const auto& list = candidates(scene);
    const auto& chosen = selection(scene);
    parts.summary->setText(summaryText(scene));
    const bool all = !list.empty() && chosen.size() == list.size();
    parts.selectAll->setText(all ? QStringLiteral("Clear") : QStringLiteral("Select all"));
    parts.selectAll->setAccessibleName(parts.selectAll->text());
    // With no candidate there is nothing to select.
    parts.selectAll->setEnabled(!list.empty());
    for (const auto& [id, include] : parts.includes) include->setChecked(chosen.contains(id));
    for (const auto& [id, line] : parts.rows) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window,
                         chosen.contains(id) ? dk::withOpacity(dk::color::accent(), 0.1) : QColor(Qt::transparent));
        line->setPalette(palette);
    }
    {
        const QSignalBlocker block(parts.target);
        parts.target->setValue(static_cast<int>(std::lround(target(scene) / 5)));
    }
    parts.targetText->setText(QStringLiteral("%1 s").arg(static_cast<int64_t>(target(scene))));
    const bool anySelected = std::any_of(list.begin(), list.end(), [&](const auto& c) { return chosen.contains(c.id); });
    parts.generate->setEnabled(anySelected && !isGenerating(scene));
    parts.generate->setText(isGenerating(scene) ? QStringLiteral("Generating…") : QStringLiteral("Generate"));
    const auto text = status(scene);
    settings::setShown(parts.status, text.has_value());
    if (text) {
        parts.status->setText(*text);
        dk::setForeground(parts.status, text->startsWith(QStringLiteral("✓")) ? dk::DS::statusOK() : dk::DS::statusError());
    }
}

void RoomToneBuilder::refreshAuditions() {
    for (auto& [scene, parts] : widgets_)
        for (const auto& [id, button] : parts.auditions) {
            const bool playing = player_->playingID() == id;
            button->setIcon(dk::symbolIcon(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                                           dk::DS::textActive(), 12));
            button->setAccessibleName(playing ? QStringLiteral("Stop audition") : QStringLiteral("Audition"));
        }
}

void RoomToneBuilder::setIncluded(const std::string& scene, const korvel::Uuid& id, bool included) {
    auto& chosen = selection_[scene];
    if (included)
        chosen.insert(id);
    else
        chosen.erase(id);
    refreshScene(scene);
}

QPushButton* RoomToneBuilder::selectAllButton(const std::string& scene) const {
    const auto found = widgets_.find(scene);
    return found == widgets_.end() ? nullptr : found->second.selectAll;
}

void RoomToneBuilder::toggleAll(const std::string& scene) {
    const auto& list = candidates(scene);
    auto& chosen = selection_[scene];
    if (chosen.size() != list.size()) {
        chosen.clear();
        for (const auto& candidate : list) chosen.insert(candidate.id);
    } else {
        chosen.clear();
    }
    refreshScene(scene);
}

void RoomToneBuilder::setTarget(const std::string& scene, double seconds) {
    targetDurations_[scene] = seconds;
    refreshScene(scene);
}

void RoomToneBuilder::generate(const std::string& scene) {
    std::vector<korvel::AtmoCandidate> chosen;
    for (const auto& candidate : candidates(scene))
        if (selection(scene).contains(candidate.id)) chosen.push_back(candidate);
    if (chosen.empty()) return;
    generating_.insert(scene);
    statusByScene_.erase(scene);
    refreshScene(scene);
    std::weak_ptr<bool> alive = alive_;
    services_.controller().buildAtmo(
        scene, std::move(chosen), target(scene), outputFolder(), korvel::SceneRoomTone::defaultAudioRole,
        [this, alive, scene](korvel::ImportController::AtmoBuild build) {
            if (alive.expired() || !*alive.lock()) return;
            if (build.result)
                statusByScene_[scene] = QStringLiteral("✓ Generated: ") +
                                        QString::fromStdString(build.result->audioURL.filename().string());
            else
                statusByScene_[scene] = QStringLiteral("✗ ") + QString::fromStdString(build.error);
            generating_.erase(scene);
            refreshScene(scene);
        });
}

}  // namespace korvel::app
