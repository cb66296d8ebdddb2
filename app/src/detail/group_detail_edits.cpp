// The clip page's rows around the picture: the camera strip's chips, the sibling banner, the
// clip's recordings with attaching by hand and the sensor rate, the transport's toggles, and
// the processed playback audio. Every edit goes through the controller as one undo step.
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <algorithm>
#include <cmath>
#include <set>

#include "group_list/audio_drop.h"
#include "shell/controller_bridge.h"
#include "core/naming/clip_names.h"
#include "core/naming/multicam_clips.h"
#include "core/controllers/import_controller.h"
#include "core/models/asset_kind.h"
#include "core/platform/user_defaults.h"
#include "core/timeline/offset_editing.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "detail/detail_clip_rows.h"
#include "detail/detail_transport.h"
#include "detail/group_detail_view.h"
#include "timeline/mini_timeline_view.h"
#include "playback/player_page.h"

namespace korvel::app {

namespace dk = design_kit;

namespace group_detail_edit_parts {

// A chip of the camera strip: a symbol, the name, and for the multicam chip a green word.
QWidget* stripChip(const QString& symbol, const QString& name, bool current, const QString& suffix, QWidget* parent) {
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("clusterChip"));
    chip->setAttribute(Qt::WA_StyledBackground, true);
    const QColor content = current ? dk::color::accent() : dk::color::textSecondary();
    chip->setStyleSheet(QStringLiteral("#clusterChip{background:%1;border:1px solid %2;border-radius:4px;}")
                            .arg((current ? dk::color::selection() : dk::DS::bgInput()).name(QColor::HexArgb),
                                 (current ? dk::color::accent() : dk::DS::divider()).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(4);
    auto* icon = new QLabel(chip);
    icon->setPixmap(dk::symbolPixmap(symbol, 9, content));
    row->addWidget(icon);
    auto* text = new QLabel(name, chip);
    QFont mono = dk::fontNamed("Avenir Next", 12);
    mono.setStyleHint(QFont::Monospace);
    text->setFont(mono);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(content.name(QColor::HexArgb)));
    text->setAccessibleName(suffix.isEmpty() ? QStringLiteral("Cluster clip") : QStringLiteral("Multicam clip"));
    text->setProperty("current", current);
    row->addWidget(text);
    if (!suffix.isEmpty()) {
        auto* word = new QLabel(suffix, chip);
        word->setFont(dk::fontNamed("AvenirNext-DemiBold", 12));
        word->setStyleSheet(QStringLiteral("color:%1;").arg(dk::DS::statusOK().name(QColor::HexArgb)));
        row->addWidget(word);
    }
    return chip;
}

}  // namespace group_detail_edit_parts

using namespace group_detail_edit_parts;

void GroupDetailView::connectEditRows() {
    connect(transport_, &DetailTransport::timecodeOverlayToggled, this, [this] { refreshOverlay(); });
    connect(transport_, &DetailTransport::clapCheckRequested, this, &GroupDetailView::clapCheck);
    connect(transport_, &DetailTransport::zoomStepRequested, this, [this](double delta) { applyZoom(delta); });
    connect(transport_, &DetailTransport::zoomFitRequested, this, [this] { applyZoom(std::nullopt); });
    connect(transport_, &DetailTransport::resetNudgeRequested, this, [this] {
        if (groupID_) controller_.resetAudioOffset(*groupID_);
    });
    connect(transport_, &DetailTransport::resetClipRequested, this, [this] {
        if (groupID_) controller_.resetClipToAutoSync(*groupID_);
    });
    connect(transport_, &DetailTransport::lockRequested, this, [this] {
        if (groupID_) controller_.toggleLocked(*groupID_);
    });
    connect(banner_, &SiblingBanner::applyRequested, this, &GroupDetailView::applySiblingOffset);
    connect(audioRow_, &ClipAudioRow::attachRequested, this, &GroupDetailView::chooseAndAttachAudio);
    connect(audioRow_, &ClipAudioRow::sensorRateChosen, this, &GroupDetailView::overrideSensorRate);
    connect(audioRow_, &ClipAudioRow::removeCandidateRequested, this, [this](const korvel::Uuid& matchID) {
        if (auto reason = groupID_ ? controller_.syncEditRefusal(*groupID_) : std::nullopt)
            return showOutcome(reason, std::nullopt);
        if (groupID_) controller_.removeAudioMatch(*groupID_, matchID);
    });
    connect(audioRow_, &ClipAudioRow::confirmCandidatesRequested, this, [this] {
        if (auto reason = groupID_ ? controller_.syncEditRefusal(*groupID_) : std::nullopt)
            return showOutcome(reason, std::nullopt);
        if (groupID_) controller_.confirmAmbiguousMatch(*groupID_);
    });
    watchPlaybackAudio();
}

void GroupDetailView::refreshStrip(const korvel::SyncGroup& group) {
    // The strip is made anew: the multicam clip may have changed with the edit.
    while (QLayoutItem* item = stripRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    strip_->setVisible(true);
    const std::vector<korvel::SyncGroup>& groups = *controller_.syncGroups;
    const korvel::NamingSettings naming = korvel::NamingSettings::fromDefaults(defaults_);
    // The clips go to Final Cut Pro as the export groups them: the angles of the multicam clip
    // that holds this one, in the document's order, or this clip alone.
    const auto multicam = korvel::MulticamClips::holding(group.id, groups, naming);
    std::vector<korvel::Uuid> clips{group.id};
    if (multicam) clips = multicam->memberIDs;
    const auto names = korvel::ClipNames::names(groups, naming);
    auto* caption = new QLabel(QStringLiteral("In FCP:"), strip_);
    caption->setFont(dk::fontNamed("AvenirNext-Regular", 12));
    caption->setStyleSheet(QStringLiteral("color:%1;").arg(dk::color::textTertiary().name(QColor::HexArgb)));
    stripRow_->addWidget(caption);
    // Chips name every clip as Final Cut Pro will show it: the name the views give it and the
    // export writes.
    for (const korvel::Uuid& id : clips) {
        const auto clip = std::find_if(groups.begin(), groups.end(), [&](const korvel::SyncGroup& g) { return g.id == id; });
        const korvel::SyncGroup& shown = clip != groups.end() ? *clip : group;
        const auto named = names.find(id);
        const QString name = QString::fromStdString(korvel::GroupNaming::appendingOffspeedTag(
            named != names.end() ? named->second : shown.video.filename(), shown));
        stripRow_->addWidget(stripChip(QStringLiteral("video.fill"), name, id == group.id, {}, strip_));
    }
    if (multicam) {
        auto* plus = new QLabel(strip_);
        plus->setPixmap(dk::symbolPixmap(QStringLiteral("plus"), 8, dk::color::textTertiary()));
        stripRow_->addWidget(plus);
        // Named as the navigator's entry and the multicam page name it.
        stripRow_->addWidget(stripChip(QStringLiteral("rectangle.stack.fill"), QString::fromStdString(multicam->title),
                                       false, QStringLiteral("multicam"), strip_));
    }
    stripRow_->addStretch(1);
}

void GroupDetailView::refreshEditRows(const korvel::SyncGroup& group, const std::vector<korvel::SyncGroup>& siblings) {
    transport_->setGroup(group, frameRate());
    transport_->setZoomScale(timelineZoom().zoomScale);
    // The picture's pane is as wide as the transport's controls have needed and never narrows
    // again: a lock changes a control's width, and the inspector column beside it stays put.
    QWidget* pane = split_ ? split_->widget(0) : nullptr;
    if (pane && transport_->minimumSizeHint().width() > pane->minimumWidth()) {
        pane->setMinimumWidth(transport_->minimumSizeHint().width());
        split_->refresh();  // now, not at a later turn: the columns settle before they are seen
    }
    banner_->setGroup(group, siblings, frameRate());
    audioRow_->setGroup(group);

    const bool excluded = group.isExcludedFromExport;
    exclude_->setText(excluded ? QStringLiteral("Excluded — won't export") : QStringLiteral("Exclude from export"));
    exclude_->setFont(dk::fontNamed(excluded ? "AvenirNext-DemiBold" : "AvenirNext-Medium", 12));
    const QColor tint = excluded ? dk::DS::statusWarning() : dk::DS::statusError();
    exclude_->setIcon(dk::symbolIcon(excluded ? QStringLiteral("eye.slash.fill") : QStringLiteral("trash"), tint, 12));
    exclude_->setAccessibleName(exclude_->text());
    exclude_->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:5px;"
                                           "padding:3px 10px;}QPushButton:hover{background:%4;}")
                                .arg(tint.name(QColor::HexArgb), dk::DS::bgInput().name(QColor::HexArgb),
                                     dk::withOpacity(tint, 0.5).name(QColor::HexArgb),
                                     dk::withOpacity(tint, 0.15).name(QColor::HexArgb)));
    const QString help = excluded
                             ? QStringLiteral("This clip is currently EXCLUDED from the FCPXML export. Click to include it again.")
                             : QStringLiteral("Exclude this clip from the FCPXML export — it stays visible here, only the "
                                              "export skips it.");
    if (dk::Tooltip* tooltip = dk::Tooltip::of(exclude_))
        tooltip->setText(help);
    else
        dk::Tooltip::install(exclude_, help, std::nullopt, dk::Edge::bottom);
}

void GroupDetailView::clapCheck() {
    auto& engine = player_->engine();
    if (engine.loop.isLooping.get()) {
        engine.loop.isLooping.set(false);
        return;
    }
    const auto group = currentGroup();
    if (!group) return;
    engine.setLoopRegion(group->resolvedClapPointSeconds().value_or(3.0), 12);
}

void GroupDetailView::chooseAndAttachAudio() {
    if (!groupID_) return;
    // A locked clip keeps its recordings; say so before asking for a file.
    if (auto reason = controller_.syncEditRefusal(*groupID_)) return showOutcome(reason, std::nullopt);
    QStringList kinds;
    for (const std::string& extension : korvel::audioExtensions())
        kinds << QStringLiteral("*.%1").arg(QString::fromStdString(extension));
    auto* dialog = new QFileDialog(window(), QStringLiteral("Pick an audio file to attach to this sync clip."));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("Audio files (%1)").arg(kinds.join(' ')), QStringLiteral("All files (*)")});
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { attachFile(std::filesystem::path(file.toStdString())); });
    dialog->open();
}

void GroupDetailView::attachFile(const std::filesystem::path& file) {
    if (!groupID_) return;
    if (auto reason = controller_.syncEditRefusal(*groupID_)) return showOutcome(reason, std::nullopt);
    refusal_->clear();
    const QPointer<GroupDetailView> view(this);
    resolveRecording(controller_, file, [view] { return !view.isNull(); },
                     [view, id = *groupID_](const korvel::MediaAsset& audio) {
                         attachAfterAsking(view, view->controller_, id, audio);
                     });
}

void GroupDetailView::overrideSensorRate(std::optional<double> fps) {
    if (!groupID_) return;
    applyOffsetEdit([&] { return controller_.overrideSensorFrameRate(*groupID_, fps); });
}

void GroupDetailView::applySiblingOffset(double siblingOffset) {
    if (!groupID_) return;
    applyOffsetEdit([&] { return controller_.applySiblingOffset(*groupID_, siblingOffset); });
}

void GroupDetailView::applyZoom(std::optional<double> scaleDelta) {
    if (scaleDelta)
        timelineZoom().applyZoom(*scaleDelta);
    else
        timelineZoom().zoomFit();
    timeline().zoomChanged();
    transport_->setZoomScale(timelineZoom().zoomScale);
}

void GroupDetailView::watchPlaybackAudio() {
    // Any of these settings changes what the processed preview sounds like: render it again.
    settingsObservation_ = defaults_.observe({}, [this](const std::string& key) {
        static const std::set<std::string> triggers = {"playback.applySmartAudio", "smartAudioMode",
                                                       "smartAudio.voiceIso", "smartAudio.loudness",
                                                       "smartAudio.loudnessUniformity"};
        if (groupID_ && triggers.contains(key)) controller_.runVoiceIsolationForGroup(*groupID_);
    });
    // The block-routing settings change how the tracks are routed: a group analysed before is
    // analysed again (its hand-picked tracks stay). A change may come from any thread.
    routingObservation_ = defaults_.observe({}, [this](const std::string& key) {
        static const std::set<std::string> triggers = {"smartAudio.aggressiveness", "smartAudio.blockMode",
                                                       "smartAudio.loudnessTargetDB"};
        if (!triggers.contains(key)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (groupID_ && controller_.smartAudio.results.get().contains(*groupID_))
                    controller_.runSmartAudioForGroup(*groupID_, false);
            },
            Qt::QueuedConnection);
    });
    subscriptions_.push_back(controller_.smartAudio.objectDidChange().subscribe([this](std::string_view field) {
        if (!groupID_) return;
        // The timeline marks the soloed track and draws the routing of the analysis.
        if (field == "soloMonitorTracks" || field == "results")
            if (const auto group = currentGroup()) refreshTimeline(*group);
        // A new mixdown, a soloed track's render, or a solo chosen or released changes what
        // plays: the audio is picked again, and the preview rendered from it anew.
        if (field == "mixdownURLs" || field == "soloMonitorURLs" || field == "soloMonitorTracks") {
            const PlaybackSources sources = playbackSources();
            if (sources == shownSources_) return;
            shownSources_ = sources;
            applyPlaybackAudio();
            controller_.runVoiceIsolationForGroup(*groupID_);
            return;
        }
        if (field != "viProcessedURLs") return;
        const auto& renders = controller_.smartAudio.viProcessedURLs.get();
        const auto it = renders.find(*groupID_);
        const std::optional<std::filesystem::path> render =
            it == renders.end() ? std::nullopt : std::optional<std::filesystem::path>(it->second);
        if (render != renderedAudio_) applyPlaybackAudio();
    }));
}

GroupDetailView::PlaybackSources GroupDetailView::playbackSources() const {
    PlaybackSources sources;
    if (!groupID_) return sources;
    const auto& state = controller_.smartAudio;
    if (const auto it = state.mixdownURLs->find(*groupID_); it != state.mixdownURLs->end()) sources.mixdown = it->second;
    if (const auto it = state.soloMonitorURLs->find(*groupID_); it != state.soloMonitorURLs->end()) sources.soloRender = it->second;
    if (const auto it = state.soloMonitorTracks->find(*groupID_); it != state.soloMonitorTracks->end()) sources.soloTrack = it->second;
    return sources;
}

void GroupDetailView::applyPlaybackAudio() {
    if (!groupID_) return;
    const auto& renders = controller_.smartAudio.viProcessedURLs.get();
    const auto it = renders.find(*groupID_);
    renderedAudio_ = it == renders.end() ? std::nullopt : std::optional<std::filesystem::path>(it->second);
    const auto url = controller_.playbackAudioURL(*groupID_);
    player_->engine().setMixdownAudio(url ? std::optional<std::string>(url->string()) : std::nullopt);
}

}  // namespace korvel::app
