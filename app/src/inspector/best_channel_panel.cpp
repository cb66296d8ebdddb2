#include "inspector/best_channel_panel.h"
#include "inspector/channel_list_model.h"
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
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "group_list/audio_drop.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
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
#include "view_parts.h"
#include "inspector/inspector_parts.h"

namespace korvel::app {

namespace dk = design_kit;
using namespace inspector_panel_parts;

// ---- Best-channel panel ---------------------------------------------------------------------

BestChannelPanel::BestChannelPanel(korvel::ImportController& controller, ControllerBridge& bridge,
                                   korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      defaults_(defaults),
      model_(new ChannelListModel(this)),
      list_(new QListView(this)),
      analyse_(new QPushButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Developer header: the block-mode badge and the music warning.
    header_ = new QWidget(this);
    auto* headerColumn = bodyColumn(header_, 4);
    badge_ = new QToolButton(header_);
    badge_->setPopupMode(QToolButton::InstantPopup);
    badge_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 11));
    badge_->setAccessibleName(QStringLiteral("Block mode"));
    badge_->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:%2;border-radius:4px;padding:2px 8px;}"
                                         "QToolButton::menu-indicator{image:none;}")
                              .arg(dk::DS::textActive().name(QColor::HexArgb),
                                   dk::color::chipFill().name(QColor::HexArgb)));
    auto* menu = new QMenu(badge_);
    for (const korvel::BlockMode mode : korvel::allBlockModes()) {
        const QString raw = fromView(korvel::rawValue(mode));
        QAction* action = menu->addAction(raw.left(1).toUpper() + raw.mid(1));
        action->setCheckable(true);
        action->setData(raw);
        connect(action, &QAction::triggered, this, [this, raw] { changeBlockMode(raw); });
    }
    badge_->setMenu(menu);
    headerColumn->addWidget(badge_, 0, Qt::AlignLeft);
    music_ = new QWidget(header_);
    const QColor orange = QColor::fromRgbF(0.95f, 0.55f, 0.2f);
    QColor faint = orange;
    faint.setAlphaF(0.15f);
    music_->setObjectName(QStringLiteral("musicWarning"));
    music_->setStyleSheet(QStringLiteral("#musicWarning{background:%1;border-radius:4px;}").arg(faint.name(QColor::HexArgb)));
    music_->setAttribute(Qt::WA_StyledBackground);
    auto* musicRow = new QHBoxLayout(music_);
    musicRow->setContentsMargins(8, 4, 8, 4);
    musicRow->setSpacing(6);
    auto* note = new QLabel(music_);
    note->setPixmap(dk::symbolPixmap(QStringLiteral("music.note"), 11, orange));
    musicRow->addWidget(note, 0, Qt::AlignTop);
    musicText_ = makeLabel({}, "AvenirNext-DemiBold", 12, orange, music_);
    musicText_->setWordWrap(true);
    musicText_->setAccessibleName(QStringLiteral("Music warning"));
    musicRow->addWidget(musicText_, 1);
    headerColumn->addWidget(music_);
    column->addWidget(header_);

    auto* analyseRow = new QHBoxLayout;
    analyseRow->setSpacing(6);
    analyseRow->addStretch();
    analyse_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12));
    dk::Tooltip::install(analyse_, QStringLiteral("Run Smart Audio analysis on this clip only."), std::nullopt,
                         dk::Edge::bottom);
    analyseRow->addWidget(analyse_);
    column->addLayout(analyseRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusIcon_ = new QLabel(this);
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    status_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textTertiary(), this);
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("Channel status"));
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);
    column->addWidget(makeInsetDivider(this));

    list_->setModel(model_);
    list_->setItemDelegate(new ChannelRowDelegate(list_));
    list_->setAccessibleName(QStringLiteral("Channels"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(1);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    column->addWidget(list_);
    legend_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textTertiary(), this);
    legend_->setWordWrap(true);
    legend_->setContentsMargins(0, 6, 0, 0);
    column->addWidget(legend_);

    connect(model_, &ChannelListModel::activationRequested, this, [this](qint64 track, bool solo) {
        if (!groupID_) return;
        if (solo) {
            controller_.soloTrackActive(*groupID_, track);
        } else {
            controller_.toggleTrackActive(*groupID_, track);
        }
    });
    connect(model_, &ChannelListModel::algorithmInclusionRequested, this, [this](qint64 track, bool solo) {
        if (!groupID_) return;
        if (solo) {
            controller_.soloAlgorithmInclusion(*groupID_, track);
        } else {
            controller_.toggleAlgorithmInclusion(*groupID_, track);
        }
    });
    connect(analyse_, &QPushButton::clicked, this, &BestChannelPanel::analyse);
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups") || field.startsWith(QLatin1String("smartAudio"))) refresh();
    });
    // A setting may change on any thread; the panel is redrawn on its own.
    auto later = [this](const std::string&) { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); };
    observations_[0] = defaults_.observe("developerMode", later);
    observations_[1] = defaults_.observe("smartAudio.blockMode", later);
    refresh();
}

void BestChannelPanel::setGroup(std::optional<korvel::Uuid> groupID) {
    groupID_ = groupID;
    refresh();
}

void BestChannelPanel::refresh() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    const korvel::SmartAudioResult* result = group ? resultOf(controller_, group->id) : nullptr;
    const bool developer = defaults_.boolValue("developerMode", false);
    model_->setDeveloperMode(developer);
    model_->show(group, result);
    list_->setFixedHeight(model_->rowCount() * (ChannelRowDelegate::rowHeight + 2 * list_->spacing()) + 2);

    header_->setVisible(developer && result);
    if (developer && result) {
        const auto blockMode = korvel::SmartAudioBlockSettings::fromUserDefaults(defaults_).blockMode;
        const QString raw = fromView(korvel::rawValue(blockMode));
        QString badge = raw.left(1).toUpper() + raw.mid(1);
        if (blockMode == korvel::BlockMode::adaptive && result->detectedCharacter)
            badge += QStringLiteral(" \u00b7 %1").arg(fromView(korvel::displayName(*result->detectedCharacter)));
        badge += QStringLiteral(" \u00b7 %1s").arg(korvel::minBlockSeconds(blockMode, result->detectedCharacter));
        badge_->setText(badge + QStringLiteral(" \u25be"));
        for (QAction* action : badge_->menu()->actions()) action->setChecked(action->data().toString() == raw);
        const bool music = result->stemMetrics && result->stemMetrics->musicProbability > 0.3f;
        music_->setVisible(music);
        if (music) {
            musicText_->setText(QStringLiteral("Music detected (%1%) \u2014 using conservative routing")
                                    .arg(percentOf(result->stemMetrics->musicProbability)));
        }
    }

    const bool analysing = *controller_.smartAudio.isAnalyzing;
    analyse_->setEnabled(group && !analysing);
    if (analysing) {
        analyse_->setText(QStringLiteral("Analysing\u2026"));
        analyse_->setIcon(dk::symbolIcon(QStringLiteral("hourglass"), dk::color::textSecondary(), 12));
    } else {
        analyse_->setText(result ? QStringLiteral("Re-analyse") : QStringLiteral("Analyse this clip"));
        analyse_->setIcon(dk::symbolIcon(result ? QStringLiteral("arrow.clockwise") : QStringLiteral("wand.and.stars"),
                                         dk::DS::textActive(), 12));
    }
    analyse_->setAccessibleName(result ? QStringLiteral("Re-analyse this clip") : QStringLiteral("Analyse this clip"));
    dk::Tooltip::of(analyse_)->setText(
        result ? QStringLiteral("Re-run Smart Audio analysis from scratch (clears any manual channel selection).")
               : QStringLiteral("Run Smart Audio analysis on this clip only."));

    QString status;
    QString symbol = QStringLiteral("info.circle");
    QColor tone = dk::color::textTertiary();
    if (group && !group->manualActiveTracks.empty()) {
        status = QStringLiteral("Manual \u2014 %1/%2 tracks").arg(group->manualActiveTracks.size()).arg(model_->rowCount());
        symbol = QStringLiteral("hand.point.up.fill");
        tone = dk::color::accent();
    } else if (result) {
        status = QStringLiteral("Smart Audio active");
        symbol = QStringLiteral("checkmark.circle.fill");
        tone = dk::DS::statusOK();
    } else {
        status = QStringLiteral("All tracks active \u2014 run Smart Audio for recommendation");
    }
    status_->setText(status);
    dk::setForeground(status_, tone);
    statusIcon_->setPixmap(dk::symbolPixmap(symbol, 10, tone, devicePixelRatioF()));
    legend_->setText(developer ? QStringLiteral("ALGO = algorithm may use this channel \u00b7 %1-click = solo \u00b7 Tint "
                                                "= algorithm coverage \u00b7 \u270bN badge = manual range overrides")
                                     .arg(optionKey())
                               : QStringLiteral("Checked channels are activated in FCP. All channels remain in the "
                                                "FCPXML; only the activation flag differs. %1-click to solo.")
                                     .arg(optionKey()));
}

void BestChannelPanel::analyse() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    if (!group) return;
    const korvel::Uuid id = group->id;
    bool overwrite = true;
    if (group->hasManualTrackEdits()) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Overwrite manual channel selection?"),
                        QStringLiteral("Overwrite manual channel selection?"), QMessageBox::NoButton, window());
        ask.setInformativeText(QStringLiteral("You set this clip's export channels by hand. Re-analysing can replace "
                                              "them with the algorithm's choice."));
        ask.setWindowModality(Qt::WindowModal);
        ask.addButton(QStringLiteral("Keep my selection"), QMessageBox::RejectRole);
        QPushButton* replace = ask.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
        ask.exec();
        overwrite = ask.clickedButton() == replace;
    }
    controller_.runSmartAudioForGroup(id, overwrite);
}

void BestChannelPanel::changeBlockMode(const QString& mode) {
    const bool changes = !defaults_.hasStoredValue("smartAudio.blockMode") ||
                         defaults_.stringValue("smartAudio.blockMode") != mode.toStdString();
    const bool analysed = groupID_ && controller_.smartAudio.results.get().contains(*groupID_);
    defaults_.set("smartAudio.blockMode", mode.toStdString());
    // A new mode analyses an analysed clip again through the detail view's watch of the routing
    // settings; every other choice is analysed here.
    if (groupID_ && !(changes && analysed)) controller_.runSmartAudioForGroup(*groupID_, false);
}

}  // namespace korvel::app
