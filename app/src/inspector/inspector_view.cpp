#include "inspector/inspector_view.h"
#include "inspector/best_channel_panel.h"
#include "key_names.h"
#include "detail/detail_clip_rows.h"
#include "timeline/timeline_lane_views.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "group_list/audio_drop.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/naming/clip_names.h"
#include "core/models/sync_method.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/timeline/offset_editing.h"
#include "core/timeline/track_colors.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "inspector/inspector_cards.h"
#include "inspector/inspector_rows.h"
#include "results/clip_standing.h"
#include "view_parts.h"
#include "inspector/inspector_parts.h"

namespace korvel::app {

namespace dk = design_kit;
using namespace inspector_panel_parts;


// ---- The inspector column -------------------------------------------------------------------

namespace {

// The scroll bar drawn over the viewport's edge rather than beside it, as the platform's
// scroll indicators are: the column's 20-pixel padding lies under it.
class OverlayScrollBarStyle final : public QProxyStyle {
  public:
    explicit OverlayScrollBarStyle(QObject* owner) { setParent(owner); }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollView_ScrollBarOverlap)
            return QProxyStyle::pixelMetric(PM_ScrollBarExtent, option, widget);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

InspectorView::InspectorView(korvel::ImportController& controller, ControllerBridge& bridge,
                             korvel::UserDefaults& defaults, QWidget* parent)
    : QScrollArea(parent), controller_(controller), defaults_(defaults) {
    setAccessibleName(QStringLiteral("Inspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setStyle(new OverlayScrollBarStyle(this));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(12);

    auto section = [this](const QString& icon, const QString& title) {
        auto* card = new dk::GlassSection(icon, title);
        column_->addWidget(card);
        return card;
    };
    clipCard_.section = section(QStringLiteral("film.stack"), QStringLiteral("FCP Clip"));
    clip_ = new ClipNameSection(controller, defaults);
    clipCard_.section->addContent(clip_);
    clipCard_.body = clip_;
    video_.section = section(QStringLiteral("film"), QStringLiteral("Video"));
    audio_.section = section(QStringLiteral("waveform"), QStringLiteral("Audio"));
    files_.section = section(QStringLiteral("waveform.path"), QStringLiteral("Audio Files"));
    sync_.section = section(QStringLiteral("link"), QStringLiteral("Sync Match"));
    offspeed_ = new OffspeedPanel(controller);
    column_->addWidget(offspeed_);
    ale_.section = section(QStringLiteral("doc.text"), QStringLiteral("Set Metadata (ALE)"));
    lockit_.section = section(QStringLiteral("network"), QStringLiteral("LockitNetwork"));
    loudness_ = new LoudnessPanel(controller, defaults);
    column_->addWidget(loudness_);
    channelCard_.section = section(QStringLiteral("wand.and.stars"), QStringLiteral("Audio Channels"));
    channels_ = new BestChannelPanel(controller, bridge, defaults);
    channelCard_.section->addContent(channels_);
    channelCard_.body = channels_;
    column_->addStretch();
    setWidget(content);

    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups") || field == QLatin1String("wildTracks")) refresh();
    });
    observation_ = defaults_.observe("", [this](const std::string& key) {
        static const std::set<std::string> read{"developerMode",    "clipNamingSource",   "customNamingPattern",
                                                "namingSeparator",  "smartAudio.preset",  "smartAudio.targetLUFS"};
        if (read.contains(key)) QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    refresh();
}

void InspectorView::setGroup(std::optional<korvel::Uuid> groupID) {
    if (groupID != groupID_) openBlocks_.clear();
    groupID_ = groupID;
    channels_->setGroup(groupID);
    refresh();
}

void InspectorView::fill(Card& card, QWidget* body) {
    if (card.body) {
        card.section->contentLayout()->removeWidget(card.body);
        // Deleted later: the click that led here may still be on its way out of a button in it.
        card.body->hide();
        card.body->setParent(nullptr);
        card.body->deleteLater();
    }
    card.body = body;
    card.section->addContent(body);
    // Shown at once, not when the layout gets round to it: a card laid out for a moment without
    // its body shortens the column, and the scroll area would pull the person's place up with it.
    if (card.section->isVisible()) body->show();
}

void InspectorView::retitle(Card& card, const QString& icon, const QString& title) {
    if (card.section->title() == title) return;
    // A card's title is fixed: the other title is a new card that takes over the content.
    auto* fresh = new dk::GlassSection(icon, title);
    QWidget* moved = card.body;
    if (moved) fresh->addContent(moved);
    delete column_->replaceWidget(card.section, fresh);
    fresh->setVisible(card.section->isVisibleTo(this));
    delete card.section;
    card.section = fresh;
    card.body = moved;
}

QStringList InspectorView::sectionTitles() const {
    QStringList titles;
    for (int i = 0; i < column_->count(); ++i) {
        auto* card = qobject_cast<dk::GlassSection*>(column_->itemAt(i)->widget());
        if (card && !card->isHidden()) titles << card->title();
    }
    return titles;
}

dk::GlassSection* InspectorView::card(const QString& title) const {
    for (int i = 0; i < column_->count(); ++i) {
        auto* card = qobject_cast<dk::GlassSection*>(column_->itemAt(i)->widget());
        if (card && !card->isHidden() && card->title() == title) return card;
    }
    return nullptr;
}

QStringList InspectorView::rowsOf(const QString& title) const {
    QStringList rows;
    const dk::GlassSection* section = card(title);
    if (!section) return rows;
    // A row is a label whose accessible name is its caption, beside the caption label.
    for (QLabel* value : section->findChildren<QLabel*>()) {
        const QWidget* row = value->parentWidget();
        if (value->accessibleName().isEmpty() || !row || !value->isVisibleTo(section)) continue;
        const auto labels = row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (labels.size() == 2 && labels[0]->text() == value->accessibleName() && labels[1] == value)
            rows << QStringLiteral("%1: %2").arg(value->accessibleName(), value->text());
    }
    return rows;
}

QWidget* InspectorView::moreBlock(const QString& key, const std::vector<std::pair<QString, QString>>& rows,
                                  QWidget* parent) {
    return makeMoreBlock(rows, openBlocks_.contains(key),
                         [this, key](bool open) {
                             if (open) {
                                 openBlocks_.insert(key);
                             } else {
                                 openBlocks_.erase(key);
                             }
                         },
                         parent);
}

void InspectorView::refresh() {
    const korvel::SyncGroup* found = findGroup(controller_, groupID_);
    const bool shown = found != nullptr;
    const bool mos = shown && found->isMOS();
    const bool developer = defaults_.boolValue("developerMode", false);
    clipCard_.section->setVisible(shown);
    video_.section->setVisible(shown);
    audio_.section->setVisible(shown);
    files_.section->setVisible(shown && !mos);
    sync_.section->setVisible(shown && !mos);
    offspeed_->setVisible(shown && found->video.isOffspeed());
    ale_.section->setVisible(shown && found->hasALEMetadata());
    lockit_.section->setVisible(shown && found->hasLockitMetadata());
    loudness_->setVisible(shown && !mos && found->measuredLUFS);
    retitle(channelCard_, QStringLiteral("wand.and.stars"),
            developer ? QStringLiteral("Audio Routing (Dev)") : QStringLiteral("Audio Channels"));
    channelCard_.section->setVisible(shown && !mos);
    if (!shown) return;
    // The controller may replace its list while a card is built; work on a copy.
    const korvel::SyncGroup group = *found;

    clip_->show(group);
    fill(video_, videoBody(group));
    retitle(audio_, QStringLiteral("waveform"), mos ? QStringLiteral("Audio (none \u2014 MOS)") : QStringLiteral("Audio"));
    fill(audio_, audioBody(group));
    audio_.body->setVisible(audio_.body->layout()->count() > 0);
    if (!mos) {
        fill(files_, filesBody(group));
        fill(sync_, syncBody(group));
    }
    if (group.video.isOffspeed()) offspeed_->show(group);
    if (group.hasALEMetadata()) fill(ale_, importedBody(group, false));
    if (group.hasLockitMetadata()) fill(lockit_, importedBody(group, true));
    if (!mos && group.measuredLUFS) loudness_->show(group);
}

QWidget* InspectorView::videoBody(const korvel::SyncGroup& group) {
    const auto& video = group.video;
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, 2);
    column->addWidget(makeMetadataRow(QStringLiteral("File"), QString::fromStdString(video.filename()), body));
    column->addWidget(makeMetadataRow(QStringLiteral("Resolution"), videoFormatText(video), body));
    if (video.startTimecode)
        column->addWidget(makeMetadataRow(QStringLiteral("Start TC"), QString::fromStdString(video.startTimecode->text), body));
    if (video.durationSeconds)
        column->addWidget(makeMetadataRow(QStringLiteral("Duration"), QString::asprintf("%.1fs", *video.durationSeconds), body));
    if (video.videoCodecFourCC)
        column->addWidget(makeMetadataRow(QStringLiteral("Codec"),
                                          humanReadableCodec(QString::fromStdString(*video.videoCodecFourCC)), body));
    if (const auto letter = korvel::GroupNaming::cameraLetter(video))
        column->addWidget(makeMetadataRow(QStringLiteral("Camera"), QStringLiteral("Cam %1").arg(QString::fromStdString(*letter)), body));
    if (video.isOffspeed())
        column->addWidget(makeMetadataRow(QStringLiteral("Offspeed"),
                                          QStringLiteral("%1 / %2 (%3x slow)")
                                              .arg(QString::fromStdString(
                                                       korvel::GroupNaming::exactRateText(*video.sensorFrameRate)),
                                                   frameRateText(*video.projectFrameRate),
                                                   QString::asprintf("%.1f", video.slowMotionFactor())),
                                          body));
    if (!group.isLocked) {
        // The camera's sensor rate, set by hand when the file does not tell it.
        auto* row = new QHBoxLayout;
        // Close enough that an exact rate ("23.976 fps") still fits the narrowest column.
        row->setSpacing(6);
        QLabel* caption = makeLabel(QStringLiteral("Sensor FPS"), "AvenirNext-Regular", 12, dk::color::textTertiary(), body);
        row->addWidget(caption);
        auto* pick = new QToolButton(body);
        pick->setPopupMode(QToolButton::InstantPopup);
        pick->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
        pick->setAccessibleName(QStringLiteral("Sensor FPS"));
        // The same row as the clip page's: its label, rates and reset read alike.
        pick->setText(sensorRateText(video.sensorFrameRate));
        const korvel::Uuid id = group.id;
        QAction* reset = nullptr;
        pick->setMenu(sensorRateMenu(
            pick, [this, id](std::optional<double> fps) { controller_.overrideSensorFrameRate(id, fps); }, &reset));
        reset->setText(sensorResetText(video.projectFrameRate));
        // The rate, then its chevron clear of the text, as on the clip page.
        pick->setAutoRaise(true);
        pick->setCursor(Qt::PointingHandCursor);
        pick->setStyleSheet(QStringLiteral("QToolButton{color:%1;}QToolButton::menu-indicator{image:none;}")
                                .arg(dk::DS::textActive().name(QColor::HexArgb)));
        row->addWidget(pick);
        auto* chevron = new QLabel(body);
        chevron->setPixmap(dk::symbolPixmap(QStringLiteral("chevron.down"), 8, dk::DS::textActive(), devicePixelRatioF()));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addSpacing(-4);  // the chevron belongs to the rate it opens
        row->addWidget(chevron);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (QWidget* more = moreBlock(QStringLiteral("video"), moreVideoRows(video), body)) column->addWidget(more);
    if (!group.isLocked) {
        column->addWidget(paddedDivider(body, 2));
        QPushButton* remove = plainButton(QStringLiteral("Remove video from sync"), QStringLiteral("trash"),
                                          dk::DS::statusError(), body);
        dk::Tooltip::install(remove,
                             QStringLiteral("Detach this video from the session. Audio matches return to the wildtrack "
                                            "pool. The video file itself is not deleted."),
                             std::nullopt, dk::Edge::bottom);
        connect(remove, &QPushButton::clicked, this, &InspectorView::confirmRemoveVideo);
        column->addWidget(remove, 0, Qt::AlignLeft);
    }
    return body;
}

void InspectorView::confirmRemoveVideo() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    if (!group) return;
    const korvel::Uuid id = group->id;
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Remove video from sync?"),
                    QStringLiteral("Remove video from sync?"), QMessageBox::NoButton, window());
    ask.setInformativeText(QStringLiteral("%1 will be detached from this session. Audio matches will move back to the "
                                          "wildtrack pool. The file on disk is not deleted. You can undo this with Ctrl+Z.")
                               .arg(QString::fromStdString(group->video.filename())));
    ask.setWindowModality(Qt::WindowModal);
    ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = ask.addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    ask.exec();
    if (ask.clickedButton() != remove) return;
    controller_.removeVideoFromSync(id);
    emit videoRemoved();
}

QWidget* InspectorView::audioBody(const korvel::SyncGroup& group) {
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, 4);
    const korvel::Uuid id = group.id;
    if (!group.isLocked) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* attach = new QToolButton(body);
        attach->setText(QStringLiteral("Attach audio"));
        attach->setIcon(dk::symbolIcon(QStringLiteral("plus.circle"), dk::color::accent(), 12));
        attach->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        attach->setPopupMode(QToolButton::InstantPopup);
        attach->setAutoRaise(true);
        attach->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
        attach->setAccessibleName(QStringLiteral("Attach audio"));
        attach->setStyleSheet(QStringLiteral("QToolButton{color:%1;}QToolButton::menu-indicator{image:none;}")
                                  .arg(dk::color::accent().name(QColor::HexArgb)));
        dk::Tooltip::install(attach,
                             QStringLiteral("Attach an additional audio file (MS stereo, atmo, second recorder\u2026) to "
                                            "this clip's sync container. Wildtracks and Raw Files are pulled from what you "
                                            "already imported; the file chooser is only for files outside that."),
                             std::nullopt, dk::Edge::top);
        auto* menu = new QMenu(attach);
        // The items are made each time the menu opens, from the session as it is then.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, id] {
            menu->clear();
            const auto wild = *controller_.wildTracks;
            if (!wild.empty()) {
                menu->addSection(QStringLiteral("From Wildtracks"));
                for (const auto& track : wild) {
                    const korvel::MediaAsset audio = track.audio();
                    connect(menu->addAction(QString::fromStdString(audio.filename())), &QAction::triggered, this,
                            [this, id, audio] { attachAfterAsking(this, controller_, id, audio); });
                }
                menu->addSeparator();
            }
            const auto raw = controller_.rawFilesAvailableToAttach(id);
            if (!raw.empty()) {
                QMenu* files = menu->addMenu(QStringLiteral("Raw Files (%1)").arg(raw.size()));
                const auto& groups = *controller_.syncGroups;
                const auto shown = std::find_if(groups.begin(), groups.end(),
                                                [&](const korvel::SyncGroup& g) { return g.id == id; });
                const auto naming = korvel::NamingSettings::fromDefaults(controller_.defaults());
                for (const auto& audio : raw) {
                    // The other clips that hold the file, by the names the views show, as the
                    // clip page's recording chip names them.
                    const QString title =
                        shown == groups.end()
                            ? QString::fromStdString(audio.filename())
                            : recordingLabel(audio, korvel::ClipNames::othersHolding(audio.id(), *shown, groups, naming));
                    connect(files->addAction(title), &QAction::triggered, this,
                            [this, id, audio] { attachAfterAsking(this, controller_, id, audio); });
                }
                menu->addSeparator();
            }
            connect(menu->addAction(QStringLiteral("Choose audio file\u2026")), &QAction::triggered, this,
                    &InspectorView::chooseAndAttachAudio);
        });
        attach->setMenu(menu);
        row->addWidget(attach);
        column->addLayout(row);
    }
    if (group.isMOS()) {
        // A clip that no recording met is not silent by intent: it says why, as its header and
        // the results list do.
        const auto reason = clipStanding(controller_, group).reason;
        QLabel* note = makeLabel(reason ? QString::fromStdString(*reason)
                                        : QStringLiteral("This clip is MOS \u2014 no audio attached. Use the button "
                                                         "above to add a second-recorder atmo / room tone if needed."),
                                 "AvenirNext-Regular", 12, dk::color::textSecondary(), body);
        note->setWordWrap(true);
        note->setAccessibleName(reason ? QStringLiteral("No match note") : QStringLiteral("MOS note"));
        column->addWidget(note);
        if (!group.isLocked) {
            const bool marked = group.matchStatus.kind == korvel::MatchStatus::Case::mos;
            const QColor tint = marked ? dk::DS::statusOK() : dk::color::accent();
            QPushButton* button = cardButton(marked ? QStringLiteral("Marked as MOS \u2014 click to unmark")
                                                    : QStringLiteral("Mark as intentional MOS"),
                                             marked ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("speaker.slash"),
                                             tint, body);
            button->setStyleSheet(QStringLiteral("QPushButton{color:%1;}").arg(tint.name(QColor::HexArgb)));
            dk::Tooltip::install(button,
                                 QStringLiteral("Flag this no-audio clip as an intentional MOS shot so it reads as "
                                                "\u201cMOS (no audio)\u201d instead of a red \u201cNo Match\u201d, and is "
                                                "treated as a deliberate silent take on export."),
                                 std::nullopt, dk::Edge::bottom);
            connect(button, &QPushButton::clicked, this, [this, id] { controller_.toggleMOS(id); });
            column->addWidget(button, 0, Qt::AlignLeft);
        }
    }
    return body;
}

void InspectorView::chooseAndAttachAudio() {
    if (!groupID_) return;
    const korvel::Uuid id = *groupID_;
    QFileDialog dialog(window(), QStringLiteral("Pick an audio file to attach to this sync clip."));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Audio files (*.wav *.WAV *.bwf *.BWF *.aif *.aiff *.mp3 *.m4a *.flac)"),
                           QStringLiteral("All files (*)")});
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QPointer<InspectorView> self(this);
    resolveRecording(controller_, dialog.selectedFiles().front().toStdString(), [self] { return !self.isNull(); },
                     [self, id](const korvel::MediaAsset& audio) { attachAfterAsking(self, self->controller_, id, audio); });
}

QWidget* InspectorView::filesBody(const korvel::SyncGroup& group) {
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, 2);
    const auto count = group.audioMatches.size();
    const bool split = group.matchStatus.isSplitRecording();
    const korvel::Uuid id = group.id;
    if (split) {
        auto* notice = new QWidget(body);
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(0, 0, 0, 6);
        row->setSpacing(6);
        auto* icon = new QLabel(notice);
        icon->setPixmap(dk::symbolPixmap(QStringLiteral("info.circle.fill"), 11, dk::DS::statusOK()));
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel* text = makeLabel(QStringLiteral("Detected as one continuous take that the recorder split into %1 files with "
                                                "back-to-back timecode (e.g. a storage limit or max file length) \u2014 not "
                                                "competing candidates. All parts are kept and exported together.")
                                     .arg(count),
                                 "AvenirNext-Regular", 11, dk::color::textSecondary(), notice);
        text->setWordWrap(true);
        text->setAccessibleName(QStringLiteral("Split recording notice"));
        text->setMinimumWidth(40);
        row->addWidget(text, 1);
        dk::Tooltip::install(notice,
                             QStringLiteral("SyncEngine found that these audio files' timecodes are contiguous (one ends "
                                            "where the next begins) rather than overlapping or unrelated, so it treated "
                                            "them as fragments of a single recording instead of an Ambiguous match."),
                             std::nullopt, dk::Edge::bottom);
        column->addWidget(notice);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const korvel::AudioMatch& match = group.audioMatches[i];
        const korvel::MediaAsset& file = match.audio;
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->setContentsMargins(0, i > 0 ? 6 : 0, 0, 0);
        if (count >= 2) {
            const QString text = split ? QStringLiteral("Part %1").arg(i + 1)
                                       : i == 0 ? QStringLiteral("Primary") : QStringLiteral("Alt %1").arg(i);
            const QColor tone = split || i == 0 ? dk::DS::statusOK() : dk::DS::statusWarning();
            QColor fillColor = tone;
            fillColor.setAlphaF(0.15f);
            auto* badge = new QLabel(text, body);
            badge->setFont(dk::systemFont(9, QFont::Bold));
            badge->setAccessibleName(QStringLiteral("Match badge"));
            badge->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:3px;padding:1px 4px;}")
                                     .arg(tone.name(QColor::HexArgb), fillColor.name(QColor::HexArgb)));
            header->addWidget(badge);
        }
        // The name is cut in the middle to the width it gets, keeping the take number readable.
        auto* name = new ElidedTextLabel(Qt::ElideMiddle, body);
        name->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 13));
        dk::setForeground(name, dk::DS::textActive());
        name->setFullText(QString::fromStdString(file.filename()));
        name->setAccessibleName(QStringLiteral("Audio file"));
        header->addWidget(name, 1);
        if (!group.isLocked) {
            auto* trash = new QToolButton(body);
            trash->setAutoRaise(true);
            trash->setIcon(dk::symbolIcon(QStringLiteral("trash"), dk::DS::statusError(), 11));
            trash->setAccessibleName(QStringLiteral("Remove audio match"));
            dk::Tooltip::install(trash,
                                 count > 1 ? QStringLiteral("Remove this audio match \u2014 keeps the others.")
                                           : QStringLiteral("Remove this audio match. Clip becomes unmatched (you can "
                                                            "mark as MOS or re-link)."),
                                 std::nullopt, dk::Edge::bottom);
            const korvel::Uuid matchID = match.id;
            connect(trash, &QToolButton::clicked, this, [this, id, matchID] { controller_.removeAudioMatch(id, matchID); });
            header->addWidget(trash);
        }
        column->addLayout(header);
        column->addWidget(makeMetadataRow(QStringLiteral("Format"), QString::fromStdString(file.formatDescription()), body));
        if (file.startTimecode)
            column->addWidget(makeMetadataRow(QStringLiteral("Start TC"), QString::fromStdString(file.startTimecode->text), body));
        if (file.durationSeconds)
            column->addWidget(makeMetadataRow(QStringLiteral("Duration"), QString::asprintf("%.1fs", *file.durationSeconds), body));
        if (file.ixmlData) {
            if (file.ixmlData->scene)
                column->addWidget(makeMetadataRow(QStringLiteral("Scene"), QString::fromStdString(*file.ixmlData->scene), body));
            if (file.ixmlData->take)
                column->addWidget(makeMetadataRow(QStringLiteral("Take"), QString::fromStdString(*file.ixmlData->take), body));
            if (!file.ixmlData->tracks.empty()) {
                QStringList tracks;
                for (const auto& track : file.ixmlData->tracks)
                    tracks << QStringLiteral("%1  %2").arg(track.channelIndex).arg(QString::fromStdString(track.name));
                column->addWidget(makeTracksDisclosureRow(tracks, body));
            }
        }
        if (QWidget* more = moreBlock(QString::fromStdString(file.id().toString()), moreAudioRows(file), body))
            column->addWidget(more);
        if (i + 1 < count) column->addWidget(paddedDivider(body, 4));
    }
    return body;
}

QWidget* InspectorView::syncBody(const korvel::SyncGroup& group) {
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, 2);
    const korvel::Uuid id = group.id;
    column->addWidget(makeMetadataRow(QStringLiteral("Status"), QString::fromStdString(group.matchStatus.label()), body));
    column->addWidget(makeMetadataRow(QStringLiteral("Method"), fromView(korvel::label(group.syncMethod)), body));
    if (std::abs(group.manualAudioOffsetSeconds) > 0.0001) {
        column->addWidget(makeMetadataRow(
            QStringLiteral("Manual Nudge"),
            QString::fromStdString(korvel::OffsetEditing::formatOffset(group.manualAudioOffsetSeconds,
                                                                       group.video.frameRate.value_or(24))),
            body));
    }
    if (!group.audioMatches.empty()) {
        column->addWidget(makeMetadataRow(QStringLiteral("Overlap"),
                                          QString::asprintf("%.1fs", group.audioMatches.front().overlapDurationSeconds), body));
    }
    if (group.matchStatus.kind == korvel::MatchStatus::Case::ambiguous) {
        const auto n = static_cast<long long>(group.matchStatus.count);
        QPushButton* keep = cardButton(QStringLiteral("Keep all %1 audio files").arg(n), QStringLiteral("checkmark.circle"),
                                       dk::DS::textActive(), body);
        keep->setEnabled(!group.isLocked);
        dk::Tooltip::install(keep,
                             QStringLiteral("Export all %1 audio files attached to this clip as separate tracks, instead "
                                            "of narrowing down to one.")
                                 .arg(n),
                             std::nullopt, dk::Edge::bottom);
        connect(keep, &QPushButton::clicked, this, [this, id] { controller_.confirmAmbiguousMatch(id); });
        column->addSpacing(4);
        column->addWidget(keep, 0, Qt::AlignLeft);
    }
    QPushButton* resync = cardButton(QStringLiteral("Re-sync this clip"), QStringLiteral("arrow.triangle.2.circlepath"),
                                     dk::DS::textActive(), body);
    resync->setEnabled(!group.isLocked);
    dk::Tooltip::install(resync, QStringLiteral("Re-run the matcher against all available audio files. User-edits are preserved."),
                         std::nullopt, dk::Edge::bottom);
    connect(resync, &QPushButton::clicked, this, [this, id] { controller_.resyncClip(id); });
    column->addSpacing(4);
    column->addWidget(resync, 0, Qt::AlignLeft);
    return body;
}

QWidget* InspectorView::importedBody(const korvel::SyncGroup& group, bool lockit) {
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, 4);
    column->addWidget(makeGroupedMetadataRows(lockit ? *group.lockitMetadata : *group.aleMetadata, body));
    column->addWidget(paddedDivider(body, 2));
    QPushButton* clear = plainButton(lockit ? QStringLiteral("Clear Lockit metadata") : QStringLiteral("Clear ALE metadata"),
                                     QStringLiteral("xmark.circle"), dk::DS::statusError(), body);
    dk::Tooltip::install(clear,
                         lockit ? QStringLiteral("Remove the imported LockitNetwork metadata from this clip. Does not "
                                                 "affect sync or audio matches.")
                                : QStringLiteral("Remove the imported ALE/CSV metadata from this clip. Does not affect "
                                                 "sync, audio matches, or the FCP clip name."),
                         std::nullopt, dk::Edge::bottom);
    const korvel::Uuid id = group.id;
    connect(clear, &QPushButton::clicked, this, [this, id, lockit] {
        if (lockit) {
            controller_.clearLockitMetadata(id);
        } else {
            controller_.clearALEMetadata(id);
        }
    });
    column->addWidget(clear, 0, Qt::AlignLeft);
    return body;
}

}  // namespace korvel::app
