#include "detail/detail_transport.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/playback/video_engine.h"
#include "core/timeline/offset_editing.h"
#include "design_kit/floating_panel.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "playback/player_page.h"

#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace detail_transport_parts {

QFrame* verticalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 20);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, dk::color::divider());
    line->setPalette(palette);
    return line;
}

// The common icon button of the row: a plain symbol button whose help is its tooltip and name.
QToolButton* iconButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(dk::symbolIcon(symbol, dk::DS::textActive(), 13));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(26, 26);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(help);
    dk::Tooltip::install(button, help, std::nullopt, dk::Edge::bottom);
    return button;
}

QLabel* coloured(const QFont& font, const QColor& color, QWidget* parent) { return makeLabel(font, color, parent); }

struct ToggleLook {
    QString icon;
    QString help;
};

ToggleLook scrubLook(bool on) {
    if (on)
        return {QStringLiteral("waveform.circle.fill"),
                QStringLiteral("Frame-step audio scrubbing ON — arrow-stepping plays a short blip of each frame. Click "
                               "to silence stepping.")};
    return {QStringLiteral("waveform.circle"),
            QStringLiteral("Frame-step audio scrubbing OFF — arrow-stepping is silent. Click to hear a blip per frame.")};
}

ToggleLook smartAudioLook(bool on) {
    if (on)
        return {QStringLiteral("headphones.circle.fill"),
                QStringLiteral("Playback applies Voice Iso + Loudness (matches FCP). Click to compare with raw audio.")};
    return {QStringLiteral("headphones.circle"),
            QStringLiteral("Playback is raw audio (no processing). Click to hear the processed preview.")};
}

ToggleLook loopLook(bool looping) {
    if (looping) return {QStringLiteral("repeat.circle.fill"), QStringLiteral("Clear clap-check loop (C)")};
    return {QStringLiteral("dot.circle.viewfinder"), QStringLiteral("Clap-check loop ±12 frames around anchor (C)")};
}

// The toggles' accessible names stay fixed while their help text follows their state.
dk::PanelToggleButton* toggle(const ToggleLook& look, bool active, const QString& name, QWidget* parent) {
    auto* button = new dk::PanelToggleButton(look.icon, active, look.help, parent);
    button->setAccessibleName(name);
    return button;
}

void setToggle(dk::PanelToggleButton* button, const ToggleLook& look, bool active) {
    const QString name = button->accessibleName();
    button->setLook(look.icon, look.help);
    button->setAccessibleName(name);
    button->setActive(active);
}

}  // namespace detail_transport_parts

using namespace detail_transport_parts;

DetailTransport::DetailTransport(PlayerPage& player, korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), player_(player), defaults_(defaults) {
    setAccessibleName(QStringLiteral("Timeline controls"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dk::DS::tolvaneSurface());
    setPalette(palette);

    // Playback row: the player's own buttons, then the overlay, blip, Smart Audio and loop toggles.
    QHBoxLayout* playback = player.transportRow();
    QWidget* bar = playback->parentWidget();
    overlayToggle_ = toggle({QStringLiteral("clock.fill"), QStringLiteral("Show audio + video TC overlay on the video preview")},
                            true, QStringLiteral("Toggle timecode overlay"), bar);
    connect(overlayToggle_, &QAbstractButton::clicked, this, [this] {
        showTimecodeOverlay_ = !showTimecodeOverlay_;
        setToggle(overlayToggle_,
                  {showTimecodeOverlay_ ? QStringLiteral("clock.fill") : QStringLiteral("clock"),
                   QStringLiteral("Show audio + video TC overlay on the video preview")},
                  showTimecodeOverlay_);
        emit timecodeOverlayToggled(showTimecodeOverlay_);
    });
    playback->insertWidget(5, overlayToggle_);  // after the five transport buttons
    scrubToggle_ = toggle(scrubLook(true), true, QStringLiteral("Toggle frame-step audio scrubbing"), bar);
    connect(scrubToggle_, &QAbstractButton::clicked, this, [this] {
        defaults_.set("playback.audioScrubbing", !defaults_.boolValue("playback.audioScrubbing", true));
    });
    playback->addWidget(scrubToggle_);
    smartAudioToggle_ = toggle(smartAudioLook(true), true, QStringLiteral("Toggle Smart Audio in playback"), bar);
    connect(smartAudioToggle_, &QAbstractButton::clicked, this, [this] {
        defaults_.set("playback.applySmartAudio", !defaults_.boolValue("playback.applySmartAudio", true));
    });
    playback->addWidget(smartAudioToggle_);
    playback->addWidget(verticalDivider(bar));
    loopToggle_ = toggle(loopLook(false), false, QStringLiteral("Toggle clap-check loop"), bar);
    connect(loopToggle_, &QAbstractButton::clicked, this, &DetailTransport::clapCheckRequested);
    playback->addWidget(loopToggle_);

    // Timeline row.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 6, 20, 6);
    row->setSpacing(12);
    auto* zoomGroup = new QHBoxLayout();
    zoomGroup->setSpacing(2);
    auto* zoomOut = iconButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out (-)"), this);
    connect(zoomOut, &QToolButton::clicked, this, [this] { emit zoomStepRequested(0.8); });
    zoomGroup->addWidget(zoomOut);
    QFont small = dk::systemFont(10);
    small.setStyleHint(QFont::Monospace);
    zoom_ = coloured(small, dk::color::textSecondary(), this);
    zoom_->setAccessibleName(QStringLiteral("Zoom"));
    zoom_->setAlignment(Qt::AlignCenter);
    zoom_->setFixedWidth(38);
    zoomGroup->addWidget(zoom_);
    auto* zoomIn = iconButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in (+ or Ctrl-scroll)"), this);
    connect(zoomIn, &QToolButton::clicked, this, [this] { emit zoomStepRequested(1.25); });
    zoomGroup->addWidget(zoomIn);
    auto* fit = iconButton(QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right"),
                           QStringLiteral("Fit (0)"), this);
    connect(fit, &QToolButton::clicked, this, &DetailTransport::zoomFitRequested);
    zoomGroup->addWidget(fit);
    row->addLayout(zoomGroup);
    row->addWidget(verticalDivider(this));
    metersToggle_ = toggle({QStringLiteral("speaker.wave.2"), QStringLiteral("Audio level meters")}, false,
                           QStringLiteral("Audio level meters"), this);
    connect(metersToggle_, &QAbstractButton::clicked, this, [this] {
        showAudioMeters_ = !showAudioMeters_;
        setToggle(metersToggle_,
                  {showAudioMeters_ ? QStringLiteral("speaker.wave.3.fill") : QStringLiteral("speaker.wave.2"),
                   QStringLiteral("Audio level meters")},
                  showAudioMeters_);
        player_.setMetersVisible(showAudioMeters_);
    });
    row->addWidget(metersToggle_);
    const auto inspectorLook = [](bool shown) {
        return ToggleLook{shown ? QStringLiteral("sidebar.right") : QStringLiteral("sidebar.squares.right"),
                          shown ? QStringLiteral("Hide metadata panel") : QStringLiteral("Show metadata panel")};
    };
    inspectorToggle_ = toggle(inspectorLook(true), true, QStringLiteral("Toggle metadata panel"), this);
    connect(inspectorToggle_, &QAbstractButton::clicked, this, [this, inspectorLook] {
        showInspector_ = !showInspector_;
        setToggle(inspectorToggle_, inspectorLook(showInspector_), showInspector_);
        emit inspectorToggled(showInspector_);
    });
    row->addWidget(inspectorToggle_);
    row->addStretch(1);

    // The hand-made nudge, shown only while there is one to reset.
    nudgeGroup_ = new QWidget(this);
    auto* nudgeRow = new QHBoxLayout(nudgeGroup_);
    nudgeRow->setContentsMargins(0, 0, 0, 0);
    nudgeRow->setSpacing(4);
    nudgeRow->addStretch(1);
    auto* caption = coloured(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), nudgeGroup_);
    caption->setText(QStringLiteral("Nudge:"));
    nudgeRow->addWidget(caption);
    QFont nudgeFont = dk::systemFont(11, QFont::DemiBold);
    nudgeFont.setStyleHint(QFont::Monospace);
    nudge_ = coloured(nudgeFont, dk::DS::statusWarning(), nudgeGroup_);
    nudge_->setAccessibleName(QStringLiteral("Manual offset"));
    // Room for offsets up to three digits, so the row keeps its shape as the offset changes.
    nudge_->setMinimumWidth(QFontMetrics(nudgeFont).horizontalAdvance(QStringLiteral("-999f")));
    nudgeRow->addWidget(nudge_);
    auto* reset = new QToolButton(nudgeGroup_);
    reset->setAutoRaise(true);
    reset->setIcon(dk::symbolIcon(QStringLiteral("arrow.uturn.backward.circle"), dk::DS::statusWarning(), 11));
    reset->setAccessibleName(QStringLiteral("Reset manual nudge to 0"));
    dk::Tooltip::install(reset, QStringLiteral("Reset manual nudge to 0"), std::nullopt, dk::Edge::bottom);
    connect(reset, &QToolButton::clicked, this, &DetailTransport::resetNudgeRequested);
    nudgeRow->addWidget(reset);
    // At least 90 wide, and never narrower than its caption, offset and button.
    nudgeGroup_->setMinimumWidth(std::max(90, nudgeRow->minimumSize().width()));
    row->addWidget(nudgeGroup_);
    nudgeDivider_ = verticalDivider(this);
    row->addWidget(nudgeDivider_);
    // The row keeps the nudge's room while there is none to show: a nudge then takes its place
    // without squeezing the other controls or moving the columns beside the page.
    for (QWidget* nudgePart : {nudgeGroup_, nudgeDivider_}) {
        QSizePolicy policy = nudgePart->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        nudgePart->setSizePolicy(policy);
    }

    // The page's fullscreen control goes here (placeFullscreenControl).
    fullscreenIndex_ = row->count();
    row->addWidget(verticalDivider(this));
    auto* resetClip = iconButton(QStringLiteral("arrow.counterclockwise"),
                                 QStringLiteral("Reset clip — wipe routing, sync anchor, manual offset and lock for this clip."),
                                 this);
    resetClip->setAccessibleName(QStringLiteral("Reset clip to defaults"));
    connect(resetClip, &QToolButton::clicked, this, &DetailTransport::resetClipRequested);
    row->addWidget(resetClip);
    lock_ = new QPushButton(QStringLiteral("Lock Sync"), this);
    lock_->setFont(dk::fontNamed("AvenirNext-DemiBold", 12));
    lock_->setCursor(Qt::PointingHandCursor);
    connect(lock_, &QPushButton::clicked, this, &DetailTransport::lockRequested);
    row->addWidget(lock_);

    subscriptions_.push_back(player.engine().loop.objectDidChange().subscribe([this](std::string_view) { refreshLoop(); }));
    settingsObservation_ = defaults_.observe({}, [this](const std::string& key) {
        if (key == "playback.audioScrubbing" || key == "playback.applySmartAudio") refreshSettings();
    });
    refreshSettings();
    refreshLoop();
    setZoomScale(1.0);
    player_.setMetersVisible(showAudioMeters_);
}

void DetailTransport::refreshSettings() {
    const bool scrub = defaults_.boolValue("playback.audioScrubbing", true);
    setToggle(scrubToggle_, scrubLook(scrub), scrub);
    player_.setStepBlips(scrub);
    const bool smart = defaults_.boolValue("playback.applySmartAudio", true);
    setToggle(smartAudioToggle_, smartAudioLook(smart), smart);
}

void DetailTransport::refreshLoop() {
    const bool looping = player_.engine().loop.isLooping.get();
    setToggle(loopToggle_, loopLook(looping), looping);
}

void DetailTransport::setGroup(const korvel::SyncGroup& group, double frameRate) {
    const bool nudged = std::abs(group.manualAudioOffsetSeconds) > 0.0001;
    nudgeGroup_->setVisible(nudged);
    nudgeDivider_->setVisible(nudged);
    nudge_->setText(QString::fromStdString(korvel::OffsetEditing::formatOffset(group.manualAudioOffsetSeconds, frameRate)));

    const bool locked = group.isLocked;
    lock_->setText(locked ? QStringLiteral("Locked") : QStringLiteral("Lock Sync"));
    lock_->setAccessibleName(locked ? QStringLiteral("Unlock sync verification") : QStringLiteral("Lock sync as verified"));
    const QColor fill = locked ? QColor::fromRgbF(0.114f, 0.62f, 0.459f) : dk::DS::bgInput();
    const QColor foreground = locked ? QColor(Qt::white) : dk::DS::textActive();
    lock_->setIcon(dk::symbolIcon(locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"), foreground, 12));
    lock_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:6px;padding:6px 12px;}")
                             .arg(fill.name(QColor::HexArgb), foreground.name(QColor::HexArgb)));
}

void DetailTransport::setZoomScale(double zoomScale) {
    zoom_->setText(QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(zoomScale * 100))));
}

void DetailTransport::placeFullscreenControl(QWidget* control) {
    if (auto* row = qobject_cast<QBoxLayout*>(layout())) row->insertWidget(fullscreenIndex_, control);
}

}  // namespace korvel::app
