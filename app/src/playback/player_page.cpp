#include "playback/player_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/playback/clip_player.h"
#include "core/playback/cluster_engine_bag.h"
#include "core/utilities/timecode_utils.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "playback/level_meter_view.h"
#include "playback/missing_media_note.h"
#include "playback/playback_services.h"
#include "playback/video_surface.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

QToolButton* transportButton(const QString& symbol, double size, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(dk::symbolIcon(symbol, dk::DS::textActive(), size));
    button->setIconSize(QSize(static_cast<int>(size), static_cast<int>(size)));
    button->setFixedSize(size > 14 ? QSize(36, 28) : QSize(26, 26));
    button->setAccessibleName(name);
    button->setProperty("symbol", symbol);
    return button;
}

QLabel* label(const QFont& font, const QColor& color, QWidget* parent) {
    auto* text = new QLabel(parent);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, color);
    text->setPalette(palette);
    return text;
}

}  // namespace

PlayerPage::PlayerPage(QWidget* parent) : QWidget(parent) {
    auto& services = PlaybackServices::shared();
    engine_ = std::make_unique<korvel::playback::VideoEngine>(services.scheduler(), services.factory());
    meters_ = std::make_unique<korvel::playback::AudioLevelProvider>(services.scheduler());
    setAccessibleName(QStringLiteral("Player"));
    fillBackground(this, dk::DS::tolvaneBase());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_ = label(dk::fontNamed("AvenirNext-DemiBold", 18), dk::DS::textActive(), this);
    title_->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(title_);
    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(12, 0, 12, 12);
    middle->setSpacing(12);
    auto* surface = new VideoSurface(this);
    surface->setAccessibleName(QStringLiteral("Picture"));
    surface->setMinimumSize(320, 180);
    surface->follow([this] { return currentFrame(); });
    picture_ = surface;
    missingNote_ = new MissingMediaNote(picture_, 24);
    middle->addWidget(picture_, 1);
    meterView_ = new LevelMeterView(*meters_, this);
    meterView_->setFixedWidth(120);
    middle->addWidget(meterView_);
    layout->addLayout(middle, 1);

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, dk::DS::tolvaneSurface());
    bar->setPalette(barPalette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(14);
    auto add = [&](const QString& symbol, const QString& help, auto action) {
        auto* button = transportButton(symbol, 13, help, bar);
        dk::Tooltip::install(button, help, std::nullopt, dk::Edge::bottom);
        connect(button, &QToolButton::clicked, this, action);
        row->addWidget(button);
    };
    add(QStringLiteral("backward.frame.fill"), QStringLiteral("Step back 1 frame (K+J)"),
        [this] { step(-1); });
    add(QStringLiteral("backward.fill"), QStringLiteral("Shuttle reverse / faster (J)"), [this] { engine_->pressJ(); });
    playPause_ = transportButton(QStringLiteral("play.fill"), 18, QStringLiteral("Play / Pause"), bar);
    connect(playPause_, &QToolButton::clicked, this, [this] {
        if (engine_->transport.isPlaying.get()) {
            engine_->pause(true);
        } else {
            engine_->play();
        }
    });
    row->addWidget(playPause_);
    add(QStringLiteral("forward.fill"), QStringLiteral("Shuttle forward / faster (L)"), [this] { engine_->pressL(); });
    add(QStringLiteral("forward.frame.fill"), QStringLiteral("Step forward 1 frame (K+L)"),
        [this] { step(1); });
    // Tabular digits keep the running timecode from jittering: Inter's fixed-width figures.
    QFont mono = dk::fontNamed("AvenirNext-Regular", 14);
    mono.setStyleHint(QFont::Monospace);
    timecode_ = label(mono, dk::DS::textActive(), bar);
    timecode_->setAccessibleName(QStringLiteral("Timecode"));
    row->addWidget(timecode_);
    shuttle_ = label(dk::systemFont(11, QFont::DemiBold), dk::color::accent(), bar);
    shuttle_->setAccessibleName(QStringLiteral("Shuttle"));
    row->addWidget(shuttle_);
    row->addStretch(1);
    transportRow_ = row;
    layout->addWidget(bar);

    subscriptions_.push_back(engine_->objectDidChange().subscribe([this](std::string_view field) {
        if (field == "player") attachMeters();
        // A file taken away while its clip is shown, found as the user plays or seeks.
        if (field == "mediaGone") showMissingFiles();
        refresh();
    }));
    subscriptions_.push_back(engine_->playhead.objectDidChange().subscribe([this](std::string_view) { refresh(); }));
    refresh();
}

PlayerPage::~PlayerPage() {
    subscriptions_.clear();
    PlaybackServices::shared().disconnectMeters(*meters_);
    meters_->detach();
    engine_->cleanup();
}

void PlayerPage::setGroup(const korvel::SyncGroup& group) {
    title_->setText(QString::fromStdString(group.clipName));
    shownVideo_ = group.video.url();
    shownRecording_ = group.audioMatches.empty() ? std::filesystem::path() : group.audioMatches.front().audio.url();
    showMissingFiles();
    std::optional<std::string> audio;
    if (!group.audioMatches.empty()) audio = group.audioMatches.front().audio.url().string();
    engine_->loadClip(group.video.url().string(), audio, korvel::playback::memberSyncOffset(group),
                      group.resolvedClapPointSeconds().value_or(0.0));
    // A camera file that cannot be opened gives the clip no length or rate of its own: it keeps
    // those the scan measured, so that the playhead stays within the clip and the readout counts
    // its frames at the clip's rate (not the last clip's).
    if (mediaFileGone(shownVideo_)) {
        if (group.video.durationSeconds) engine_->playhead.clipDuration.set(*group.video.durationSeconds);
        if (group.video.frameRate && std::isfinite(*group.video.frameRate) && *group.video.frameRate > 0)
            engine_->playhead.frameRate = *group.video.frameRate;
    }
    // The readout counts from the clip's own start timecode, at the rate and numbering it counts at.
    const double rate = group.video.frameRate.value_or(engine_->playhead.frameRate);
    const auto& start = group.video.startTimecode;
    const korvel::TimecodeRate fallback = korvel::TimecodeUtils::frameRate(rate);
    engine_->playhead.startTimecodeSeconds = start ? start->seconds(fallback) : 0.0;
    engine_->playhead.timecodeRate = start ? std::optional(start->countingRate(fallback)) : std::nullopt;
    refresh();
}

void PlayerPage::showMissingFiles() {
    // A file moved or deleted since the scan plays as nothing: the picture says which and why.
    missingNote_->showFor(shownVideo_, shownRecording_);
    emit missingFilesChecked();
}

void PlayerPage::hideTitle() { title_->hide(); }

std::shared_ptr<const korvel::playback::VideoFrame> PlayerPage::currentFrame() const {
    auto player = engine_->transport.player.get();
    return player ? currentFrameOf(*player) : nullptr;
}

korvel::playback::PictureCounts PlayerPage::pictureCounts() const {
    auto* clip = dynamic_cast<korvel::playback::ClipPlayer*>(engine_->transport.player.get().get());
    return clip ? clip->pictureCounts() : korvel::playback::PictureCounts{};
}

void PlayerPage::setMetersVisible(bool visible) { meterView_->setVisible(visible); }

void PlayerPage::attachMeters() {
    auto& services = PlaybackServices::shared();
    services.disconnectMeters(*meters_);
    if (!engine_->transport.player.get()) {
        meters_->detach();
        return;
    }
    // The meters show what is heard: the mix at the output's channels.
    metersGeneration_ = meters_->attach(services.outputChannels());
    metersConnected_ = false;
    refresh();
}

void PlayerPage::step(int frames) {
    engine_->stepFrames(frames, stepBlips_);
    PlaybackServices::shared().routeScrub(engine_->scrubAudio().ring());
}

QString PlayerPage::timecodeText() const { return QString::fromStdString(engine_->playhead.timecodeString()); }
QString PlayerPage::shuttleText() const { return QString::fromStdString(engine_->loop.jklLabel.get()); }
QString PlayerPage::playPauseSymbol() const {
    return engine_->transport.isPlaying.get() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

void PlayerPage::refresh() {
    // Like a tap on the playing item, the meters measure only while the clip plays: paused,
    // they hold the last levels heard.
    const bool playing = engine_->transport.isPlaying.get() && engine_->transport.player.get() && meters_->isActive.get();
    if (playing != metersConnected_) {
        auto& services = PlaybackServices::shared();
        if (playing) {
            services.connectMeters(*engine_->transport.player.get(), *meters_, metersGeneration_);
        } else {
            services.disconnectMeters(*meters_);
        }
        metersConnected_ = playing;
    }
    timecode_->setText(timecodeText());
    shuttle_->setText(shuttleText());
    const QString symbol = playPauseSymbol();
    if (playPause_->property("symbol").toString() != symbol) {
        playPause_->setProperty("symbol", symbol);
        playPause_->setIcon(dk::symbolIcon(symbol, dk::DS::textActive(), 18));
    }
}

}  // namespace korvel::app
