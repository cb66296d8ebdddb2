#include "inspector_panels.h"
#include "key_names.h"
#include "detail_clip_rows.h"
#include "timeline_lane_views.h"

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

#include "audio_drop.h"
#include "controller_bridge.h"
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
#include "inspector_cards.h"
#include "inspector_rows.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace inspector_panel_parts {

// The key that solos a channel with a click, as it is pressed here ("Alt").
QString optionKey() { return keysHere({korvel::Shortcut::ModifierSet::option}); }


const korvel::SmartAudioResult* resultOf(const korvel::ImportController& controller, const korvel::Uuid& id) {
    const auto& results = *controller.smartAudio.results;
    const auto found = results.find(id);
    return found == results.end() ? nullptr : &found->second;
}

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont monoFace(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), size);
    font.setWeight(weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// 2 above 25 dB, 1 above 15 dB, else 0 (the figure capped at 35 first).
int snrLevel(double snr) {
    const double capped = std::min(snr, 35.0);
    if (capped > 25) return 2;
    if (capped > 15) return 1;
    return 0;
}

QColor snrColor(int level) {
    return level == 2 ? dk::DS::statusOK() : level == 1 ? dk::DS::statusWarning() : dk::DS::statusError();
}

QString percentOf(double share) { return QString::number(static_cast<long long>(std::trunc(share * 100))); }

QPushButton* cardButton(const QString& title, const QString& symbol, const QColor& tone, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    button->setIcon(dk::symbolIcon(symbol, tone, 12));
    button->setAccessibleName(title);
    return button;
}

// A borderless button in one colour (the destructive text buttons of the cards).
QPushButton* plainButton(const QString& title, const QString& symbol, const QColor& tone, QWidget* parent) {
    QPushButton* button = cardButton(title, symbol, tone, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;text-align:left;padding:2px 0;}")
                              .arg(tone.name(QColor::HexArgb)));
    return button;
}

QVBoxLayout* bodyColumn(QWidget* body, int spacing = 4) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget* paddedDivider(QWidget* parent, int vertical) {
    QWidget* divider = makeInsetDivider(parent);
    divider->setContentsMargins(0, vertical, 0, vertical);
    return divider;
}

}  // namespace inspector_panel_parts

using namespace inspector_panel_parts;

// ---- Channel list ---------------------------------------------------------------------------

ChannelListModel::ChannelListModel(QObject* parent) : QAbstractListModel(parent) {}

void ChannelListModel::show(const korvel::SyncGroup* group, const korvel::SmartAudioResult* result) {
    beginResetModel();
    rows_.clear();
    if (group) {
        for (auto& entry : korvel::TrackEntries::of(*group)) {
            const int64_t id = entry.id;
            Row row{std::move(entry), korvel::TrackEntries::isActive(id, *group, result),
                    korvel::TrackEntries::coverage(id, result), !group->algorithmExcludedTracks.contains(id), 0,
                    std::nullopt};
            for (const auto& override : group->manualBlockOverrides)
                if (override.trackIndex == id) ++row.overrides;
            if (result) {
                for (const auto& track : result->tracks) {
                    if (track.trackIndex == id) {
                        row.statistics = track;
                        break;
                    }
                }
            }
            rows_.push_back(std::move(row));
        }
    }
    endResetModel();
}

void ChannelListModel::setDeveloperMode(bool on) {
    if (on == developerMode_) return;
    beginResetModel();
    developerMode_ = on;
    endResetModel();
}

int ChannelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("T%1  %2").arg(row.entry.id).arg(QString::fromStdString(row.entry.role));
        case Qt::AccessibleTextRole: return QStringLiteral("Activate channel %1").arg(row.entry.id);
        case Qt::ToolTipRole: return QStringLiteral("Activate this channel in FCP. %1-click to solo (only this).").arg(optionKey());
        case Qt::CheckStateRole: return row.active ? Qt::Checked : Qt::Unchecked;
        case fileNameRole: return QString::fromStdString(row.entry.fileName);
        case trackRole: return static_cast<qlonglong>(row.entry.id);
        case coverageRole: return row.coverage;
        case inAlgorithmRole: return row.inAlgorithm;
        case overrideCountRole: return static_cast<qlonglong>(row.overrides);
        case statisticsRole: {
            if (!row.statistics) return QString();
            const double snr = std::min(static_cast<double>(row.statistics->estimatedSNR), 35.0);
            const QString snrText = std::isfinite(snr) ? QString::number(static_cast<long long>(std::trunc(snr)))
                                                       : QStringLiteral("\u2013");
            const double speech = row.statistics->speechRatio;
            return QStringLiteral("SNR %1dB\nSpeech %2%").arg(snrText, std::isfinite(speech) ? percentOf(speech)
                                                                                               : QStringLiteral("\u2013"));
        }
        case snrLevelRole:
            if (!row.statistics) return {};
            return std::isfinite(row.statistics->estimatedSNR) ? snrLevel(row.statistics->estimatedSNR) : 0;
        case voiceIsolationRole: {
            if (!row.statistics || !row.statistics->voiceIsolationAmount) return QString();
            const double amount = *row.statistics->voiceIsolationAmount;
            return std::isfinite(amount) ? QStringLiteral("VI %1%").arg(percentOf(amount)) : QString();
        }
        default: return {};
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
    // Option (Alt) means solo; Command or Shift make a plain click.
    const bool solo = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    if (wantsActive == row.active && !solo) return false;
    emit activationRequested(row.entry.id, solo);
    return true;
}

void ChannelListModel::requestActivationToggle(int row, bool solo) {
    if (row < 0 || row >= rowCount()) return;
    emit activationRequested(rows_[static_cast<std::size_t>(row)].entry.id, solo);
}

void ChannelListModel::requestAlgorithmToggle(int row, bool solo) {
    if (row < 0 || row >= rowCount()) return;
    emit algorithmInclusionRequested(rows_[static_cast<std::size_t>(row)].entry.id, solo);
}

// ---- Channel row drawing --------------------------------------------------------------------

namespace {
constexpr int channelRowHeight = 42;
constexpr int algorithmWidth = 30;
constexpr int voiceIsolationWidth = 50;
constexpr int statisticsWidth = 64;

bool inDeveloperMode(const QModelIndex& index) {
    const auto* model = qobject_cast<const ChannelListModel*>(index.model());
    return model && model->developerMode();
}
}  // namespace

QRect ChannelRowDelegate::checkboxRect(const QRect& row) {
    return QRect(row.left() + 4, row.center().y() - 9, 18, 18);
}

QRect ChannelRowDelegate::algorithmRect(const QRect& row) {
    return QRect(row.right() - 4 - algorithmWidth, row.top() + 3, algorithmWidth, row.height() - 6);
}

QSize ChannelRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : 220, channelRowHeight};
}

void ChannelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool developer = inDeveloperMode(index);
    const bool active = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const int64_t track = index.data(ChannelListModel::trackRole).toLongLong();
    const double coverage = index.data(ChannelListModel::coverageRole).toDouble();
    if (developer && coverage > 0) {
        QColor tint = trackColor(track);
        tint.setAlphaF(static_cast<float>(coverage / 100 * 0.18));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->fillPath(shape, tint);
    }
    const QRect box = checkboxRect(row);
    painter->drawPixmap(box.topLeft() + QPoint(1, 1),
                        dk::symbolPixmap(active ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), 16,
                                         active ? dk::color::accent() : dk::color::textTertiary(),
                                         painter->device()->devicePixelRatioF()));

    int right = row.right() - 4;
    if (developer) {
        const QRect algo = algorithmRect(row);
        const bool included = index.data(ChannelListModel::inAlgorithmRole).toBool();
        const QColor tone = included ? dk::DS::statusOK() : dk::color::textTertiary();
        painter->drawPixmap(QPoint(algo.center().x() - 7, algo.top() + 4),
                            dk::symbolPixmap(included ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                                             14, tone, painter->device()->devicePixelRatioF()));
        QFont small = dk::systemFont(7, QFont::Bold);
        painter->setFont(small);
        painter->setPen(tone);
        painter->drawText(QRect(algo.left(), algo.top() + 20, algo.width(), 12), Qt::AlignHCenter | Qt::AlignTop,
                          QStringLiteral("ALGO"));
        right = algo.left() - 6;
        const QString vi = index.data(ChannelListModel::voiceIsolationRole).toString();
        const QString statistics = index.data(ChannelListModel::statisticsRole).toString();
        if (!statistics.isEmpty()) {
            if (!vi.isEmpty()) {
                painter->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
                painter->setPen(dk::color::accent());
                painter->drawText(QRect(right - voiceIsolationWidth, row.top(), voiceIsolationWidth, row.height()),
                                  Qt::AlignRight | Qt::AlignVCenter, vi);
                right -= voiceIsolationWidth + 6;
            }
            const QStringList lines = statistics.split(QLatin1Char('\n'));
            const QRect stats(right - statisticsWidth, row.top() + 4, statisticsWidth, row.height() - 8);
            painter->setFont(monoFace(11));
            painter->setPen(snrColor(index.data(ChannelListModel::snrLevelRole).toInt()));
            painter->drawText(stats, Qt::AlignRight | Qt::AlignTop, lines.value(0));
            painter->setPen(dk::color::textTertiary());
            painter->drawText(stats, Qt::AlignRight | Qt::AlignBottom, lines.value(1));
            right = stats.left() - 6;
        }
    }

    // Title: "T3", the role, and in developer mode the coverage and the override badge.
    int x = box.right() + 8;
    const int titleBaseline = row.top() + 18;
    painter->setFont(monoFace(12));
    painter->setPen(dk::DS::textActive());
    const QString number = QStringLiteral("T%1").arg(track);
    painter->drawText(QPoint(x, titleBaseline), number);
    x += painter->fontMetrics().horizontalAdvance(number) + 4;
    QString role = index.data(Qt::DisplayRole).toString().section(QStringLiteral("  "), 1);
    QFont medium = dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12);
    painter->setFont(medium);
    painter->setPen(active ? dk::DS::textActive() : dk::color::textSecondary());
    QString coverageText;
    if (developer && coverage > 0) coverageText = QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(coverage)));
    const int64_t overrides = index.data(ChannelListModel::overrideCountRole).toLongLong();
    const int extras = (coverageText.isEmpty() ? 0 : 30) + (developer && overrides > 0 ? 28 : 0);
    role = painter->fontMetrics().elidedText(role, Qt::ElideRight, std::max(20, right - x - extras));
    painter->drawText(QPoint(x, titleBaseline), role);
    x += painter->fontMetrics().horizontalAdvance(role) + 4;
    if (!coverageText.isEmpty()) {
        painter->setFont(monoFace(9, QFont::DemiBold));
        painter->setPen(dk::color::textTertiary());
        painter->drawText(QPoint(x, titleBaseline), coverageText);
        x += painter->fontMetrics().horizontalAdvance(coverageText) + 4;
    }
    if (developer && overrides > 0) {
        const QString count = QString::number(overrides);
        painter->setFont(monoFace(9, QFont::Bold));
        const int width = painter->fontMetrics().horizontalAdvance(count) + 8 + 10;
        const QRect badge(x, titleBaseline - 11, width, 14);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dk::color::accent());
        painter->drawRoundedRect(badge, 7, 7);
        painter->drawPixmap(QPoint(badge.left() + 4, badge.top() + 3),
                            dk::symbolPixmap(QStringLiteral("hand.point.up.fill"), 8, Qt::white,
                                             painter->device()->devicePixelRatioF()));
        painter->setPen(Qt::white);
        painter->drawText(badge.adjusted(14, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, count);
    }

    painter->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    painter->setPen(dk::color::textTertiary());
    const int fileLeft = box.right() + 8;
    const QString file = painter->fontMetrics().elidedText(index.data(ChannelListModel::fileNameRole).toString(),
                                                           Qt::ElideMiddle, std::max(20, right - fileLeft));
    painter->drawText(QPoint(fileLeft, row.top() + 35), file);
    painter->restore();
}

bool ChannelRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    auto* channels = qobject_cast<ChannelListModel*>(model);
    if (!channels) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QPoint at = mouse->position().toPoint();
        if (channels->developerMode() && algorithmRect(option.rect).contains(at)) {
            channels->requestAlgorithmToggle(index.row(), mouse->modifiers().testFlag(Qt::AltModifier));
            return true;
        }
        if (checkboxRect(option.rect).adjusted(-4, -4, 4, 4).contains(at)) {
            // The modifiers of the click itself: Option solos, any other modifier is a plain click.
            channels->requestActivationToggle(index.row(), mouse->modifiers().testFlag(Qt::AltModifier));
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        return checkboxRect(option.rect).adjusted(-4, -4, 4, 4).contains(at) ||
               (channels->developerMode() && algorithmRect(option.rect).contains(at));
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select) {
            model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
    }
    return false;
}

bool ChannelRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text;
    if (checkboxRect(option.rect).adjusted(-4, -4, 4, 4).contains(event->pos())) {
        text = index.data(Qt::ToolTipRole).toString();
    } else if (inDeveloperMode(index) && algorithmRect(option.rect).contains(event->pos())) {
        text = QStringLiteral("Algorithm considers this channel for routing. %1-click to solo (only this).").arg(optionKey());
    } else if (inDeveloperMode(index) && index.data(ChannelListModel::coverageRole).toDouble() > 0) {
        text = QStringLiteral("Algorithm picks this channel for %1% of the take")
                   .arg(static_cast<long long>(std::trunc(index.data(ChannelListModel::coverageRole).toDouble())));
        const auto overrides = index.data(ChannelListModel::overrideCountRole).toLongLong();
        if (overrides > 0) text += QStringLiteral("\n%1 manual range override(s) on this channel").arg(overrides);
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}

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

QString BestChannelPanel::statusText() const { return status_->text(); }
QString BestChannelPanel::legendText() const { return legend_->text(); }
QString BestChannelPanel::musicWarningText() const {
    return header_->isVisibleTo(this) && music_->isVisibleTo(this) ? musicText_->text() : QString();
}

void BestChannelPanel::refresh() {
    const korvel::SyncGroup* group = findGroup(controller_, groupID_);
    const korvel::SmartAudioResult* result = group ? resultOf(controller_, group->id) : nullptr;
    const bool developer = defaults_.boolValue("developerMode", false);
    model_->setDeveloperMode(developer);
    model_->show(group, result);
    list_->setFixedHeight(model_->rowCount() * (channelRowHeight + 2 * list_->spacing()) + 2);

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
    defaults_.set("smartAudio.blockMode", mode.toStdString());
    if (groupID_) controller_.runSmartAudioForGroup(*groupID_, false);
}

// ---- The inspector column -------------------------------------------------------------------

InspectorView::InspectorView(korvel::ImportController& controller, ControllerBridge& bridge,
                             korvel::UserDefaults& defaults, QWidget* parent)
    : QScrollArea(parent), controller_(controller), defaults_(defaults) {
    setAccessibleName(QStringLiteral("Inspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    column->addWidget(makeMetadataRow(QStringLiteral("Resolution"), QString::fromStdString(video.formatDescription()), body));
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
                                          QString::asprintf("%.0f / %.3g fps (%.1fx slow)", *video.sensorFrameRate,
                                                            *video.projectFrameRate, video.slowMotionFactor()),
                                          body));
    if (!group.isLocked) {
        // The camera's sensor rate, set by hand when the file does not tell it.
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* caption = makeLabel(QStringLiteral("Sensor FPS"), "AvenirNext-Regular", 12, dk::color::textTertiary(), body);
        caption->setMinimumWidth(70);
        row->addWidget(caption);
        auto* pick = new QToolButton(body);
        pick->setPopupMode(QToolButton::InstantPopup);
        pick->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
        pick->setAccessibleName(QStringLiteral("Sensor FPS"));
        // The same row as the clip page's: its label, rates and reset read alike.
        pick->setText(sensorRateText(video.sensorFrameRate));
        auto* menu = new QMenu(pick);
        const korvel::Uuid id = group.id;
        for (const int fps : {24, 25, 30, 48, 50, 60, 96, 120}) {
            connect(menu->addAction(QString::number(fps)), &QAction::triggered, this,
                    [this, id, fps] { controller_.overrideSensorFrameRate(id, fps); });
        }
        menu->addSeparator();
        connect(menu->addAction(sensorResetText(video.projectFrameRate)), &QAction::triggered, this,
                [this, id] { controller_.overrideSensorFrameRate(id, std::nullopt); });
        pick->setMenu(menu);
        row->addWidget(pick);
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
                                          "wildtrack pool. The file on disk is not deleted. You can undo this with Cmd+Z.")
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
                                            "already imported; Finder is only for files outside that."),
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
                            [this, id, audio] { controller_.attachAudioToGroup(id, audio); });
                }
                menu->addSeparator();
            }
            const auto raw = controller_.rawFilesAvailableToAttach(id);
            if (!raw.empty()) {
                QMenu* files = menu->addMenu(QStringLiteral("Raw Files (%1)").arg(raw.size()));
                for (const auto& audio : raw) {
                    QString title = QString::fromStdString(audio.filename());
                    const auto users = controller_.clipNames(audio.id());
                    if (users.size() == 1) {
                        title += QStringLiteral("  \u00b7  also on %1").arg(QString::fromStdString(users.front()));
                    } else if (users.size() > 1) {
                        title += QStringLiteral("  \u00b7  also on %1 clips").arg(users.size());
                    }
                    connect(files->addAction(title), &QAction::triggered, this,
                            [this, id, audio] { controller_.attachAudioToGroup(id, audio); });
                }
                menu->addSeparator();
            }
            connect(menu->addAction(QStringLiteral("Choose audio file from Finder\u2026")), &QAction::triggered, this,
                    &InspectorView::chooseAndAttachAudio);
        });
        attach->setMenu(menu);
        row->addWidget(attach);
        column->addLayout(row);
    }
    if (group.isMOS()) {
        QLabel* note = makeLabel(QStringLiteral("This clip is MOS \u2014 no audio attached. Use the button above to add a "
                                                "second-recorder atmo / room tone if needed."),
                                 "AvenirNext-Regular", 12, dk::color::textSecondary(), body);
        note->setWordWrap(true);
        note->setAccessibleName(QStringLiteral("MOS note"));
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
    attachRecording(controller_, dialog.selectedFiles().front().toStdString(), {id}, [self] { return !self.isNull(); });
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
        QLabel* name = makeLabel(QString::fromStdString(file.filename()), "AvenirNext-Medium", 13, dk::DS::textActive(), body);
        name->setAccessibleName(QStringLiteral("Audio file"));
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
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
        // The name is cut in the middle to the width it gets, keeping the take number readable.
        name->setToolTip(name->text());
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
