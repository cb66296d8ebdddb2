#include "inspector_panels.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/timeline/offset_editing.h"
#include "core/timeline/track_colors.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app {

namespace {

QColor trackColor(int64_t track) {
    const auto c = korvel::TrackColors::color(track);
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue));
}

QIcon swatch(const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(pixmap);
}

const korvel::SyncGroup* findGroup(const korvel::ImportController& controller,
                                   const std::optional<korvel::Uuid>& id) {
    if (!id) return nullptr;
    for (const auto& group : *controller.syncGroups) {
        if (group.id == *id) return &group;
    }
    return nullptr;
}

const korvel::SmartAudioResult* resultOf(const korvel::ImportController& controller,
                                         const korvel::Uuid& id) {
    const auto& results = *controller.smartAudio.results;
    const auto found = results.find(id);
    return found == results.end() ? nullptr : &found->second;
}

QLabel* textLabel(const QString& text, const QColor& color, double size = 12) {
    auto* label = new QLabel(text);
    label->setFont(design_kit::korvelFont(size, design_kit::FontWeight::regular));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QString rowsHtml(const std::vector<std::pair<QString, QString>>& rows) {
    QString html = QStringLiteral("<table cellspacing=3>");
    for (const auto& [name, value] : rows) {
        html += QStringLiteral("<tr><td style='color:%1; padding-right:12px'>%2</td><td>%3</td></tr>")
                    .arg(design_kit::color::textSecondary().name(), name.toHtmlEscaped(),
                         value.toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

// ---- Channel list ---------------------------------------------------------------------------

ChannelListModel::ChannelListModel(QObject* parent) : QAbstractListModel(parent) {}

void ChannelListModel::show(const korvel::SyncGroup* group,
                            const korvel::SmartAudioResult* result) {
    beginResetModel();
    rows_.clear();
    if (group) {
        for (auto& entry : korvel::TrackEntries::of(*group)) {
            const int64_t id = entry.id;
            rows_.push_back(Row{std::move(entry), korvel::TrackEntries::isActive(id, *group, result),
                                korvel::TrackEntries::coverage(id, result)});
        }
    }
    endResetModel();
}

int ChannelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const QString title = QStringLiteral("T%1  %2").arg(row.entry.id).arg(
        QString::fromStdString(row.entry.role));
    switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("%1\n%2").arg(title, QString::fromStdString(row.entry.fileName));
        case Qt::AccessibleTextRole:
            return QStringLiteral("Activate channel %1").arg(row.entry.id);
        case Qt::ToolTipRole:
            return QStringLiteral("Activate this channel in FCP. \u2325-click to solo (only this).");
        case Qt::CheckStateRole:
            return row.active ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            return swatch(trackColor(row.entry.id));
        case Qt::ForegroundRole:
            return row.active ? design_kit::DS::textActive() : design_kit::color::textSecondary();
        case fileNameRole:
            return QString::fromStdString(row.entry.fileName);
        case trackRole:
            return static_cast<qlonglong>(row.entry.id);
        case coverageRole:
            return row.coverage;
        default:
            return {};
    }
}

Qt::ItemFlags ChannelListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

bool ChannelListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const bool wantsActive = value.toInt() == Qt::Checked;
    const bool solo = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    if (wantsActive == row.active && !solo) return false;
    emit activationRequested(row.entry.id, solo);
    return true;
}

// ---- Best-channel panel ---------------------------------------------------------------------

BestChannelPanel::BestChannelPanel(korvel::ImportController& controller, ControllerBridge& bridge,
                                   QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      model_(new ChannelListModel(this)),
      list_(new QListView(this)),
      status_(textLabel({}, design_kit::color::textTertiary())),
      analyse_(new QPushButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* analyseRow = new QHBoxLayout;
    analyseRow->addStretch();
    analyse_->setFont(design_kit::korvelFont(12, design_kit::FontWeight::demiBold));
    analyseRow->addWidget(analyse_);
    column->addLayout(analyseRow);
    status_->setAccessibleName(QStringLiteral("Channel status"));
    column->addWidget(status_);
    list_->setModel(model_);
    list_->setAccessibleName(QStringLiteral("Channels"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(2);
    list_->setFont(design_kit::korvelFont(12, design_kit::FontWeight::medium));
    list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_);
    column->addWidget(textLabel(
        QStringLiteral("Checked channels are activated in FCP. All channels remain in the FCPXML; "
                       "only the activation flag differs. \u2325-click to solo."),
        design_kit::color::textTertiary()));

    connect(model_, &ChannelListModel::activationRequested, this, [this](qint64 track, bool solo) {
        if (!groupID_) return;
        if (solo) {
            controller_.soloTrackActive(*groupID_, track);
        } else {
            controller_.toggleTrackActive(*groupID_, track);
        }
    });
    connect(analyse_, &QPushButton::clicked, this, &BestChannelPanel::analyse);
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups") || field.startsWith(QLatin1String("smartAudio"))) {
            refresh();
        }
    });
    refresh();
}

void BestChannelPanel::setGroup(std::optional<korvel::Uuid> groupID) {
    groupID_ = groupID;
    refresh();
}

QString BestChannelPanel::statusText() const { return status_->text(); }

void BestChannelPanel::refresh() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    const korvel::SmartAudioResult* result = group ? resultOf(controller_, group->id) : nullptr;
    model_->show(group, result);
    const bool analysing = *controller_.smartAudio.isAnalyzing;
    analyse_->setEnabled(group && !analysing);
    if (analysing) {
        analyse_->setText(QStringLiteral("Analysing\u2026"));
    } else {
        analyse_->setText(result ? QStringLiteral("Re-analyse") : QStringLiteral("Analyse this clip"));
    }
    analyse_->setAccessibleName(result ? QStringLiteral("Re-analyse this clip")
                                       : QStringLiteral("Analyse this clip"));
    QString status;
    QColor tone = design_kit::color::textTertiary();
    if (group && !group->manualActiveTracks.empty()) {
        status = QStringLiteral("Manual \u2014 %1/%2 tracks")
                     .arg(group->manualActiveTracks.size())
                     .arg(model_->rowCount());
        tone = design_kit::color::accent();
    } else if (result) {
        status = QStringLiteral("Smart Audio active");
        tone = design_kit::DS::statusOK();
    } else {
        status = QStringLiteral("All tracks active \u2014 run Smart Audio for recommendation");
    }
    status_->setText(status);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, tone);
    status_->setPalette(palette);
}

void BestChannelPanel::analyse() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    if (!group) return;
    bool overwrite = true;
    if (group->hasManualTrackEdits()) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Overwrite manual channel selection?"),
                        QStringLiteral("Overwrite manual channel selection?"), QMessageBox::NoButton,
                        window());
        ask.setInformativeText(QStringLiteral("You set this clip's export channels by hand. "
                                              "Re-analysing can replace them with the algorithm's "
                                              "choice."));
        ask.setWindowModality(Qt::WindowModal);
        ask.addButton(QStringLiteral("Keep my selection"), QMessageBox::RejectRole);
        QPushButton* replace = ask.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
        ask.exec();
        overwrite = ask.clickedButton() == replace;
    }
    controller_.runSmartAudioForGroup(group->id, overwrite);
}

// ---- The inspector column -------------------------------------------------------------------

InspectorView::InspectorView(korvel::ImportController& controller, ControllerBridge& bridge,
                             QWidget* parent)
    : QScrollArea(parent), controller_(controller) {
    setAccessibleName(QStringLiteral("Inspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setSpacing(12);

    clipSection_ = new design_kit::GlassSection(QStringLiteral("film"), QStringLiteral("Clip"));
    clipRows_ = textLabel({}, design_kit::DS::textActive());
    clipRows_->setTextFormat(Qt::RichText);
    clipRows_->setAccessibleName(QStringLiteral("Clip metadata"));
    clipSection_->addContent(clipRows_);

    channelSection_ = new design_kit::GlassSection(QStringLiteral("waveform"),
                                                   QStringLiteral("Best Channel"));
    channels_ = new BestChannelPanel(controller, bridge);
    channelSection_->addContent(channels_);

    offspeedSection_ = new design_kit::GlassSection(QStringLiteral("tortoise"),
                                                    QStringLiteral("Offspeed Handling"));
    offspeedLine_ = textLabel({}, design_kit::color::accent());
    offspeedLine_->setAccessibleName(QStringLiteral("Offspeed rate"));
    offspeedSection_->addContent(offspeedLine_);

    loudnessSection_ = new design_kit::GlassSection(QStringLiteral("speaker.wave.2.bubble"),
                                                    QStringLiteral("Smart Audio Loudness"));
    loudnessRows_ = textLabel({}, design_kit::DS::textActive());
    loudnessRows_->setTextFormat(Qt::RichText);
    loudnessRows_->setAccessibleName(QStringLiteral("Loudness"));
    loudnessSection_->addContent(loudnessRows_);

    for (QWidget* section : {static_cast<QWidget*>(clipSection_), static_cast<QWidget*>(channelSection_),
                             static_cast<QWidget*>(offspeedSection_),
                             static_cast<QWidget*>(loudnessSection_)}) {
        column_->addWidget(section);
    }
    column_->addStretch();
    setWidget(content);
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups")) refresh();
    });
    refresh();
}

void InspectorView::setGroup(std::optional<korvel::Uuid> groupID) {
    groupID_ = groupID;
    channels_->setGroup(groupID);
    refresh();
}

QStringList InspectorView::sectionTitles() const {
    QStringList titles;
    for (auto* section : {clipSection_, channelSection_, offspeedSection_, loudnessSection_}) {
        if (!section->isHidden()) titles << section->title();
    }
    return titles;
}

QString InspectorView::offspeedText() const { return offspeedLine_->text(); }

void InspectorView::refresh() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    clipSection_->setHidden(!group);
    channelSection_->setHidden(!group || group->audioMatches.empty());
    offspeedSection_->setHidden(!group || !group->video.isOffspeed());
    loudnessSection_->setHidden(!group || group->audioMatches.empty() || !group->measuredLUFS);
    if (!group) return;

    const auto& video = group->video;
    std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("Name"), QString::fromStdString(group->clipName)},
        {QStringLiteral("File"), QString::fromStdString(video.filename())}};
    if (video.durationSeconds) {
        rows.emplace_back(QStringLiteral("Duration"),
                          QString::asprintf("%.2f s", *video.durationSeconds));
    }
    if (video.frameRate) {
        rows.emplace_back(QStringLiteral("Frame Rate"), QString::asprintf("%.3g fps", *video.frameRate));
    }
    if (video.width && video.height) {
        rows.emplace_back(QStringLiteral("Resolution"),
                          QStringLiteral("%1 \u00d7 %2").arg(*video.width).arg(*video.height));
    }
    if (video.startTimecode) {
        rows.emplace_back(QStringLiteral("Start TC"), QString::fromStdString(video.startTimecode->text));
    }
    for (const auto& match : group->audioMatches) {
        rows.emplace_back(QStringLiteral("Audio"), QString::fromStdString(match.audio.filename()));
    }
    if (!group->audioMatches.empty()) {
        rows.emplace_back(QStringLiteral("Audio Offset"),
                          QString::fromStdString(korvel::OffsetEditing::formatOffset(
                              korvel::OffsetEditing::totalOffset(*group),
                              video.frameRate.value_or(24))));
    }
    clipRows_->setText(rowsHtml(rows));

    if (group->video.isOffspeed()) {
        const auto line = korvel::OffspeedText::rateLine(video.sensorFrameRate.value_or(0),
                                                         video.projectFrameRate.value_or(0));
        offspeedLine_->setText(line ? QString::fromStdString(*line)
                                    : QStringLiteral("Sensor rate unknown"));
    }
    if (group->measuredLUFS) {
        loudnessRows_->setText(rowsHtml(
            {{QStringLiteral("Source"), QString::asprintf("%.0f LUFS", *group->measuredLUFS)},
             {QStringLiteral("Master Gain"), QString::asprintf("%+.1f dB", group->masterGainDB)}}));
    }
}

}  // namespace korvel::app
