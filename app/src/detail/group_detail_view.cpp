#include "detail/group_detail_view.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QPainter>
#include "detail/group_detail_timeline.h"
#include <QLabel>
#include <QSplitter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "shell/controller_bridge.h"
#include "core/naming/clip_names.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/timeline/offset_editing.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/onset_detector.h"
#include "core/utilities/sync_clustering.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "detail/detail_clip_rows.h"
#include "shell/detail_routing.h"
#include "detail/fullscreen_control.h"
#include "detail/detail_transport.h"
#include "inspector/inspector_view.h"
#include "playback/player_page.h"
#include "playback/playback_services.h"
#include "results/clip_standing.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace group_detail_parts {

QLabel* text(const QFont& font, const QColor& color, QWidget* parent) { return makeLabel(font, color, parent); }

// A note on one line that never widens or heightens its row: a text longer than the room it is
// given ends in "…", and the whole text is its tooltip.
class OneLineNote final : public QLabel {
  public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && fontMetrics().horizontalAdvance(text()) <= width()) return true;
        return QLabel::event(event);
    }
};

// A rounded button of the clap-point row, filled with the input colour.
QPushButton* rowButton(const QString& title, const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(dk::fontNamed("AvenirNext-DemiBold", 12));
    button->setAccessibleName(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// `trailingRoom`: points kept free at the trailing edge for what sits there inside the button.
void styleRowButton(QPushButton* button, const QColor& fill, const QColor& foreground, int trailingRoom = 0) {
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:6px;"
                                         "padding:6px %4px 6px 12px;}QPushButton:disabled{color:%3;}")
                              .arg(fill.name(QColor::HexArgb), foreground.name(QColor::HexArgb),
                                   dk::color::textTertiary().name(QColor::HexArgb))
                              .arg(12 + trailingRoom));
}

}  // namespace group_detail_parts

using namespace group_detail_parts;

GroupDetailView::GroupDetailView(korvel::ImportController& controller, ControllerBridge& bridge,
                                 korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), controller_(controller), defaults_(defaults) {
    setAccessibleName(QStringLiteral("Clip Detail"));
    // A click anywhere on the page that no control takes (the picture, the timeline) takes the
    // keyboard back from a control that had it, such as the gain slider stepping with the arrows:
    // the keys go to the picture again.
    setFocusPolicy(Qt::ClickFocus);
    fillBackground(this, dk::DS::tolvaneBase());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: status icon, clip name over the file line, audio count and status label.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 10, 20, 10);
    header->setSpacing(12);
    statusIcon_ = new QLabel(this);
    statusIcon_->setAccessibleName(QStringLiteral("Match status icon"));
    header->addWidget(statusIcon_);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    name_ = text(dk::fontNamed("AvenirNext-DemiBold", 14), dk::DS::textActive(), this);
    name_->setAccessibleName(QStringLiteral("Clip name"));
    fileLine_ = text(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), this);
    fileLine_->setAccessibleName(QStringLiteral("Camera file"));
    names->addWidget(name_);
    names->addWidget(fileLine_);
    header->addLayout(names);
    header->addStretch(1);
    audioCount_ = text(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textSecondary(), this);
    audioCount_->setAccessibleName(QStringLiteral("Audio files"));
    header->addWidget(audioCount_);
    status_ = text(dk::fontNamed("AvenirNext-Medium", 12), dk::DS::statusOK(), this);
    status_->setAccessibleName(QStringLiteral("Match status"));
    header->addWidget(status_);
    exclude_ = new QPushButton(this);
    exclude_->setCursor(Qt::PointingHandCursor);
    connect(exclude_, &QPushButton::clicked, this, [this] {
        if (groupID_) controller_.toggleExcludedFromExport(*groupID_);
    });
    header->addWidget(exclude_);
    layout->addLayout(header);

    // Camera strip: the clips of this camera cluster as they will be named in the editor.
    strip_ = new QWidget(this);
    strip_->setAccessibleName(QStringLiteral("Camera cluster"));
    stripRow_ = new QHBoxLayout(strip_);
    stripRow_->setContentsMargins(20, 0, 20, 6);
    stripRow_->setSpacing(6);
    layout->addWidget(strip_);
    banner_ = new SiblingBanner(this);
    layout->addWidget(banner_);
    audioRow_ = new ClipAudioRow(controller_, this);
    layout->addWidget(audioRow_);
    layout->addWidget(makeInsetDivider(this));

    // The picture and transport are the player page's; the timecode box sits over the picture.
    // Under it, side by side: the main pane (picture, transport, clap-point row, timeline) and
    // the inspector, which the transport's toggle shows and hides.
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    auto* mainPane = new QWidget(split_);
    mainPane->setMinimumWidth(500);  // widened to what its rows need once a clip is shown
    auto* paneLayout = new QVBoxLayout(mainPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    layout->addWidget(split_, 1);
    player_ = new PlayerPage(mainPane);
    player_->hideTitle();
    paneLayout->addWidget(player_, 1);
    transport_ = new DetailTransport(*player_, defaults_, mainPane);
    paneLayout->addWidget(transport_);
    QFont mono = dk::fontNamed("AvenirNext-DemiBold", 13);
    mono.setStyleHint(QFont::Monospace);
    overlay_ = text(mono, QColor(Qt::white), player_->picture());
    overlay_->setAccessibleName(QStringLiteral("Timecode overlay"));
    overlay_->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,150);border-radius:4px;padding:4px 8px;}"));
    overlay_->move(10, 10);

    // Clap-point row: nudges, the offset in frames, lock, approve and the clap point.
    auto* row = new QWidget(mainPane);
    row->setAutoFillBackground(true);
    QPalette rowPalette = row->palette();
    rowPalette.setColor(QPalette::Window, dk::DS::tolvaneSurface());
    row->setPalette(rowPalette);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(20, 8, 20, 8);
    rowLayout->setSpacing(6);
    rowLayout->addWidget(text(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), row));
    static_cast<QLabel*>(rowLayout->itemAt(0)->widget())->setText(QStringLiteral("Nudge:"));
    // Comma and period nudge by one frame, with Shift by ten: the buttons offer the same steps.
    for (const int64_t frames : {-10, -1, 1, 10}) {
        const QString title = QStringLiteral("%1%2f").arg(frames > 0 ? "+" : "−").arg(std::llabs(frames));
        auto* button = new QToolButton(row);
        button->setText(title);
        button->setFont(dk::fontNamed("AvenirNext-DemiBold", 11));
        button->setAccessibleName(QStringLiteral("Nudge audio %1").arg(title));
        button->setCursor(Qt::PointingHandCursor);
        // Enabled, a nudge is a filled key; disabled (a clip without sound) it fades to a
        // faint outline, so it plainly cannot be pressed.
        button->setStyleSheet(
            QStringLiteral("QToolButton{color:%1;background:%2;border:none;border-radius:4px;padding:2px 6px;}"
                           "QToolButton:hover{background:%3;}"
                           "QToolButton:disabled{color:%4;background:transparent;border:1px solid %5;}")
                .arg(dk::DS::textActive().name(QColor::HexArgb), dk::DS::bgInput().name(QColor::HexArgb),
                     dk::DS::border().name(QColor::HexArgb),
                     dk::withOpacity(dk::color::textTertiary(), 0.5).name(QColor::HexArgb),
                     dk::DS::divider().name(QColor::HexArgb)));
        dk::Tooltip::install(button,
                             QStringLiteral("Move the audio %1 %2").arg(std::llabs(frames)).arg(
                                 std::llabs(frames) == 1 ? "frame" : "frames"),
                             std::nullopt, dk::Edge::top);
        connect(button, &QToolButton::clicked, this, [this, frames] { nudge(frames); });
        syncControls_.push_back(button);
        rowLayout->addWidget(button);
    }
    refusal_ = new OneLineNote(row);
    refusal_->setFont(dk::fontNamed("AvenirNext-Regular", 12));
    dk::setForeground(refusal_, dk::DS::statusWarning());
    refusal_->setAccessibleName(QStringLiteral("Refusal reason"));
    refusal_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    rowLayout->addWidget(refusal_, 1);
    fullscreen_ = new FullscreenControl(*player_, defaults_, [this](korvel::ShortcutAction key) { handleKeyAction(key); }, row);
    transport_->placeFullscreenControl(fullscreen_);
    approve_ = rowButton(QStringLiteral("Approve"), QStringLiteral("Approve clip"), row);
    connect(approve_, &QPushButton::clicked, this, [this] {
        if (groupID_) controller_.toggleApproved(*groupID_);
    });
    rowLayout->addWidget(approve_);
    clap_ = rowButton(QStringLiteral("Set Clap Point"), QStringLiteral("Set clap point at playhead"), row);
    clap_->setIcon(dk::symbolIcon(QStringLiteral("pin.fill"), dk::DS::textActive(), 11));
    styleRowButton(clap_, dk::DS::bgInput(), dk::DS::textActive());
    // The bound key after the title, smaller and quieter; none while the action has no key.
    clapKey_ = new QLabel(clap_);
    QFont keyFont = dk::systemFont(10, QFont::Medium);
    keyFont.setStyleHint(QFont::Monospace);
    clapKey_->setFont(keyFont);
    dk::setForeground(clapKey_, dk::color::textTertiary());
    clapKey_->setAccessibleName(QStringLiteral("Clap point key"));
    clapKey_->setAttribute(Qt::WA_TransparentForMouseEvents);
    clapKey_->hide();
    auto* clapInside = new QHBoxLayout(clap_);
    clapInside->setContentsMargins(0, 0, 12, 0);
    clapInside->addStretch(1);
    clapInside->addWidget(clapKey_);
    dk::Tooltip::install(clap_, QString(), std::nullopt, dk::Edge::bottom);
    connect(clap_, &QPushButton::clicked, this, [this] { setClapPointAtPlayhead(); });
    rowLayout->addWidget(clap_);
    syncControls_.push_back(clap_);
    paneLayout->addWidget(row);
    buildTimeline(paneLayout);
    inspector_ = new InspectorView(controller_, bridge, defaults_, split_);
    // 240 to 300 wide, 300 whenever the window has the room.
    const int inspectorWidth = InspectorView::widest;
    inspector_->setMinimumWidth(240);
    inspector_->setMaximumWidth(inspectorWidth);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setSizes({100000, inspectorWidth});
    connect(transport_, &DetailTransport::inspectorToggled, inspector_, &QWidget::setVisible);

    connectEditRows();
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups")) refresh();
    });
    subscriptions_.push_back(
        player_->engine().playhead.objectDidChange().subscribe([this](std::string_view) { refreshOverlay(); }));
    refresh();
}

std::optional<korvel::SyncGroup> GroupDetailView::currentGroup() const {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    return group ? std::optional(*group) : std::nullopt;
}

void GroupDetailView::showGroup(const korvel::Uuid& groupID) {
    groupID_ = groupID;
    refusal_->clear();
    inspector_->setGroup(groupID_);
    refresh();
}

double GroupDetailView::frameRate() const { return player_->engine().playhead.frameRate; }

void GroupDetailView::refresh() {
    const auto group = currentGroup();
    if (!group) return;
    // The engine reloads only for another group; an edit of this one moves its offset in place.
    auto& engine = player_->engine();
    if (loadedID_ != group->id) {
        loadedID_ = group->id;
        shownAnchor_ = group->audioAnchorOffsetInAudioSeconds;
        player_->setGroup(*group);
        shownSources_ = playbackSources();
        applyPlaybackAudio();  // the processed preview, when the controller has one
        // The recording's onsets are the edit points of the Up and Down keys.
        if (group->audioMatches.empty())
            engine.waveform.reset();
        else
            engine.waveform.load(group->audioMatches.front().audio.url(), 16000, PlaybackServices::shared().executor());
        // A clip without a clap point looks for one; the picture goes there when it is found.
        controller_.autoDetectAudioAnchorIfMissing(group->id);
    } else {
        // A drag hands the engine its offset when it ends, a nudge once the picture is placed.
        if (!isDraggingAudio() && !editingOffset_) engine.setSyncOffset(korvel::OffsetEditing::totalOffset(*group));
        // A new clap (found after loading, or set by hand) brings the picture to it, unless
        // the user has moved the playhead since the clip was loaded.
        if (group->audioAnchorOffsetInAudioSeconds != shownAnchor_) {
            shownAnchor_ = group->audioAnchorOffsetInAudioSeconds;
            if (const auto clap = group->resolvedClapPointSeconds()) engine.correctInitialSeek(*clap);
        }
    }
    const auto source = korvel::GroupNaming::sourceFromRawValue(defaults_.stringValue("clipNamingSource", "sceneTake"))
                            .value_or(korvel::GroupNaming::Source::sceneTake);
    const std::string pattern = defaults_.stringValue("customNamingPattern", "{scene}-{take}");
    const auto siblings = korvel::SyncClustering::siblings(*group, *controller_.syncGroups, source, pattern);
    name_->setText(QString::fromStdString(korvel::ClipNames::shownName(
        *group, *controller_.syncGroups, korvel::NamingSettings::fromDefaults(defaults_))));
    fileLine_->setText(QStringLiteral("%1  ·  %2").arg(QString::fromStdString(group->video.filename()),
                                                      videoFormatText(group->video)));
    const auto count = group->audioMatches.size();
    audioCount_->setVisible(count > 0);
    audioCount_->setText(QStringLiteral("%1 audio %2").arg(count).arg(count == 1 ? "file" : "files"));
    // The judgement the results list, the navigator's dot and the issue count state, with its
    // reason on the icon and the label.
    const korvel::MatchResults::ClipStanding standing = clipStanding(controller_, *group);
    const StandingLook look = standingLook(standing.standing);
    statusIcon_->setPixmap(dk::symbolPixmap(look.symbol, 16, look.color));
    status_->setText(QString::fromStdString(standing.label));
    const QString reason = standing.reason ? QString::fromStdString(*standing.reason) : QString();
    for (QWidget* part : {static_cast<QWidget*>(statusIcon_), static_cast<QWidget*>(status_)}) {
        if (reason.isEmpty()) {
            delete dk::Tooltip::of(part);
            part->setAccessibleDescription({});
        } else if (dk::Tooltip* tooltip = dk::Tooltip::of(part)) {
            tooltip->setText(reason);
        } else {
            dk::Tooltip::install(part, reason, std::nullopt, dk::Edge::bottom);
        }
    }
    QPalette statusPalette = status_->palette();
    statusPalette.setColor(QPalette::WindowText, look.color);
    status_->setPalette(statusPalette);

    refreshStrip(*group);
    refreshEditRows(*group, siblings);
    approve_->setText(group->isApproved ? QStringLiteral("Approved") : QStringLiteral("Approve"));
    styleRowButton(approve_, group->isApproved ? dk::DS::statusOK() : dk::DS::bgInput(),
                   group->isApproved ? QColor(Qt::white) : dk::DS::textActive());
    dk::Tooltip::of(clap_)->setText(group->isLocked
                                        ? QStringLiteral("Unlock sync to move the clap point")
                                        : QStringLiteral("Set the audio sync anchor (clap point) at the current playhead "
                                                         "position — the keyboard equivalent of Ctrl+Alt-clicking the "
                                                         "waveform there."));
    if (!group->isLocked) refusal_->clear();
    for (QWidget* control : syncControls_) control->setEnabled(!group->audioMatches.empty());
    // A locked group's clap point cannot move: the button is off and its tooltip says why.
    if (group->isLocked) clap_->setEnabled(false);
    refreshOverlay();
    refreshTimeline(*group);
}

void GroupDetailView::refreshOverlay() {
    // Read in place: this runs on every playhead tick.
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    if (!group) return;
    const auto lines =
        korvel::TimecodeOverlay::lines(*group, player_->engine().playhead.seconds.get(), frameRate());
    // A clip without sound has no audio time to show, not one counted from midnight.
    const QString audio = group->audioMatches.empty() ? QStringLiteral("—") : QString::fromStdString(lines.audio);
    overlay_->setVisible(transport_->showsTimecodeOverlay());
    QString textValue = QStringLiteral("V  %1\nA  %2").arg(QString::fromStdString(lines.video), audio);
    if (lines.nudge) textValue += QStringLiteral("\n%1").arg(QString::fromStdString(*lines.nudge));
    overlay_->setText(textValue);
    overlay_->adjustSize();
    overlay_->raise();
}

void GroupDetailView::showOutcome(const std::optional<std::string>& refusal, std::optional<double> playhead) {
    refusal_->setText(refusal ? QString::fromStdString(*refusal) : QString());
    refusal_->setToolTip(refusal_->text());
    if (playhead) seekByUser(*playhead);
}

void GroupDetailView::nudge(int64_t frames) {
    if (!groupID_) return;
    const double rate = frameRate();
    applyOffsetEdit([&] { return controller_.nudgeAudioOffset(*groupID_, frames, rate); });
}

void GroupDetailView::applyOffsetEdit(const std::function<korvel::ImportController::SyncEditOutcome()>& edit) {
    // The picture goes to the clap (pausing the player) before the player takes the new
    // offset: a player rebuilt while it still played would start playing again by itself.
    editingOffset_ = true;
    const auto outcome = edit();
    editingOffset_ = false;
    showOutcome(outcome.refusal, outcome.playheadSeconds);
    if (const auto group = currentGroup())
        if (!isDraggingAudio()) player_->engine().setSyncOffset(korvel::OffsetEditing::totalOffset(*group));
}

void GroupDetailView::setClapPointKey(const QString& key) {
    clapKey_->setText(key);
    clapKey_->setVisible(!key.isEmpty());
    const int room = key.isEmpty() ? 0 : 6 + clapKey_->sizeHint().width();
    styleRowButton(clap_, dk::DS::bgInput(), dk::DS::textActive(), room);
}

void GroupDetailView::setClapPointAtPlayhead() {
    const auto group = currentGroup();
    if (!group) return;
    // Clip time t shows recording time t − total offset.
    const double inAudio =
        player_->engine().playhead.seconds.get() - korvel::OffsetEditing::totalOffset(*group);
    const auto outcome = controller_.setAudioAnchorAt(group->id, inAudio);
    showOutcome(outcome.refusal, outcome.playheadSeconds);
}

void GroupDetailView::step(int64_t frames) {
    auto& engine = player_->engine();
    engine.stepFrames(frames, defaults_.boolValue("playback.audioScrubbing", true));
    PlaybackServices::shared().routeScrub(engine.scrubAudio().ring());
}

void GroupDetailView::handleKeyAction(korvel::ShortcutAction action) {
    using A = korvel::ShortcutAction;
    auto& engine = player_->engine();
    switch (action) {
        case A::playPause:
        case A::shuttleStop:
            if (engine.transport.isPlaying.get()) {
                engine.pause(true);
            } else {
                engine.play();
            }
            break;
        case A::audioOffsetPlus:
        case A::nudgePeriodPlus: nudge(1); break;
        case A::audioOffsetMinus:
        case A::nudgeCommaMinus: nudge(-1); break;
        case A::audioOffsetPlus5: nudge(5); break;
        case A::audioOffsetMinus5: nudge(-5); break;
        case A::nudgePeriodPlus10: nudge(10); break;
        case A::nudgeCommaMinus10: nudge(-10); break;
        case A::shuttleForward: engine.pressL(); break;
        case A::shuttleReverse: engine.pressJ(); break;
        case A::stepForward: step(1); break;
        case A::stepBackward: step(-1); break;
        case A::stepForward5: step(5); break;
        case A::stepBackward5: step(-5); break;
        case A::slowMoForward: engine.slowMotionScrub(true); break;
        case A::slowMoReverse: engine.slowMotionScrub(false); break;
        case A::updateClapPoint: setClapPointAtPlayhead(); break;
        case A::toggleApproved:
            if (groupID_) controller_.toggleApproved(*groupID_);
            break;
        case A::lockCurrent:
            if (groupID_) controller_.toggleLocked(*groupID_);
            break;
        case A::clapCheck: clapCheck(); break;
        case A::clearLoop: engine.loop.isLooping.set(false); break;
        case A::toggleFullscreen: toggleFullscreen(); break;
        case A::lockAllInCluster:
            if (groupID_) {
                const auto source =
                    korvel::GroupNaming::sourceFromRawValue(defaults_.stringValue("clipNamingSource", "sceneTake"))
                        .value_or(korvel::GroupNaming::Source::sceneTake);
                controller_.lockAllInCluster(*groupID_, source,
                                             defaults_.stringValue("customNamingPattern", "{scene}-{take}"));
            }
            break;
        case A::jumpPrevEdit: jumpToEdit(true); break;
        case A::jumpNextEdit: jumpToEdit(false); break;
        case A::nextGroup: emit neighbourClipRequested(1); break;
        case A::prevGroup: emit neighbourClipRequested(-1); break;
        default: handleTimelineKey(action); break;
    }
}

void GroupDetailView::jumpToEdit(bool previous) {
    const auto group = currentGroup();
    if (!group) return;
    auto& engine = player_->engine();
    const std::vector<double>& onsets = engine.waveform.onsetMarkers.get();
    if (onsets.empty()) return;
    // An onset closer than this to the recording time under the playhead is the one just
    // passed (or landed on), not the next one.
    constexpr double minimumGapSeconds = 0.02;
    const double total = korvel::OffsetEditing::totalOffset(*group);
    const double underPlayhead = engine.playhead.seconds.get() - total;
    const auto onset = previous ? korvel::OnsetDetector::nearestOnsetBefore(underPlayhead, onsets, minimumGapSeconds)
                                : korvel::OnsetDetector::nearestOnsetAfter(underPlayhead, onsets, minimumGapSeconds);
    if (!onset) return;
    seekByUser(korvel::OffsetEditing::anchorPictureSeconds(*onset, total, engine.playhead.clipDuration.get()));
}

void GroupDetailView::toggleFullscreen() { fullscreen_->toggle(); }

QString GroupDetailView::clipNameText() const { return name_->text(); }

}  // namespace korvel::app
