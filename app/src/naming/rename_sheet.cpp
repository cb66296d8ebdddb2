#include "naming/rename_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "design_kit/buttons.h"
#include "design_kit/fonts.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

RenameSheet::RenameSheet(QWidget* parent, const QString& draft, const QString& automaticName,
                         std::function<void(const QString&)> commit)
    : QDialog(parent), commit_(std::move(commit)) {
    setWindowTitle(QStringLiteral("Rename clip in FCP"));
    setAccessibleName(QStringLiteral("Rename clip in FCP"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(380);
    setStyleSheet(QStringLiteral("QDialog { background: %1; border: 1px solid %2; }")
                      .arg(dk::DS::tolvaneSurface().name(), dk::DS::border().name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeLabel(QStringLiteral("Rename clip in FCP"), "AvenirNext-Medium", 13, dk::DS::textActive(), this));
    help_ = makeLabel(QStringLiteral("Type a custom name. Leave empty to fall back to auto-naming (%1).").arg(automaticName),
                      "AvenirNext-Regular", 12, dk::color::textTertiary(), this);
    help_->setWordWrap(true);
    help_->setFixedWidth(340);
    layout->addWidget(help_);

    field_ = new QLineEdit(draft, this);
    field_->setPlaceholderText(automaticName);
    field_->setAccessibleName(automaticName.isEmpty() ? QStringLiteral("Clip name") : automaticName);
    field_->setFont(dk::systemFont(13, QFont::Medium));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 5px; padding: 4px 6px; }")
                              .arg(dk::DS::bgInput().name(), dk::DS::textActive().name(), dk::DS::border().name()));
    layout->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new dk::KorvelButton(QStringLiteral("Cancel"), false, this);
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    save_ = new dk::KorvelButton(QStringLiteral("Save"), true, this);
    save_->setAccessibleName(QStringLiteral("Save"));
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    // Escape rejects the dialog: the clip stays as it was.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &RenameSheet::commit);
    connect(field_, &QLineEdit::returnPressed, this, &RenameSheet::commit);
}

QString RenameSheet::helpText() const { return help_->text(); }

void RenameSheet::commit() {
    if (commit_) commit_(field_->text());
    accept();
}

std::optional<std::string> renameDraftToName(const QString& draft) {
    qsizetype first = 0;
    qsizetype last = draft.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(draft[first])) ++first;
    while (last > first && blank(draft[last - 1])) --last;
    if (first == last) return std::nullopt;
    return draft.mid(first, last - first).toStdString();
}

}  // namespace korvel::app
