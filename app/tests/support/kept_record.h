#pragma once
// Kept records of what a window shows: a text that lists each shown widget in tree order with its
// screen-reader role and name, its states (disabled, checked, selected, focused, its value) and
// everything it paints, in the order painted: each text as drawn and each fill, stroke and icon
// with the colour it is painted in (named by the design's token where it is one); and a picture
// of the window. A test takes the record through the window as a person uses it and compares it
// with the one kept in app/tests/records/kept/; a difference fails with the changed lines and
// the two pictures side by side in a file it names.
//
// KORVEL_UPDATE_RECORDS=1 rewrites the kept records that differ instead (scripts/update-records.sh),
// for the change's review to show in `git diff`.
#include <QImage>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

class QWidget;

namespace korvel::app::testing {

// Whether a record keeps a picture: where colour or shape carries the meaning (meters, the
// timeline, a chip drawn as current), the text alone may not show a change.
enum class Picture { kept, none };

// The record of `windows` (the first the window a person looks at, the others popovers, menus or
// sheets shown over it), with what differs from run to run written as placeholders: the sample
// day as "<sample day>", the temporary folders as "<temp>", today and the time of day as "<today>"
// and "<time>", this build's version and number as "<version>", the system's name as "<system>",
// and how long the scan took as "<seconds>".
QString shownRecord(const QList<QWidget*>& windows);
// `windows` as shown, the later ones painted over the first where they stand on the screen, at the
// scale records keep.
QImage shownPicture(const QList<QWidget*>& windows);

// Compares the record and picture of `windows` with the kept record `name`; in update mode
// rewrites the kept files that differ.
::testing::AssertionResult matchesKeptRecord(const QString& name, const QList<QWidget*>& windows,
                                             Picture picture = Picture::kept);

// Lets the window settle: the event loop runs for `ms`, so that fades and layouts are done.
void settle(int ms = 250);

// Rests the pointer at `local` of `control` as `tooltipAt` does, and leaves the tooltip it brings
// up shown (so that a record reads it); true when one came.
bool restPointer(QWidget* control, QPoint local);

}  // namespace korvel::app::testing
