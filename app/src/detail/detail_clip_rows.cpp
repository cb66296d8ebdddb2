#include "detail/detail_clip_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "detail/audio_tracks_row.h"
#include "core/naming/clip_names.h"
#include "core/timeline/offset_editing.h"
#include "core/controllers/import_controller.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"

#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace detail_clip_row_parts {

QLabel* tinted(const QFont& font, const QColor& color, QWidget* parent) { return makeLabel(font, color, parent); }

QLabel* symbol(const QString& name, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(dk::symbolPixmap(name, size, color));
    return label;
}

QString chipStyle(const QColor& fill, const QColor& border) {
    return QStringLiteral("background:%1;border:1px solid %2;border-radius:4px;")
        .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb));
}

}  // namespace detail_clip_row_parts

using namespace detail_clip_row_parts;

// ---------------------------------------------------------------------------------------------
// Sibling banner

SiblingBanner::SiblingBanner(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Sibling offset suggestion"));
    setAttribute(Qt::WA_StyledBackground, true);
    setObjectName(QStringLiteral("siblingBanner"));
    setStyleSheet(QStringLiteral("#siblingBanner{background:%1;}")
                      .arg(dk::withOpacity(dk::DS::statusWarning(), 0.12).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 6, 20, 6);
    row->setSpacing(8);
    row->addWidget(symbol(QStringLiteral("arrow.triangle.branch"), 11, dk::DS::statusWarning(), this));
    text_ = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::DS::textActive(), this);
    text_->setAccessibleName(QStringLiteral("Sibling offset"));
    row->addWidget(text_);
    row->addStretch(1);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setFont(dk::fontNamed("AvenirNext-Medium", 11));
    apply->setAccessibleName(QStringLiteral("Apply sibling offset to this cam"));
    apply->setCursor(Qt::PointingHandCursor);
    connect(apply, &QPushButton::clicked, this, [this] {
        if (proposal_) emit applyRequested(proposal_->siblingOffset);
    });
    row->addWidget(apply);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setIcon(dk::symbolIcon(QStringLiteral("xmark.circle.fill"), dk::color::textTertiary(), 12));
    close->setAccessibleName(QStringLiteral("Dismiss suggestion"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &SiblingBanner::dismiss);
    row->addWidget(close);
    hide();
}

void SiblingBanner::setGroup(const korvel::SyncGroup& group, const std::vector<korvel::SyncGroup>& siblings,
                             double frameRate) {
    group_ = group;
    siblings_ = siblings;
    frameRate_ = frameRate;
    // A locked clip takes no sibling's offset, so nothing is proposed.
    show(group.isLocked ? std::nullopt
                        : korvel::SiblingSuggestion::activeSuggestion(group, siblings, frameRate, dismissed_),
         siblings, frameRate);
}

void SiblingBanner::dismiss() {
    if (!proposal_) return;
    dismissed_.insert(proposal_->dismissKey);
    if (group_) setGroup(*group_, siblings_, frameRate_);
}

void SiblingBanner::show(const std::optional<korvel::SiblingProposal>& proposal,
                         const std::vector<korvel::SyncGroup>& siblings, double frameRate) {
    proposal_ = proposal;
    setVisible(proposal.has_value());
    if (!proposal) {
        text_->clear();
        return;
    }
    QString camera;
    for (const korvel::SyncGroup& sibling : siblings) {
        if (sibling.id != proposal->siblingID) continue;
        const auto letter = korvel::GroupNaming::cameraLetter(sibling.video);
        camera = letter ? QStringLiteral("Cam %1").arg(QString::fromStdString(*letter))
                        : QString::fromStdString(sibling.video.filename());
    }
    text_->setText(QStringLiteral("%1 was shifted %2 — apply the same to this cam?")
                       .arg(camera, QString::fromStdString(
                                        korvel::OffsetEditing::formatOffset(proposal->siblingOffset, frameRate))));
}


// ---------------------------------------------------------------------------------------------
// Recordings, attaching by hand and the sensor rate

QString recordingLabel(const korvel::MediaAsset& recording, const std::vector<std::string>& clipNames) {
    const QString name = QString::fromStdString(recording.filename());
    if (clipNames.empty()) return name;
    const QString separator = QStringLiteral("  \u00b7  also on ");
    if (clipNames.size() == 1) return name + separator + QString::fromStdString(clipNames.front());
    return name + separator + QStringLiteral("%1 clips").arg(clipNames.size());
}

const std::vector<double>& sensorRateChoices() {
    static const std::vector<double> rates = {24000.0 / 1001, 24,  25, 30000.0 / 1001, 30, 48, 50,
                                              60000.0 / 1001, 60, 96, 120000.0 / 1001, 120};
    return rates;
}

QString sensorRateText(const std::optional<double>& sensorFrameRate) {
    if (!sensorFrameRate) return QStringLiteral("—");
    return frameRateText(*sensorFrameRate);
}

QString sensorResetText(const std::optional<double>& projectFrameRate) {
    return QStringLiteral("Reset to detected (%1)")
        .arg(QString::fromStdString(korvel::GroupNaming::exactRateText(projectFrameRate.value_or(24.0))));
}

QMenu* sensorRateMenu(QWidget* parent, const std::function<void(std::optional<double>)>& choose, QAction** reset) {
    auto* menu = new QMenu(parent);
    for (const double rate : sensorRateChoices()) {
        QAction* action = menu->addAction(QString::fromStdString(korvel::GroupNaming::exactRateText(rate)));
        QObject::connect(action, &QAction::triggered, menu, [choose, rate] { choose(rate); });
    }
    menu->addSeparator();
    *reset = menu->addAction(sensorResetText(std::nullopt));
    QObject::connect(*reset, &QAction::triggered, menu, [choose] { choose(std::nullopt); });
    return menu;
}

ClipAudioRow::ClipAudioRow(korvel::ImportController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setAccessibleName(QStringLiteral("Clip audio"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 6);
    row->setSpacing(6);
    caption_ = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), this);
    row->addWidget(caption_);
    recordings_ = new QHBoxLayout();
    recordings_->setSpacing(6);
    row->addLayout(recordings_);
    tracks_ = new AudioTracksRow(false, 0, this);
    row->addWidget(tracks_);
    auto* attach = new QToolButton(this);
    attach->setText(QStringLiteral("Attach Audio…"));
    attach->setFont(dk::fontNamed("AvenirNext-Medium", 11));
    attach->setIcon(dk::symbolIcon(QStringLiteral("plus"), dk::DS::textActive(), 9));
    attach->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    attach->setAutoRaise(true);
    attach->setCursor(Qt::PointingHandCursor);
    attach->setAccessibleName(QStringLiteral("Attach audio file"));
    attach->setStyleSheet(QStringLiteral("QToolButton{color:%1;}").arg(dk::DS::textActive().name(QColor::HexArgb)));
    dk::Tooltip::install(attach, QStringLiteral("Pick an audio file to attach to this sync clip."), std::nullopt,
                         dk::Edge::bottom);
    connect(attach, &QToolButton::clicked, this, &ClipAudioRow::attachRequested);
    row->addWidget(attach);
    row->addStretch(1);

    // Sensor-rate override: the label, the menu of rates and, when unconfirmed, a warning.
    auto* sensorCaption = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textSecondary(), this);
    sensorCaption->setText(QStringLiteral("Sensor FPS"));
    row->addWidget(sensorCaption);
    sensor_ = new QToolButton(this);
    QFont mono = dk::fontNamed("AvenirNext-Regular", 12);
    mono.setStyleHint(QFont::Monospace);
    sensor_->setFont(mono);
    sensor_->setAutoRaise(true);
    sensor_->setPopupMode(QToolButton::InstantPopup);
    sensor_->setCursor(Qt::PointingHandCursor);
    sensor_->setAccessibleName(QStringLiteral("Sensor FPS"));
    sensor_->setStyleSheet(QStringLiteral("QToolButton{color:%1;}QToolButton::menu-indicator{image:none;}")
                               .arg(dk::DS::textActive().name(QColor::HexArgb)));
    dk::Tooltip::install(sensor_,
                         QStringLiteral("Override the camera's sensor FPS for this clip. Use when the file is conformed "
                                        "to project rate but was actually shot slow-mo at a higher sensor rate."),
                         std::nullopt, dk::Edge::bottom);
    sensor_->setMenu(sensorRateMenu(
        sensor_, [this](std::optional<double> fps) { emit sensorRateChosen(fps); }, &resetRate_));
    row->addWidget(sensor_);
    auto* chevron = symbol(QStringLiteral("chevron.down"), 8, dk::DS::textActive(), this);
    row->addSpacing(-8);  // the chevron belongs to the rate it opens
    row->addWidget(chevron);
    unconfirmed_ = new QWidget(this);
    auto* warning = new QHBoxLayout(unconfirmed_);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(3);
    warning->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), 9, dk::DS::statusWarning(), unconfirmed_));
    auto* unconfirmedText = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::DS::statusWarning(), unconfirmed_);
    unconfirmedText->setText(QStringLiteral("unconfirmed"));
    warning->addWidget(unconfirmedText);
    dk::Tooltip::install(unconfirmed_,
                         QStringLiteral("No project-rate signal (tmcd atom / vendor metadata) was found, so slow-motion "
                                        "could not be auto-detected. If this clip was shot slow-mo, set its real sensor "
                                        "FPS above; otherwise leave it — sync treats it as normal speed."),
                         std::nullopt, dk::Edge::bottom);
    row->addWidget(unconfirmed_);
}

void ClipAudioRow::setGroup(const korvel::SyncGroup& group) {
    // An ambiguous clip lists the recordings it could belong to, to be weeded or confirmed.
    candidates_ = group.matchStatus.kind == korvel::MatchStatus::Case::ambiguous;
    caption_->setText(candidates_ ? QStringLiteral("Candidates:") : QStringLiteral("Audio:"));
    while (QLayoutItem* item = recordings_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (group.audioMatches.empty()) {
        auto* none = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textTertiary(), this);
        none->setText(QStringLiteral("none"));
        recordings_->addWidget(none);
    }
    for (const korvel::AudioMatch& match : group.audioMatches) {
        auto* chip = new QWidget(this);
        chip->setObjectName(QStringLiteral("recordingChip"));
        chip->setAttribute(Qt::WA_StyledBackground, true);
        chip->setStyleSheet(QStringLiteral("#recordingChip{%1}").arg(chipStyle(
            candidates_ ? dk::withOpacity(dk::DS::statusWarning(), 0.12) : dk::DS::bgInput(),
            candidates_ ? dk::withOpacity(dk::DS::statusWarning(), 0.5) : dk::DS::divider())));
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(6, 2, candidates_ ? 2 : 6, 2);
        chipRow->setSpacing(4);
        chipRow->addWidget(symbol(QStringLiteral("waveform"), 9, dk::color::textSecondary(), chip));
        auto* name = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::color::textSecondary(), chip);
        // A candidate is told by its name and how much of the clip it covers; which other
        // clips use it is the plain list's business.
        name->setText(candidates_ ? QString::fromStdString(match.audio.filename())
                                  : recordingLabel(match.audio, korvel::ClipNames::othersHolding(
                                                                    match.audio.id(), group, *controller_.syncGroups,
                                                                    korvel::NamingSettings::fromDefaults(
                                                                        controller_.defaults()))));
        name->setAccessibleName(QStringLiteral("Recording"));
        chipRow->addWidget(name);
        // A recording placed nowhere under the picture plays and exports nothing: say so.
        if (const auto note = korvel::OffsetEditing::noOverlapText(group, match); note && !candidates_) {
            chipRow->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), 9, dk::DS::statusWarning(), chip));
            auto* warning = tinted(dk::fontNamed("AvenirNext-Regular", 12), dk::DS::statusWarning(), chip);
            warning->setText(QStringLiteral("does not overlap the clip"));
            warning->setObjectName(QStringLiteral("noOverlap"));
            warning->setAccessibleName(QString::fromStdString(*note));
            dk::Tooltip::install(warning, QString::fromStdString(*note), std::nullopt, dk::Edge::bottom);
            chipRow->addWidget(warning);
        }
        if (candidates_) {
            auto* overlap = tinted(dk::systemFont(10), dk::color::textTertiary(), chip);
            overlap->setText(QStringLiteral("%1 s").arg(match.overlapDurationSeconds, 0, 'f', 1));
            overlap->setToolTip(QStringLiteral("Seconds of the clip this recording covers"));
            chipRow->addWidget(overlap);
            auto* remove = new QToolButton(chip);
            remove->setAutoRaise(true);
            remove->setIcon(dk::symbolIcon(QStringLiteral("xmark.circle.fill"), dk::color::textTertiary(), 11));
            remove->setAccessibleName(QStringLiteral("Remove candidate %1").arg(QString::fromStdString(match.audio.filename())));
            dk::Tooltip::install(remove, QStringLiteral("Not this recording: move it back to the wild tracks"),
                                 std::nullopt, dk::Edge::bottom);
            connect(remove, &QToolButton::clicked, this,
                    [this, id = match.id] { emit removeCandidateRequested(id); });
            chipRow->addWidget(remove);
        }
        recordings_->addWidget(chip);
    }
    if (candidates_) {
        auto* confirm = new QPushButton(QStringLiteral("Keep All"), this);
        confirm->setFont(dk::fontNamed("AvenirNext-Medium", 11));
        confirm->setAccessibleName(QStringLiteral("Confirm audio matches"));
        confirm->setCursor(Qt::PointingHandCursor);
        dk::Tooltip::install(confirm, QStringLiteral("These recordings all belong to this clip"), std::nullopt,
                             dk::Edge::bottom);
        connect(confirm, &QPushButton::clicked, this, &ClipAudioRow::confirmCandidatesRequested);
        recordings_->addWidget(confirm);
    }

    // The recorder's track names of the clip's recording, folded until asked for.
    const korvel::MediaAsset* first = group.audioMatches.empty() ? nullptr : &group.audioMatches.front().audio;
    const bool named = !candidates_ && first && first->ixmlData && !first->ixmlData->tracks.empty();
    tracks_->setVisible(named);
    tracks_->setTracks(named ? first->ixmlData->tracks : std::vector<korvel::IXMLTrack>{});
    sensor_->setText(sensorRateText(group.video.sensorFrameRate));
    resetRate_->setText(sensorResetText(group.video.projectFrameRate));
    unconfirmed_->setVisible(group.video.offspeedConfidence &&
                             group.video.offspeedConfidence->kind == korvel::OffspeedConfidence::Case::suspectedUnconfirmed);
}

}  // namespace korvel::app
