#pragma once
// The results table's column grid: the width of each column and gap at full width and on a
// narrow page, and the cutting short of names so that the part telling one from the others stays.
#include <QFontMetrics>
#include <QString>
#include <Qt>
#include <array>
#include <vector>

namespace korvel::app::results {

enum Column {
    statusColumn,
    videoColumn,
    linkColumn,
    audioColumn,
    fcpNameColumn,
    lockColumn,
    analyzedColumn,
    lockitColumn,
    aleColumn,
    fpsColumn,
    videoTCColumn,
    slipColumn,
    audioTCColumn,
    issuesColumn,
    columnCount,
};

// The content width of each column and its gap; the first column also holds the 22 points the
// rows are inset by, so the fixed grid adds up to 1246 points with the issues column empty.
inline constexpr int gap = 12;
inline constexpr int leadingInset = 22;
inline constexpr int gridWidth = 1246;
int contentWidth(int column);
int sectionWidth(int column);
// The narrowest gap between columns, on a page too narrow for the full grid.
inline constexpr int narrowestGap = 6;
// The narrowest content of each column on a narrow page: the three names (video, audio, clip
// name), elided in the middle below their full width; the badge columns and the link down to
// their titles and badges; the issues column always keeps room for its title and the start of an
// explanation. The others keep their width.
int minimumContentWidth(int column);
// The table's width with every column and gap at its narrowest; a narrower table scrolls sideways.
int narrowestWidth();

// The columns of a table of some width: each section's width and the gap at its end.
struct Grid {
    std::array<int, columnCount> sections{};
    int gap = results::gap;
};
// The grid of a table `available` points wide. With room for the full grid and the issues
// column's minimum, every column has its full width and the issues column takes the rest. With
// less, first the name columns give up width, each in proportion to what it can spare, down to
// their minimum; then the gaps narrow and the badge columns close in on their titles; with less
// still, everything stays at its narrowest and the table scrolls sideways. The issues column
// takes whatever the others leave.
Grid gridFor(int available);
// The horizontal alignment of a column's content and header label.
Qt::Alignment columnAlignment(int column);

// A stretch of a text, from `from` up to (not including) `to`.
struct Span {
    qsizetype from = 0;
    qsizetype to = 0;
};
// For each of `names`, the part of its name without the extension that tells it from the others:
// from the first character in which it parts from the name sharing the longest start with it, to
// the last in which it parts from the name sharing the longest end with it. One camera's clips
// differ in a few characters of their clip number while the roll and date around it are alike.
std::vector<Span> tellingSpans(const std::vector<QString>& names);
// `text` within `width`: whole when it fits; else cut short around `keep`, which stays whole with
// as much of the start before it or of the end after it as fits.
QString shortenedAround(const QString& text, Span keep, const QFontMetrics& metrics, int width);

}  // namespace korvel::app::results
