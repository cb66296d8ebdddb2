#pragma once
// A walk over the controls of a page, a sheet, a popover or a dialog: each control found there is
// used once from the page's starting state, and the state it leaves is recorded. A button is
// clicked; a control that drops down a menu has the menu recorded open and each of its items
// chosen in turn; a combo box has each of its items chosen; each row of a list or a table (the
// first rows of a long one) is pressed Space on with the focus where a click puts it, and has the
// pointer rest on it. An alert, a question or a sheet that an act brings up is recorded over the
// window and then dismissed (Escape, else its rejection), as is a menu.
//
// The controls are found on the page, not listed by the test: a control added later is walked,
// and its record named in the failure, without a new test. Acts that lead to the same drawing
// share one record; the walk's index (kept as `<page>--acts`) says which record each act has.
#include <QString>
#include <functional>

class QWidget;

namespace korvel::app::testing {

struct PageWalk {
    // The page's record (its starting state); each act's own is `<name>--<act>`.
    QString name;
    // Brings the page to its starting state and runs `body` with the part of the window whose
    // controls are walked (a page of the window, or a sheet, which it then dismisses); false
    // when the page could not be brought up. A sheet's window is recorded over the main window.
    std::function<bool(const std::function<void(QWidget*)>& body)> visit;
    // Controls the walk leaves alone: ones that end the run or reach outside it (quit, a
    // file dialog's choice of a real folder, a call over the network). Named by what `actName`
    // calls them.
    std::function<bool(const QWidget*)> skip;
    // How many rows of a list or a table are walked.
    int rows = 6;
    // Whether the pointer rests on each row (a tooltip or a highlight).
    bool hoverRows = true;
};

// What a control is called in an act's name: its accessible name, else its text, else its
// tooltip, else its kind.
QString actName(const QWidget* control);

}  // namespace korvel::app::testing
