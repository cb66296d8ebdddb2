#include "playback/cluster_split_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/naming/multicam_clips.h"
#include "core/platform/user_defaults.h"
#include "core/playback/multicam_layout.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "playback/multicam_cell.h"
#include "playback/multicam_timeline.h"
#include "playback/playback_services.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;
using korvel::ShortcutAction;

namespace {

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QToolButton* symbolButton(const QString& symbol, double symbolSize, QSize frame, const QString& name,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(dk::symbolIcon(symbol, dk::DS::textActive(), symbolSize));
    button->setIconSize(QSize(static_cast<int>(symbolSize), static_cast<int>(symbolSize)));
    button->setFixedSize(frame);
    button->setAccessibleName(name);
    button->setProperty("symbol", symbol);
    return button;
}

std::vector<korvel::Uuid> idsOf(const std::vector<korvel::SyncGroup>& members) {
    std::vector<korvel::Uuid> ids;
    for (const auto& member : members) ids.push_back(member.id);
    return ids;
}

}  // namespace

ClusterSplitView::ClusterSplitView(const korvel::UserDefaults* defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    auto& services = PlaybackServices::shared();
    bag_ = std::make_unique<korvel::playback::ClusterEngineBag>(services.scheduler(), services.factory(),
                                                               &services.executor());
    setAccessibleName(QStringLiteral("Multicam preview"));
    fillBackground(this, dk::DS::tolvaneBase());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(makeInsetDivider(this));
    grid_ = new QWidget(this);
    grid_->setAccessibleName(QStringLiteral("Cameras"));
    layout->addWidget(grid_, 1);
    layout->addWidget(makeInsetDivider(this));

    timelineArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(timelineArea_);
    area->setContentsMargins(0, 0, 0, 0);
    loadingText_ = textLabel(QStringLiteral("Loading multicam preview…"), dk::fontNamed("AvenirNext-Regular", 13),
                             dk::color::textSecondary(), timelineArea_);
    loadingText_->setAlignment(Qt::AlignCenter);
    area->addWidget(loadingText_);
    timelineScroll_ = new QScrollArea(timelineArea_);
    timelineScroll_->setFrameShape(QFrame::NoFrame);
    timelineScroll_->setWidgetResizable(true);
    timelineScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    timelineScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineScroll_->viewport()->setAutoFillBackground(false);
    timeline_ = new MulticamTimeline(*bag_, timelineScroll_);
    timelineScroll_->setWidget(timeline_);
    area->addWidget(timelineScroll_);
    layout->addWidget(timelineArea_);
    layout->addWidget(makeInsetDivider(this));
    layout->addWidget(buildTransportRow());

    bagSubscription_ = bag_->objectDidChange().subscribe([this](std::string_view) { bagChanged(); });
    setCluster({}, {}, false);
}

ClusterSplitView::~ClusterSplitView() {
    engineSubscriptions_.clear();
    bagSubscription_ = {};
    bag_->cleanup();
}

QWidget* ClusterSplitView::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);
    icon_ = new QLabel(header);
    row->addWidget(icon_);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = textLabel({}, dk::fontNamed("AvenirNext-DemiBold", 18), dk::DS::textActive(), header);
    subtitle_ = textLabel({}, dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), header);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch(1);
    focusMenu_ = new QToolButton(header);
    focusMenu_->setText(QStringLiteral("Focus camera…"));
    focusMenu_->setIcon(dk::symbolIcon(QStringLiteral("scope"), dk::DS::textActive(), 13));
    focusMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    focusMenu_->setPopupMode(QToolButton::InstantPopup);
    focusMenu_->setAutoRaise(true);
    focusMenu_->setFixedWidth(160);
    focusMenu_->setAccessibleName(QStringLiteral("Focus camera…"));
    focusMenu_->setMenu(new QMenu(focusMenu_));
    row->addWidget(focusMenu_);
    return header;
}

QWidget* ClusterSplitView::buildTransportRow() {
    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, dk::DS::tolvaneSurface());
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(14);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    auto shuttle = [&](const QString& symbol, const QString& help, auto action) {
        auto* button = symbolButton(symbol, 13, QSize(26, 26), help, bar);
        dk::Tooltip::install(button, help, std::nullopt, dk::Edge::bottom);
        connect(button, &QToolButton::clicked, this, action);
        buttons->addWidget(button);
    };
    shuttle(QStringLiteral("backward.frame.fill"), QStringLiteral("Step back 1 frame (K+J)"), [this] { step(-1); });
    shuttle(QStringLiteral("backward.fill"), QStringLiteral("Shuttle reverse / faster (J)"), [this] { bag_->pressJ(); });
    playPause_ = symbolButton(QStringLiteral("play.fill"), 18, QSize(36, 28), QStringLiteral("Play / Pause all cameras"), bar);
    connect(playPause_, &QToolButton::clicked, this, [this] { bag_->togglePlay(); });
    buttons->addWidget(playPause_);
    shuttle(QStringLiteral("forward.fill"), QStringLiteral("Shuttle forward / faster (L)"), [this] { bag_->pressL(); });
    shuttle(QStringLiteral("forward.frame.fill"), QStringLiteral("Step forward 1 frame (K+L)"), [this] { step(1); });
    row->addLayout(buttons);

    // Tabular digits keep the running timecode from jittering: Inter's fixed-width figures.
    QFont mono = dk::fontNamed("AvenirNext-Regular", 14);
    mono.setStyleHint(QFont::Monospace);
    timecode_ = textLabel({}, mono, dk::DS::textActive(), bar);
    timecode_->setAccessibleName(QStringLiteral("Timecode"));
    row->addWidget(timecode_);

    audioSource_ = new QToolButton(bar);
    audioSource_->setPopupMode(QToolButton::InstantPopup);
    audioSource_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    audioSource_->setIcon(dk::symbolIcon(QStringLiteral("speaker.wave.2"), dk::DS::textActive(), 11));
    audioSource_->setFont(dk::systemFont(11, QFont::Medium));
    audioSource_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 11px; "
                                               "padding: 4px 8px; } QToolButton::menu-indicator { image: none; }")
                                    .arg(dk::DS::bgInput().name(), dk::DS::textActive().name()));
    audioSource_->setMenu(new QMenu(audioSource_));
    dk::Tooltip::install(audioSource_,
                         QStringLiteral("Choose which camera's audio is monitored. Other cameras stay muted but keep "
                                        "playing video — multicam locked-sync."),
                         std::nullopt, dk::Edge::bottom);
    row->addWidget(audioSource_);
    row->addStretch(1);
    hint_ = textLabel({}, dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), bar);
    row->addWidget(hint_);
    return bar;
}

bool ClusterSplitView::audioScrubbing() const {
    return defaults_ == nullptr || defaults_->boolValue("playback.audioScrubbing", true);
}

void ClusterSplitView::setCluster(const QString& clusterKey, std::vector<korvel::SyncGroup> members,
                                  bool showsMulticamFocus) {
    const bool idsChanged = idsOf(members) != idsOf(members_);
    clusterKey_ = clusterKey;
    members_ = std::move(members);
    multicamFocus_ = showsMulticamFocus;
    refreshHeader();
    timeline_->setMembers(members_);
    timelineArea_->setFixedHeight(timelineAreaHeight());
    if (idsChanged || !loaded_) {
        if (isVisible()) load();
        rebuildGrid();
    }
    bagChanged();
}

void ClusterSplitView::load() {
    bag_->load(members_);
    loaded_ = true;
}

void ClusterSplitView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) {
        load();
        rebuildGrid();
        bagChanged();
    }
}

void ClusterSplitView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the page releases the players; showing it again loads them anew.
    if (loaded_ && !isVisible()) {
        bag_->cleanup();
        loaded_ = false;
    }
}

void ClusterSplitView::refreshHeader() {
    const QString symbol = multicamFocus_ ? QStringLiteral("rectangle.stack") : QStringLiteral("rectangle.stack.fill");
    const QColor color = multicamFocus_ ? dk::DS::statusOK() : dk::color::accent();
    icon_->setPixmap(dk::symbolPixmap(symbol, 18, color, devicePixelRatioF()));
    title_->setText(clusterKey_);
    subtitle_->setText(subtitleText());
    hint_->setText(multicamFocus_ ? QStringLiteral("Will export as a single Multicam clip in Final Cut")
                                  : QStringLiteral("Pick a single cam in the sidebar to fine-tune sync"));
    QMenu* menu = focusMenu_->menu();
    menu->clear();
    for (const auto& member : members_) {
        const auto name = korvel::GroupNaming::fcpClipName(member, korvel::GroupNaming::Source::video, std::nullopt,
                                                           2, "-", true);
        menu->addAction(dk::symbolIcon(QStringLiteral("video.fill"), dk::DS::textActive(), 12),
                        QString::fromStdString(name));
    }
}

QString ClusterSplitView::subtitleText() const {
    const auto count = static_cast<qlonglong>(members_.size());
    return multicamFocus_ ? QStringLiteral("Multicam — all %1 angles share scene/take").arg(count)
                          : QStringLiteral("Cluster — %1 cameras").arg(count);
}

int ClusterSplitView::timelineAreaHeight() const {
    return static_cast<int>(korvel::playback::multicamTimelineHeight(members_.size()));
}

bool ClusterSplitView::showsTimeline() const {
    return !members_.empty() && !members_.front().audioMatches.empty() &&
           bag_->existingEngine(members_.front().id) != nullptr;
}

void ClusterSplitView::rebuildGrid() {
    for (auto* cell : cells_) cell->deleteLater();
    cells_.clear();
    // Each camera is called by the name the exported multicam clip gives its angle.
    const std::vector<std::string> angles = korvel::MulticamClips::angleNames(members_);
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const auto& member = members_[i];
        auto* cell = new MulticamCell(member, QString::fromStdString(angles[i]), bag_->engineFor(member.id), grid_);
        cell->show();
        cells_.push_back(cell);
    }
    layoutGrid();
}

void ClusterSplitView::layoutGrid() {
    const auto grid = korvel::playback::multicamGrid(members_.size(), grid_->width(), grid_->height());
    const double blockWidth = grid.columns * grid.cellWidth + (grid.columns - 1) * korvel::playback::multicamGridSpacing;
    const double blockHeight = grid.rows * grid.cellHeight + (grid.rows - 1) * korvel::playback::multicamGridSpacing;
    const double left = (grid_->width() - blockWidth) / 2;
    const double top = (grid_->height() - blockHeight) / 2;
    emptySlots_ = grid.rows * grid.columns - static_cast<int>(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const int row = static_cast<int>(i) / grid.columns;
        const int column = static_cast<int>(i) % grid.columns;
        cells_[i]->setGeometry(QRectF(left + column * (grid.cellWidth + korvel::playback::multicamGridSpacing),
                                      top + row * (grid.cellHeight + korvel::playback::multicamGridSpacing),
                                      grid.cellWidth, grid.cellHeight)
                                   .toRect());
    }
}

void ClusterSplitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutGrid();
}

void ClusterSplitView::bagChanged() {
    const bool timeline = showsTimeline();
    loadingText_->setVisible(!timeline);
    timelineScroll_->setVisible(timeline);
    timeline_->update();
    watchEngines();
    refreshAudioMenu();
    refreshTransport();
}

void ClusterSplitView::watchEngines() {
    engineSubscriptions_.clear();
    for (const auto& engine : bag_->allEngines()) {
        engineSubscriptions_.push_back(engine->objectDidChange().subscribe([this](std::string_view field) {
            // After this turn: a new source changes the bag, which watches its engines anew.
            if (field == "isLoading")
                QMetaObject::invokeMethod(this, [this] { hearACameraThatPlays(); }, Qt::QueuedConnection);
            refreshTransport();
        }));
    }
    // The readout follows another camera while the first one's file is gone: all are watched.
    for (const auto& engine : bag_->allEngines()) {
        engineSubscriptions_.push_back(engine->playhead.objectDidChange().subscribe(
            [this](std::string_view) { timecode_->setText(timecodeText()); }));
    }
}

QString ClusterSplitView::playPauseSymbol() const {
    const auto engines = bag_->allEngines();
    const bool playing = std::any_of(engines.begin(), engines.end(),
                                     [](const auto& engine) { return engine->transport.isPlaying.get(); });
    return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString ClusterSplitView::timecodeText() const {
    const auto engines = bag_->allEngines();
    if (engines.empty()) return {};
    const korvel::playback::PlayheadState& lead = engines.front()->playhead;
    // A camera whose file is gone counts at the rate the scan measured, not a rate of no clip.
    double rate = lead.frameRate;
    if (!engines.front()->transport.player.get() && !members_.empty() && members_.front().video.frameRate)
        rate = *members_.front().video.frameRate;
    // The time into the multicam clip, from its first camera's start: it runs on while any
    // camera rolls, whichever is heard. Without the cameras' lengths, the first camera's own time.
    const korvel::playback::ClockSpan span = bag_->span();
    const double seconds = span.length() > 0 ? bag_->clockSeconds() - span.start
                         : bag_->clockSeconds() + (members_.empty() ? 0.0 : bag_->syncOffset(members_.front().id));
    return QString::fromStdString(korvel::playback::playheadTimecode(seconds + lead.startTimecodeSeconds, rate));
}

void ClusterSplitView::refreshTransport() {
    const QString symbol = playPauseSymbol();
    if (playPause_->property("symbol").toString() != symbol) {
        playPause_->setProperty("symbol", symbol);
        playPause_->setIcon(dk::symbolIcon(symbol, dk::DS::textActive(), 18));
    }
    timecode_->setVisible(!bag_->engines->empty());
    timecode_->setText(timecodeText());
}

QString ClusterSplitView::audioSourceLabel() const {
    const auto& source = bag_->audioSourceMemberID.get();
    for (const auto& entry : bag_->memberLabels.get()) {
        if (source && entry.id == *source) return QStringLiteral("Audio: ") + QString::fromStdString(entry.label);
    }
    return QStringLiteral("Audio: —");
}

bool ClusterSplitView::showsAudioSourceMenu() const { return bag_->memberLabels->size() >= 2; }

void ClusterSplitView::refreshAudioMenu() {
    audioSource_->setVisible(showsAudioSourceMenu());
    audioSource_->setText(audioSourceLabel());
    audioSource_->setAccessibleName(audioSourceLabel());
    QMenu* menu = audioSource_->menu();
    menu->clear();
    for (const auto& entry : bag_->memberLabels.get()) {
        QAction* action = menu->addAction(QString::fromStdString(entry.label));
        if (bag_->audioSourceMemberID.get() == entry.id) {
            action->setIcon(dk::symbolIcon(QStringLiteral("speaker.wave.2.fill"), dk::DS::textActive(), 12));
        }
        const korvel::Uuid id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { bag_->selectAudioSource(id); });
    }
}

void ClusterSplitView::hearACameraThatPlays() {
    // The first camera is heard by default; when its file is gone it cannot play, and the sound
    // comes from the first camera that can, so that playing all is not silent.
    const auto& source = bag_->audioSourceMemberID.get();
    if (!source) return;
    const auto heard = bag_->existingEngine(*source);
    if (!heard || heard->transport.isLoading.get() || heard->transport.player.get()) return;
    for (const auto& member : members_) {
        const auto engine = bag_->existingEngine(member.id);
        if (engine && engine->transport.player.get()) {
            bag_->selectAudioSource(member.id);
            return;
        }
    }
}

void ClusterSplitView::step(int direction) {
    if (direction > 0) {
        bag_->stepForwardAll(audioScrubbing());
    } else {
        bag_->stepBackwardAll(audioScrubbing());
    }
    // Only the audio source's blip is heard (the others play at volume 0).
    if (const auto& source = bag_->audioSourceMemberID.get()) {
        if (auto engine = bag_->existingEngine(*source)) PlaybackServices::shared().routeScrub(engine->scrubAudio().ring());
    }
}

void ClusterSplitView::handleKeyAction(ShortcutAction action) {
    switch (action) {
        case ShortcutAction::playPause:
        case ShortcutAction::shuttleStop: bag_->togglePlay(); break;
        case ShortcutAction::shuttleForward:
        case ShortcutAction::slowMoForward: bag_->pressL(); break;
        case ShortcutAction::shuttleReverse:
        case ShortcutAction::slowMoReverse: bag_->pressJ(); break;
        case ShortcutAction::stepForward:
        case ShortcutAction::stepForward5:
        case ShortcutAction::audioOffsetPlus: step(1); break;
        case ShortcutAction::stepBackward:
        case ShortcutAction::stepBackward5:
        case ShortcutAction::audioOffsetMinus: step(-1); break;
        default: break;  // nudges, zoom, locks and navigation belong to other views
    }
}

}  // namespace korvel::app
