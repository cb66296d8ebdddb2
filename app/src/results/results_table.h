#pragma once
// The session's results as one table: a line per camera clip, bundled cameras of one recording
// together on one rounded surface with a shared-recording line under the first camera. The
// model is flat (one row per drawn line) and a delegate paints the fixed column grid, so ten
// thousand groups cost a list of small line records, never a widget per row.
#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"
#include "core/naming/naming_settings.h"
#include "results/results_columns.h"
#include "core/utilities/match_results.h"

namespace korvel {
class ImportController;
struct SyncGroup;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;

namespace results {

// Custom roles of the model, for the delegate, the tests and assistive technology.
enum Role {
    LineKindRole = Qt::UserRole + 1,  // LineKind as int
    GroupIdRole,                      // the group's identifier as text (empty on a centre line)
    BundleIdRole,                     // the bundle key
};

enum class LineKind { single, bundleCamera, bundleCentre };

struct Line {
    LineKind kind;
    std::size_t group;   // position in the controller's group list (the first camera for a centre line)
    std::size_t bundle;  // position in the bundle list
    bool firstOfEntry;
    bool lastOfEntry;
    // The clip the line shows (the first camera's for a centre line), kept with the line so that
    // it is known without the controller's list, which may already have changed under the lines.
    korvel::Uuid groupID;
};

// What a line stands for, to find it again after the lines are built anew: a camera line by its
// clip, whatever kind of entry the clip sits in now; a shared recording's line by its bundle.
struct LineIdentity {
    bool centre = false;
    korvel::Uuid groupID;
    std::string bundleID;
};

}  // namespace results

class ResultsTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    ResultsTableModel(korvel::ImportController& controller, ControllerBridge& bridge, QObject* parent = nullptr);
    // The issue a clip's Issues cell explains (none for a clip without one), told against the
    // recordings no clip took and the recordings left out of a clip for their date.
    std::optional<std::string> issueOf(const korvel::SyncGroup& group) const;
    // The clip's standing with that issue as its reason (MatchResults::clipStanding).
    korvel::MatchResults::ClipStanding standingOf(const korvel::SyncGroup& group) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    korvel::MatchResults::FilterMode filterMode() const { return filterMode_; }
    void setFilterMode(korvel::MatchResults::FilterMode mode);
    // Builds the lines again from the controller's groups and the naming settings (done by
    // itself after either changes).
    void rebuild();

    const results::Line& line(int row) const { return lines_[static_cast<std::size_t>(row)]; }
    const korvel::SyncGroup& group(int row) const;
    // The identity of a line, read from the lines themselves; and the line of an identity now
    // (-1 when it is no longer listed).
    results::LineIdentity identity(int row) const;
    int rowOf(const results::LineIdentity& identity) const;
    // A camera line's file name as it fits `width` in `metrics`: cut so that the part that tells
    // it from the other listed files stays.
    QString shortenedVideoName(int row, const QFontMetrics& metrics, int width) const;
    // A line's recording name (`name`) cut the same way among the recordings listed.
    QString shortenedAudioName(int row, const QString& name, const QFontMetrics& metrics, int width) const;
    // A camera line's FCP name (`name`) cut the same way among the FCP names listed; a multicam's
    // base name among the multicams listed.
    QString shortenedFcpName(int row, const QString& name, const QFontMetrics& metrics, int width) const;
    const std::vector<korvel::MatchResults::SharedAudioBundle>& bundles() const { return bundles_; }
    std::size_t bundleSize(const results::Line& line) const { return bundles_[line.bundle].cams.size(); }
    // The number of camera clips listed (lines that are not shared-recording lines).
    int groupLineCount() const;

    bool isAnalyzed(const korvel::SyncGroup& group) const;
    // The clip name a camera line's chip shows: the name the export gives the clip.
    std::string fcpName(const results::Line& line) const;
    // The base name of a bundle's multicam view (its first camera's).
    std::string multicamBaseName(const results::Line& line) const;

    const std::optional<korvel::Uuid>& selectedGroupID() const { return selectedGroupID_; }
    void setSelectedGroupID(std::optional<korvel::Uuid> id);

  private:
    std::string computeFcpName(const results::Line& line) const;

    korvel::ImportController& controller_;
    korvel::MatchResults::FilterMode filterMode_ = korvel::MatchResults::FilterMode::all;
    std::vector<korvel::MatchResults::SharedAudioBundle> bundles_;
    std::vector<results::Line> lines_;
    mutable std::vector<std::string> fcpNames_;
    std::vector<results::Span> videoSpans_;  // by line
    std::vector<results::Span> audioSpans_;  // by line
    std::vector<results::Span> fcpSpans_;    // by line
    korvel::NamingSettings naming_;
    std::map<korvel::Uuid, std::string> clipNames_;
    // Why each clip unmatched for its date met no recording, by clip (MatchResults::otherDayNotes).
    std::map<korvel::Uuid, std::string> otherDays_;
    std::optional<korvel::Uuid> selectedGroupID_;
    korvel::UserDefaults::Observation namingObservations_[3];
};

// Paints one cell of a line in the column grid.
class ResultsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit ResultsDelegate(const ResultsTableModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    const ResultsTableModel& model_;
};

// The pinned header row: upper-case labels in the column grid on the table's base colour.
class ResultsHeader final : public QHeaderView {
    Q_OBJECT
  public:
    explicit ResultsHeader(QWidget* parent = nullptr);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
};

// The table: paints each entry's rounded surface under its lines and turns clicks on the name
// chip and the issue cell into picks. While it has the keyboard, the line the arrow keys moved to
// (the one Return opens) is ringed in the accent colour.
class ResultsTableView final : public QTableView {
    Q_OBJECT
  public:
    ResultsTableView(ResultsTableModel& model, QWidget* parent = nullptr);
    ResultsTableModel& resultsModel() const { return model_; }
    // The gap between the columns now (narrower on a narrow page).
    int gap() const { return gap_; }
    // The camera file name that a line shows at the table's width now.
    QString shownVideoName(int row) const;
    // The recording's file name that a line shows at the table's width now (empty for none).
    QString shownAudioName(int row) const;
    // The FCP name that a line's chip shows at the table's width now (on a multicam's line, the
    // name before the word "multicam").
    QString shownFcpName(int row) const;

    // What a click on a line's chip or issue asks for, as a person would do it.
    void activateCell(int row, int column);
    // The context-menu action of a bundle camera.
    void removeFromMulticam(int row);

  signals:
    void clipPicked(const korvel::Uuid& groupID);
    void multicamPicked(const QString& baseName);
    void multicamExclusionToggled(const korvel::Uuid& groupID);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Sizes the columns to the width the table is given.
    void fitColumns();

    ResultsTableModel& model_;
    int gap_ = results::gap;
    // The keyboard's line and column while the lines are built anew.
    std::optional<std::pair<results::LineIdentity, int>> keptLine_;
};

}  // namespace korvel::app
