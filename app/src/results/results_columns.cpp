#include "results/results_columns.h"

#include <algorithm>
#include <optional>

namespace korvel::app::results {

int contentWidth(int column) {
    static constexpr int widths[] = {20, 280, 30, 130, 140, 50, 65, 55, 40, 58, 78, 32, 78, 0};
    return column >= 0 && column < columnCount ? widths[column] : 0;
}

int sectionWidth(int column) {
    return (column == statusColumn ? leadingInset : 0) + contentWidth(column) + gap;
}

int minimumContentWidth(int column) {
    switch (column) {
        case videoColumn: return 106;
        case audioColumn: return 80;
        case fcpNameColumn: return 104;
        case linkColumn: return 18;
        case lockColumn: return 34;
        case analyzedColumn: return 64;
        case lockitColumn: return 44;
        case aleColumn: return 24;
        case issuesColumn: return 48;
        default: return contentWidth(column);
    }
}

namespace column_widths {

bool isName(int column) { return column == videoColumn || column == audioColumn || column == fcpNameColumn; }

// What a column's content can give up.
int slack(int column) { return column == issuesColumn ? 0 : contentWidth(column) - minimumContentWidth(column); }

// Takes `missing` (at most what they can spare) off the content of the chosen columns, each in
// proportion to its slack; the running total is rounded, so that the shares add up exactly.
void giveWay(std::array<int, columnCount>& content, int missing, bool (*chosen)(int)) {
    long long spare = 0;
    for (int c = 0; c < columnCount; ++c)
        if (chosen(c)) spare += slack(c);
    if (spare == 0 || missing <= 0) return;
    const long long taking = std::min<long long>(missing, spare);
    long long slackSoFar = 0;
    int takenSoFar = 0;
    for (int c = 0; c < columnCount; ++c) {
        if (!chosen(c)) continue;
        slackSoFar += slack(c);
        const int upTo = static_cast<int>(taking * slackSoFar / spare);
        content[static_cast<std::size_t>(c)] -= upTo - takenSoFar;
        takenSoFar = upTo;
    }
}

}  // namespace column_widths

using namespace column_widths;

int narrowestWidth() {
    int width = leadingInset;
    for (int c = 0; c < columnCount; ++c) width += minimumContentWidth(c) + narrowestGap;
    return width;
}

Grid gridFor(int available) {
    std::array<int, columnCount> content{};
    int full = leadingInset + gap * columnCount;
    for (int c = 0; c < columnCount; ++c) full += content[static_cast<std::size_t>(c)] = c == issuesColumn ? minimumContentWidth(c) : contentWidth(c);
    Grid grid;
    int missing = full - available;
    // First the names give way, as far as they can.
    int names = 0;
    for (int c = 0; c < columnCount; ++c)
        if (isName(c)) names += slack(c);
    if (missing > 0) {
        giveWay(content, missing, isName);
        missing -= names;
    }
    if (missing > 0) {
        // Then the gaps narrow and the badge columns close in, together; the gaps first by whole
        // points, so that the columns never give up more than their share.
        int others = 0;
        for (int c = 0; c < columnCount; ++c)
            if (!isName(c)) others += slack(c);
        const int gaps = (gap - narrowestGap) * columnCount;
        const int spare = others + gaps;
        const int cut = std::min(gap - narrowestGap, static_cast<int>((static_cast<long long>(std::min(missing, spare)) *
                                                                           (gap - narrowestGap) + spare - 1) / spare));
        grid.gap = gap - cut;
        giveWay(content, std::max(0, std::min(missing, spare) - cut * columnCount), [](int c) { return !isName(c); });
    }
    int used = leadingInset;
    for (int c = 0; c < columnCount; ++c) {
        grid.sections[static_cast<std::size_t>(c)] = content[static_cast<std::size_t>(c)] + grid.gap + (c == statusColumn ? leadingInset : 0);
        if (c != issuesColumn) used += content[static_cast<std::size_t>(c)] + grid.gap;
    }
    grid.sections[issuesColumn] = std::max(minimumContentWidth(issuesColumn) + grid.gap, available - used);
    return grid;
}

Qt::Alignment columnAlignment(int column) {
    switch (column) {
        case statusColumn:
        case linkColumn:
        case lockColumn:
        case analyzedColumn:
        case lockitColumn:
        case aleColumn:
        case fpsColumn:
        case slipColumn: return Qt::AlignHCenter;
        case videoTCColumn: return Qt::AlignRight;
        default: return Qt::AlignLeft;
    }
}

namespace {

qsizetype commonStart(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

qsizetype commonEnd(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
    return i;
}

QString reversed(const QString& text) {
    QString out(text);
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<Span> tellingSpans(const std::vector<QString>& names) {
    const std::size_t n = names.size();
    // The extensions are left out: a camera's clips share theirs, and a clip written in another
    // format is still told by its clip number.
    std::vector<QString> stems(n);
    for (std::size_t i = 0; i < n; ++i) {
        const qsizetype dot = names[i].lastIndexOf(QLatin1Char('.'));
        stems[i] = dot > 0 ? names[i].left(dot) : names[i];
    }
    std::vector<qsizetype> start(n, 0), end(n, 0);
    // The stem sharing the longest start with a stem is one of its neighbours in sorted order;
    // so is the one sharing the longest end, among the stems sorted back to front.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Sorted by `keys`, each stem shares with its neighbours what `shared` measures; the longest
    // is kept in `longest`.
    const auto fromNeighbours = [&](const std::vector<QString>& keys, auto shared, std::vector<qsizetype>& longest) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        for (std::size_t k = 1; k < n; ++k) {
            const qsizetype length = shared(stems[order[k - 1]], stems[order[k]]);
            longest[order[k - 1]] = std::max(longest[order[k - 1]], length);
            longest[order[k]] = std::max(longest[order[k]], length);
        }
    };
    fromNeighbours(stems, commonStart, start);
    std::vector<QString> backwards(n);
    for (std::size_t i = 0; i < n; ++i) backwards[i] = reversed(stems[i]);
    fromNeighbours(backwards, commonEnd, end);
    std::vector<Span> spans(n);
    for (std::size_t i = 0; i < n; ++i) {
        const qsizetype length = stems[i].size();
        const qsizetype from = std::min(start[i], length);
        const qsizetype to = std::max<qsizetype>(0, length - end[i]);
        // Told apart in two places (B001C002 from B001C001 at its end, from A001C002 at its start),
        // or only by what another name has in addition here: both places and what lies between.
        spans[i] = to > from ? Span{from, to} : Span{std::max<qsizetype>(0, to - 1), std::min(length, from + 1)};
    }
    return spans;
}

QString shortenedAround(const QString& text, Span keep, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    keep.from = std::clamp<qsizetype>(keep.from, 0, text.size());
    keep.to = std::clamp<qsizetype>(keep.to, keep.from, text.size());
    // The start up to the end of the kept part, then as much of the end as fits.
    const auto withStart = [&]() -> std::optional<QString> {
        const QString head = text.left(keep.to);
        const int room = width - metrics.horizontalAdvance(head + ellipsis);
        if (room < 0) return std::nullopt;
        qsizetype tail = 0;
        while (tail < text.size() - keep.to && metrics.horizontalAdvance(text.right(tail + 1)) <= room) ++tail;
        return head + ellipsis + text.right(tail);
    };
    // As much of the start as fits, then the end from the start of the kept part.
    const auto withEnd = [&]() -> std::optional<QString> {
        const QString tail = text.mid(keep.from);
        const int room = width - metrics.horizontalAdvance(ellipsis + tail);
        if (room < 0) return std::nullopt;
        qsizetype head = 0;
        while (head < keep.from && metrics.horizontalAdvance(text.left(head + 1)) <= room) ++head;
        return text.left(head) + ellipsis + tail;
    };
    const bool nearStart = keep.to <= text.size() - keep.from;
    if (auto shown = nearStart ? withStart() : withEnd()) return *shown;
    if (auto shown = nearStart ? withEnd() : withStart()) return *shown;
    // A name like no other is told apart at both ends.
    if (keep.from == 0 && keep.to == text.size()) return metrics.elidedText(text, Qt::ElideMiddle, width);
    // Not even the kept part with the start or the end fits: the kept part and what leads to it,
    // with a mark where the rest is left out.
    const int room = std::max(0, width - metrics.horizontalAdvance(ellipsis));
    return metrics.elidedText(text.left(keep.to), Qt::ElideLeft, room) + ellipsis;
}

}  // namespace korvel::app::results
