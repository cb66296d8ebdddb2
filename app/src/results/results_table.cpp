#include "results/results_table.h"

#include <QContextMenuEvent>
#include <QResizeEvent>
#include <QFontDatabase>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <algorithm>
#include <cmath>

#include "shell/controller_bridge.h"
#include "core/naming/clip_names.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "results/row_chips.h"
#include "results/clip_standing.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;
using korvel::MatchResults::FilterMode;
using results::Line;
using results::LineKind;
namespace results_cells {}
using namespace results_cells;

// ---- Model --------------------------------------------------------------------------------

ResultsTableModel::ResultsTableModel(korvel::ImportController& controller, ControllerBridge& bridge, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        // The issues are told against the recordings no clip took too.
        if (field == QLatin1String("syncGroups") || field == QLatin1String("smartAudio.results") ||
            field == QLatin1String("wildTracks"))
            rebuild();
    });
    // The names follow the naming settings at once, as the clip list does; a change may come
    // from any thread, and the lines are built again on this one.
    auto rename = [this](const std::string&) {
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    };
    korvel::UserDefaults& defaults = controller_.defaults();
    namingObservations_[0] = defaults.observe("clipNamingSource", rename);
    namingObservations_[1] = defaults.observe("customNamingPattern", rename);
    namingObservations_[2] = defaults.observe("namingSeparator", rename);
    rebuild();
}

korvel::MatchResults::ClipStanding ResultsTableModel::standingOf(const korvel::SyncGroup& group) const {
    return korvel::MatchResults::clipStanding(group, *controller_.wildTracks, otherDays_);
}

std::optional<std::string> ResultsTableModel::issueOf(const korvel::SyncGroup& group) const {
    return standingOf(group).reason;
}

void ResultsTableModel::rebuild() {
    beginResetModel();
    naming_ = korvel::NamingSettings::fromDefaults(controller_.defaults());
    // Every clip's name among all the session's clips, as the export names it: the cameras a
    // recording bundles are told apart the way the export tells them, not by the bundle.
    clipNames_ = korvel::ClipNames::names(*controller_.syncGroups, naming_);
    otherDays_ = korvel::MatchResults::otherDayNotes(*controller_.syncGroups, *controller_.wildTracks);
    bundles_ = korvel::MatchResults::bundles(*controller_.syncGroups, filterMode_);
    lines_.clear();
    lines_.reserve(controller_.syncGroups->size() + bundles_.size());
    for (std::size_t b = 0; b < bundles_.size(); ++b) {
        const auto& cams = bundles_[b].cams;
        const auto idOf = [&](std::size_t position) { return (*controller_.syncGroups)[position].id; };
        if (cams.size() == 1) {
            lines_.push_back({LineKind::single, cams.front(), b, true, true, idOf(cams.front())});
            continue;
        }
        // The shared recording stands right under the first camera.
        for (std::size_t i = 0; i < cams.size(); ++i) {
            lines_.push_back({LineKind::bundleCamera, cams[i], b, i == 0, false, idOf(cams[i])});
            if (i == 0) lines_.push_back({LineKind::bundleCentre, cams[0], b, false, false, idOf(cams[0])});
        }
        lines_.back().lastOfEntry = true;
    }
    fcpNames_.assign(lines_.size(), std::string());
    // What tells each camera file from the others listed, for names cut short in a narrow column.
    std::vector<QString> videoNames;
    std::vector<std::size_t> cameraLines;
    videoNames.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::bundleCentre) continue;
        cameraLines.push_back(i);
        videoNames.push_back(QString::fromStdString((*controller_.syncGroups)[lines_[i].group].video.filename()));
    }
    const std::vector<results::Span> spans = results::tellingSpans(videoNames);
    videoSpans_.assign(lines_.size(), results::Span{});
    for (std::size_t k = 0; k < cameraLines.size(); ++k) videoSpans_[cameraLines[k]] = spans[k];
    // The same for the recordings, on the lines that show one.
    std::vector<QString> audioNames;
    std::vector<std::size_t> audioLines;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const korvel::SyncGroup& g = (*controller_.syncGroups)[lines_[i].group];
        if (lines_[i].kind == LineKind::bundleCamera || g.audioMatches.empty()) continue;
        audioLines.push_back(i);
        audioNames.push_back(QString::fromStdString(g.audioMatches.front().audio.filename()));
    }
    const std::vector<results::Span> audioSpans = results::tellingSpans(audioNames);
    audioSpans_.assign(lines_.size(), results::Span{});
    for (std::size_t k = 0; k < audioLines.size(); ++k) audioSpans_[audioLines[k]] = audioSpans[k];
    // And for the names the clips take in FCP, on the camera lines. A clip named after its camera
    // file (a silent one has no take to be named by) is told from the other clips of its camera,
    // so the file names of the clips named otherwise are listed beside the FCP names.
    std::vector<QString> fcpNames;
    fcpNames.reserve(2 * cameraLines.size());
    for (const std::size_t i : cameraLines) fcpNames.push_back(QString::fromStdString(fcpName(lines_[i])));
    for (std::size_t k = 0; k < cameraLines.size(); ++k) {
        const QString& file = videoNames[k];
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        if ((dot > 0 ? file.left(dot) : file) != fcpNames[k]) fcpNames.push_back(file);
    }
    const std::vector<results::Span> fcpSpans = results::tellingSpans(fcpNames);
    fcpSpans_.assign(lines_.size(), results::Span{});
    for (std::size_t k = 0; k < cameraLines.size(); ++k) fcpSpans_[cameraLines[k]] = fcpSpans[k];
    // And for the multicam chips, among the multicams listed: one take's cameras against another's.
    std::vector<QString> multicamNames;
    std::vector<std::size_t> centreLines;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != LineKind::bundleCentre) continue;
        centreLines.push_back(i);
        multicamNames.push_back(QString::fromStdString(multicamBaseName(lines_[i])));
    }
    const std::vector<results::Span> multicamSpans = results::tellingSpans(multicamNames);
    for (std::size_t k = 0; k < centreLines.size(); ++k) fcpSpans_[centreLines[k]] = multicamSpans[k];
    endResetModel();
}

void ResultsTableModel::setFilterMode(FilterMode mode) {
    if (mode == filterMode_) return;
    filterMode_ = mode;
    rebuild();
}

void ResultsTableModel::setSelectedGroupID(std::optional<korvel::Uuid> id) {
    selectedGroupID_ = id;
    if (!lines_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, results::columnCount - 1));
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : results::columnCount;
}

const korvel::SyncGroup& ResultsTableModel::group(int row) const { return (*controller_.syncGroups)[line(row).group]; }

results::LineIdentity ResultsTableModel::identity(int row) const {
    const Line& l = line(row);
    if (l.kind == LineKind::bundleCentre) return {true, {}, bundles_[l.bundle].id};
    return {false, l.groupID, {}};
}

int ResultsTableModel::rowOf(const results::LineIdentity& identity) const {
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        const Line& l = lines_[row];
        if ((l.kind == LineKind::bundleCentre) != identity.centre) continue;
        if (identity.centre ? bundles_[l.bundle].id == identity.bundleID : l.groupID == identity.groupID)
            return static_cast<int>(row);
    }
    return -1;
}

QString ResultsTableModel::shortenedVideoName(int row, const QFontMetrics& metrics, int width) const {
    return results::shortenedAround(QString::fromStdString(group(row).video.filename()),
                                    videoSpans_[static_cast<std::size_t>(row)], metrics, width);
}

QString ResultsTableModel::shortenedAudioName(int row, const QString& name, const QFontMetrics& metrics, int width) const {
    return results::shortenedAround(name, audioSpans_[static_cast<std::size_t>(row)], metrics, width);
}

QString ResultsTableModel::shortenedFcpName(int row, const QString& name, const QFontMetrics& metrics, int width) const {
    return results::shortenedAround(name, fcpSpans_[static_cast<std::size_t>(row)], metrics, width);
}

int ResultsTableModel::groupLineCount() const {
    int count = 0;
    for (const Line& l : lines_) count += l.kind != LineKind::bundleCentre;
    return count;
}

bool ResultsTableModel::isAnalyzed(const korvel::SyncGroup& group) const {
    return controller_.smartAudio.results->contains(group.id);
}

std::string ResultsTableModel::fcpName(const Line& line) const {
    // Named once per line and kept until the next rebuild: painting asks on every scroll step.
    std::string& cached = fcpNames_[static_cast<std::size_t>(&line - lines_.data())];
    if (cached.empty()) cached = computeFcpName(line);
    return cached;
}

std::string ResultsTableModel::computeFcpName(const Line& line) const {
    const korvel::SyncGroup& group = (*controller_.syncGroups)[line.group];
    const auto named = clipNames_.find(group.id);
    return korvel::GroupNaming::appendingOffspeedTag(named != clipNames_.end() ? named->second : group.video.filename(),
                                                     group);
}

std::string ResultsTableModel::multicamBaseName(const Line& line) const {
    const auto& first = (*controller_.syncGroups)[bundles_[line.bundle].cams.front()];
    return korvel::GroupNaming::baseName(first, naming_.source, naming_.customPattern, naming_.separator);
}

namespace results_cells {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString audioText(const korvel::SyncGroup& group) {
    if (group.isMOS()) return QStringLiteral("MOS (no audio)");
    return q(group.audioMatches.front().audio.filename());
}

QString timecodeText(const std::optional<std::string>& start, std::optional<double> duration, std::optional<double> fps) {
    if (!start) return {};
    const auto out = korvel::MatchResults::outTimecode(start, duration, fps);
    return out ? q(*start) + QLatin1Char('\n') + q(*out) : q(*start);
}

std::optional<std::string> startText(const korvel::MediaAsset& asset) {
    if (!asset.startTimecode) return std::nullopt;
    return asset.startTimecode->text;
}

const korvel::MediaAsset* primaryAudio(const korvel::SyncGroup& group) {
    return group.audioMatches.empty() ? nullptr : &group.audioMatches.front().audio;
}

QString audioTimecodeText(const korvel::SyncGroup& group) {
    const korvel::MediaAsset* audio = primaryAudio(group);
    if (!audio) return {};
    return timecodeText(startText(*audio), audio->durationSeconds,
                        audio->frameRate ? audio->frameRate : group.video.frameRate);
}

bool showsOffspeed(const korvel::MediaAsset& video) { return video.sensorFrameRate && video.isOffspeed(); }

QString offspeedText(const korvel::MediaAsset& video) {
    return QString::number(static_cast<long long>(std::trunc(*video.sensorFrameRate)));
}

}  // namespace results_cells

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Line& l = line(index.row());
    const korvel::SyncGroup& g = group(index.row());
    const bool centre = l.kind == LineKind::bundleCentre;
    switch (role) {
        case results::LineKindRole: return static_cast<int>(l.kind);
        case results::GroupIdRole: return centre ? QString() : q(g.id.toString());
        case results::BundleIdRole: return q(bundles_[l.bundle].id);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            if (centre) {
                if (index.column() == results::audioColumn) return audioText(g);
                if (index.column() == results::fcpNameColumn) {
                    const std::string base = multicamBaseName(l);
                    return base.empty() ? QString() : q(base) + QStringLiteral(" multicam");
                }
                return {};
            }
            switch (index.column()) {
                case results::statusColumn: return g.isExcludedFromExport ? QStringLiteral("Excluded") : q(standingOf(g).label);
                case results::videoColumn: return q(g.video.filename());
                case results::audioColumn: return l.kind == LineKind::single ? audioText(g) : QString();
                case results::fcpNameColumn: return q(fcpName(l));
                case results::lockColumn: return g.isLocked ? QStringLiteral("Sync locked") : QString();
                case results::analyzedColumn: return isAnalyzed(g) ? QStringLiteral("Smart Audio analyzed") : QString();
                case results::lockitColumn:
                    return g.hasLockitMetadata() ? QStringLiteral("Lockit Network metadata applied") : QString();
                case results::aleColumn: return g.hasALEMetadata() ? QStringLiteral("ALE metadata applied") : QString();
                case results::fpsColumn:
                    return showsOffspeed(g.video) ? offspeedText(g.video) + QStringLiteral("fps") : QString();
                case results::videoTCColumn:
                    return timecodeText(startText(g.video), g.video.durationSeconds, g.video.frameRate);
                case results::slipColumn: {
                    const auto slip = korvel::MatchResults::slipFramesString(g.manualAudioOffsetSeconds, g.video.frameRate);
                    return slip ? q(*slip) : QString();
                }
                case results::audioTCColumn: return audioTimecodeText(g);
                case results::issuesColumn: {
                    const auto issue = issueOf(g);
                    return issue ? q(*issue) : QString();
                }
            }
            return {};
        }
        case Qt::ToolTipRole: {
            // A name cut short in a narrow column is read whole from its tooltip.
            if (index.column() == results::audioColumn) {
                const QString shown = data(index, Qt::DisplayRole).toString();
                return shown.isEmpty() ? QVariant() : shown;
            }
            if (centre) {
                if (index.column() != results::fcpNameColumn) return {};
                // The chip cuts a long name short: its tooltip reads it whole.
                const QString shown = data(index, Qt::DisplayRole).toString();
                return shown.isEmpty() ? QStringLiteral("Open multicam view")
                                       : QStringLiteral("<p>%1</p><p>Open multicam view</p>").arg(shown.toHtmlEscaped());
            }
            const QString shown = data(index, Qt::DisplayRole).toString();
            switch (index.column()) {
                case results::videoColumn: return shown;
                case results::fcpNameColumn:
                    // The chip cuts a long name short: its tooltip reads it whole.
                    return QStringLiteral("<p>%1</p><p>Open clip detail</p>").arg(shown.toHtmlEscaped());
                case results::lockColumn:
                case results::analyzedColumn:
                case results::lockitColumn:
                case results::aleColumn: return shown.isEmpty() ? QVariant() : shown;
                case results::fpsColumn:
                    return shown.isEmpty() ? QVariant()
                                           : QStringLiteral("Offspeed \u2014 shot at %1 fps").arg(offspeedText(g.video));
                case results::issuesColumn:
                    // The explanation is longer than two lines of its cell on most pages: the
                    // tooltip reads it whole, wrapped, before saying what a click does.
                    return shown.isEmpty() ? QVariant()
                                           : QStringLiteral("<p>%1</p><p>Open detail view to resolve this issue</p>")
                                                 .arg(shown.toHtmlEscaped());
            }
            return {};
        }
    }
    return {};
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    static const char* const titles[] = {"",    "Video", "",    "Audio",    "FCP Name", "Lock",     "Analyzed",
                                         "Lockit", "ALE", "FPS", "Video TC", "Slip",     "Audio TC", "Issues"};
    return section >= 0 && section < results::columnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

// ---- Delegate -----------------------------------------------------------------------------

ResultsDelegate::ResultsDelegate(const ResultsTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QSize ResultsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const Line& l = model_.line(index.row());
    (void)l;
    return {results::sectionWidth(index.column()), 36};
}

namespace results_cells {


// The content frame of a cell: its section without the gap, in the 36-point line height.
QRect contentRect(const QRect& cell, int column, int gap) {
    QRect r = cell;
    r.setHeight(36);
    if (column == results::statusColumn) r.setLeft(r.left() + results::leadingInset);
    r.setWidth(std::max(0, cell.right() + 1 - r.left() - gap));
    return r;
}

QFont videoNameFont() { return dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 13); }

// The gap of the table a delegate or header paints for.
int gapOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (const auto* table = qobject_cast<const ResultsTableView*>(widget)) return table->gap();
    return results::gap;
}

// The clip's standing as every view states it, or the bin for a clip the export leaves out.
StandingLook statusLook(const ResultsTableModel& model, const korvel::SyncGroup& g) {
    if (g.isExcludedFromExport) return {QStringLiteral("trash.fill"), dk::DS::statusError()};
    return standingLook(model.standingOf(g).standing);
}

void paintTimecode(QPainter* p, const QRect& r, const QString& text, const QColor& tint, Qt::Alignment align) {
    if (text.isEmpty()) return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    p->setFont(row_chips::monoFont(12));
    const int lineHeight = p->fontMetrics().height();
    const int top = r.center().y() - lineHeight * static_cast<int>(lines.size()) / 2 + 1;
    p->setPen(tint);
    p->drawText(QRect(r.left(), top, r.width(), lineHeight), static_cast<int>(align | Qt::AlignVCenter), lines[0]);
    if (lines.size() > 1) {
        p->setPen(dk::withOpacity(tint, 0.6));
        p->drawText(QRect(r.left(), top + lineHeight, r.width(), lineHeight), static_cast<int>(align | Qt::AlignVCenter),
                    lines[1]);
    }
}

}  // namespace results_cells

void ResultsDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Line& l = model_.line(index.row());
    const korvel::SyncGroup& g = model_.group(index.row());
    const int column = index.column();
    const QRect r = contentRect(option.rect, column, gapOf(option.widget));
    const double dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const auto shortenAudio = [&](const QString& name, const QFontMetrics& metrics, int width) {
        return model_.shortenedAudioName(index.row(), name, metrics, width);
    };
    const auto shortenFcpName = [&](const QString& name, const QFontMetrics& metrics, int width) {
        return model_.shortenedFcpName(index.row(), name, metrics, width);
    };
    if (l.kind == LineKind::bundleCentre) {
        if (column == results::linkColumn) {
            row_chips::paintSymbol(*p, r, QStringLiteral("infinity"), 16, dk::color::textSecondary(), dpr);
        } else if (column == results::audioColumn) {
            row_chips::paintAudioName(*p, r, g, shortenAudio);
        } else if (column == results::fcpNameColumn) {
            const std::string base = model_.multicamBaseName(l);
            if (!base.empty()) row_chips::paintMulticam(*p, r, QString::fromStdString(base), shortenFcpName, dpr);
        }
        p->restore();
        return;
    }
    if (g.isExcludedFromExport) p->setOpacity(0.45);
    // A bundle's camera that is the list's selection is tinted across its line.
    if (l.kind == LineKind::bundleCamera && model_.selectedGroupID() == g.id) {
        QRect tint = option.rect;
        tint.setHeight(36);
        if (column == results::statusColumn) tint.setLeft(tint.left() + results::leadingInset - 6);
        if (column == results::issuesColumn) tint.setRight(tint.right() - 6);  // inside the entry's surface
        p->fillRect(tint, dk::withOpacity(dk::color::accent(), 0.15));
    }
    switch (column) {
        case results::statusColumn: {
            const StandingLook look = statusLook(model_, g);
            row_chips::paintSymbol(*p, r, look.symbol, 14, look.color, dpr);
            break;
        }
        case results::videoColumn:
            p->setFont(videoNameFont());
            p->setPen(dk::DS::textActive());
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, model_.shortenedVideoName(index.row(), p->fontMetrics(), r.width()));
            break;
        case results::linkColumn:
            if (l.kind == LineKind::single) row_chips::paintSymbol(*p, r, QStringLiteral("infinity"), 16, dk::color::textSecondary(), dpr);
            break;
        case results::audioColumn:
            if (l.kind == LineKind::single) row_chips::paintAudioName(*p, r, g, shortenAudio);
            break;
        case results::fcpNameColumn:
            row_chips::paintFcpName(*p, r, QString::fromStdString(model_.fcpName(l)), shortenFcpName, dpr);
            break;
        case results::lockColumn:
            if (g.isLocked) row_chips::paintIconBadge(*p, r, row_chips::Badge::locked, dpr);
            break;
        case results::analyzedColumn:
            if (model_.isAnalyzed(g)) row_chips::paintIconBadge(*p, r, row_chips::Badge::analyzed, dpr);
            break;
        case results::lockitColumn:
            if (g.hasLockitMetadata()) row_chips::paintIconBadge(*p, r, row_chips::Badge::lockit, dpr);
            break;
        case results::aleColumn:
            if (g.hasALEMetadata()) row_chips::paintIconBadge(*p, r, row_chips::Badge::ale, dpr);
            break;
        case results::fpsColumn:
            if (g.video.sensorFrameRate && g.video.isOffspeed())
                row_chips::paintOffspeed(*p, r, *g.video.sensorFrameRate, dpr);
            break;
        case results::videoTCColumn:
        case results::audioTCColumn: {
            const QString text = index.data(Qt::DisplayRole).toString();
            const bool video = column == results::videoTCColumn;
            paintTimecode(p, r, text, video ? dk::color::textSecondary() : dk::withOpacity(dk::color::textSecondary(), 0.8),
                          video ? Qt::AlignRight : Qt::AlignLeft);
            break;
        }
        case results::slipColumn: {
            const auto slip = korvel::MatchResults::slipFramesString(g.manualAudioOffsetSeconds, g.video.frameRate);
            if (!slip) break;
            p->setFont(row_chips::monoFont(12));
            p->setPen(dk::color::accent());
            p->drawText(r, Qt::AlignCenter, QString::fromStdString(*slip));
            break;
        }
        case results::issuesColumn: {
            const auto issue = model_.issueOf(g);
            if (issue) row_chips::paintIssue(*p, r, QString::fromStdString(*issue), dpr);
            break;
        }
    }
    p->restore();
}

// ---- Header -------------------------------------------------------------------------------

ResultsHeader::ResultsHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setFixedHeight(28);
    setSectionsClickable(false);
    setHighlightSections(false);
    setAccessibleName(QStringLiteral("Columns"));
}

void ResultsHeader::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), dk::DS::tolvaneBase());
    painter.end();
    QHeaderView::paintEvent(event);
}

void ResultsHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString().toUpper() : QString();
    if (title.isEmpty()) return;
    QRect content = contentRect(rect, logicalIndex, gapOf(this));
    content.setHeight(rect.height());
    painter->save();
    painter->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12));
    painter->setPen(dk::color::textTertiary());
    painter->drawText(content, static_cast<int>(results::columnAlignment(logicalIndex) | Qt::AlignVCenter), title);
    painter->restore();
}

// ---- View ---------------------------------------------------------------------------------

ResultsTableView::ResultsTableView(ResultsTableModel& model, QWidget* parent) : QTableView(parent), model_(model) {
    setHorizontalHeader(new ResultsHeader(this));
    setModel(&model);
    setItemDelegate(new ResultsDelegate(model, this));
    setAccessibleName(QStringLiteral("Match results"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    // The keyboard moves from line to line; Tab goes on to the next control.
    setTabKeyNavigation(false);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    // Every line is 36 points; an entry's surface stops 2 points short of the next entry. One
    // height for all rows keeps ten thousand of them cheap to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(36);
    horizontalHeader()->setMinimumSectionSize(results::gap);
    horizontalHeader()->setDefaultSectionSize(results::gap);
    for (int c = 0; c < results::columnCount; ++c) horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    fitColumns();
    setStyleSheet(QStringLiteral("QTableView { background: %1; border: none; outline: 0; }")
                      .arg(dk::DS::tolvaneBase().name()));
    // Every change to the session builds the lines anew; the keyboard's line stays with its clip
    // (or its shared recording), wherever that is listed now, and goes when it is gone.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        keptLine_.reset();
        if (current.isValid() && current.row() < model_.rowCount())
            keptLine_.emplace(model_.identity(current.row()), current.column());
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        if (!keptLine_) return;
        const int row = model_.rowOf(keptLine_->first);
        const int column = keptLine_->second;
        keptLine_.reset();
        if (row >= 0) selectionModel()->setCurrentIndex(model_.index(row, column), QItemSelectionModel::NoUpdate);
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { activateCell(index.row(), index.column()); });
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // The keyboard's Return opens what the line's chip opens.
        if (index.isValid()) activateCell(index.row(), results::fcpNameColumn);
    });
}

void ResultsTableView::resizeEvent(QResizeEvent* event) {
    // Called for the viewport too, so a vertical scroll bar coming or going refits the columns.
    QTableView::resizeEvent(event);
    fitColumns();
}

void ResultsTableView::fitColumns() {
    const results::Grid grid = results::gridFor(viewport()->width());
    const bool gapChanged = grid.gap != gap_;
    gap_ = grid.gap;
    for (int c = 0; c < results::columnCount; ++c)
        if (horizontalHeader()->sectionSize(c) != grid.sections[static_cast<std::size_t>(c)])
            horizontalHeader()->resizeSection(c, grid.sections[static_cast<std::size_t>(c)]);
    if (gapChanged) {
        horizontalHeader()->viewport()->update();
        viewport()->update();
    }
}

QString ResultsTableView::shownVideoName(int row) const {
    if (row < 0 || row >= model_.rowCount() || model_.line(row).kind == LineKind::bundleCentre) return {};
    const QRect cell(columnViewportPosition(results::videoColumn), 0, columnWidth(results::videoColumn), 36);
    return model_.shortenedVideoName(row, QFontMetrics(videoNameFont()), contentRect(cell, results::videoColumn, gap_).width());
}

QString ResultsTableView::shownAudioName(int row) const {
    if (row < 0 || row >= model_.rowCount() || model_.line(row).kind == LineKind::bundleCamera) return {};
    const korvel::SyncGroup& g = model_.group(row);
    if (g.audioMatches.empty()) return {};
    const QRect cell(columnViewportPosition(results::audioColumn), 0, columnWidth(results::audioColumn), 36);
    return model_.shortenedAudioName(row, QString::fromStdString(g.audioMatches.front().audio.filename()),
                                     QFontMetrics(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 13)),
                                     contentRect(cell, results::audioColumn, gap_).width());
}

QString ResultsTableView::shownFcpName(int row) const {
    if (row < 0 || row >= model_.rowCount()) return {};
    const QRect cell(columnViewportPosition(results::fcpNameColumn), 0, columnWidth(results::fcpNameColumn), 36);
    if (model_.line(row).kind == LineKind::bundleCentre) {
        const std::string base = model_.multicamBaseName(model_.line(row));
        if (base.empty()) return {};
        return row_chips::multicamNameAsShown(QString::fromStdString(base),
                                              contentRect(cell, results::fcpNameColumn, gap_).width(),
                                              [&](const QString& name, const QFontMetrics& metrics, int width) {
                                                  return model_.shortenedFcpName(row, name, metrics, width);
                                              });
    }
    return row_chips::fcpNameAsShown(QString::fromStdString(model_.fcpName(model_.line(row))),
                                     contentRect(cell, results::fcpNameColumn, gap_).width(),
                                     [&](const QString& name, const QFontMetrics& metrics, int width) {
                                         return model_.shortenedFcpName(row, name, metrics, width);
                                     });
}

void ResultsTableView::activateCell(int row, int column) {
    if (row < 0 || row >= model_.rowCount()) return;
    const Line& l = model_.line(row);
    if (l.kind == LineKind::bundleCentre) {
        if (column != results::fcpNameColumn) return;
        const std::string base = model_.multicamBaseName(l);
        if (!base.empty()) emit multicamPicked(QString::fromStdString(base));
        return;
    }
    const korvel::SyncGroup& g = model_.group(row);
    const bool onIssue = column == results::issuesColumn && model_.issueOf(g);
    if (column != results::fcpNameColumn && !onIssue) return;
    const korvel::Uuid id = g.id;
    if (l.kind == LineKind::bundleCamera) model_.setSelectedGroupID(id);
    emit clipPicked(id);
}

void ResultsTableView::removeFromMulticam(int row) {
    if (row < 0 || row >= model_.rowCount() || model_.line(row).kind != LineKind::bundleCamera) return;
    emit multicamExclusionToggled(model_.group(row).id);
}

void ResultsTableView::contextMenuEvent(QContextMenuEvent* event) {
    // A right click reaches the table through its viewport, in the viewport's coordinates; the
    // menu key reaches the table itself, on the keyboard's line.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard
                                  ? currentIndex()
                                  : indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid() || model_.line(index.row()).kind != LineKind::bundleCamera) return;
    // The menu names its camera by identity: the lines may be built anew while it is open.
    const korvel::Uuid id = model_.line(index.row()).groupID;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Remove from Multicam"), this, [this, id] { emit multicamExclusionToggled(id); });
    menu->popup(event->globalPos());
}

void ResultsTableView::paintEvent(QPaintEvent* event) {
    // Each entry sits on one rounded surface, 6 points in from both sides, 2 points above the next.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor surface = dk::DS::tolvaneSurface();
    const int first = std::max(0, rowAt(event->rect().top()));
    int last = rowAt(event->rect().bottom());
    if (last < 0) last = model_.rowCount() - 1;
    const int left = columnViewportPosition(0) + 6;
    const int right = columnViewportPosition(results::columnCount - 1) + columnWidth(results::columnCount - 1);
    int row = first;
    while (row >= 0 && row <= last) {
        int start = row;
        while (start > 0 && !model_.line(start).firstOfEntry) --start;
        int end = row;
        while (end < model_.rowCount() - 1 && !model_.line(end).lastOfEntry) ++end;
        const int top = rowViewportPosition(start);
        const int bottom = rowViewportPosition(end) + rowHeight(end) - 2;  // the gap to the next entry
        dk::fillRounded(painter, QRectF(left, top, right - 6 - left, bottom - top), 6, surface);
        row = end + 1;
    }
    painter.end();
    QTableView::paintEvent(event);

    // The keyboard's line, ringed over its cells so that Return never opens a line not shown.
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid()) return;
    const int top = rowViewportPosition(current.row());
    const QRectF ring(left + 1, top + 1, right - 6 - left - 2, rowHeight(current.row()) - 2 - 2);
    QPainter over(viewport());
    over.setRenderHint(QPainter::Antialiasing);
    over.setPen(QPen(dk::color::accent(), 2));
    over.setBrush(Qt::NoBrush);
    over.drawRoundedRect(ring, 6, 6);
}

void ResultsTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The ring spans the whole line, not just the cell the base class repaints.
    viewport()->update();
}

void ResultsTableView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void ResultsTableView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

}  // namespace korvel::app
