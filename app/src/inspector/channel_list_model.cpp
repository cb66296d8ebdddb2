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
    return {option.rect.width() > 0 ? option.rect.width() : 220, ChannelRowDelegate::rowHeight};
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

}  // namespace korvel::app
