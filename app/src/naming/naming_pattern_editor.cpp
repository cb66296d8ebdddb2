#include "naming/naming_pattern_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/naming/naming_pattern.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "flow_layout.h"
#include "naming/naming_view_parts.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

// A caret position of the field (UTF-16 units) counted in code points, as the pattern edit counts.
std::size_t codePointsBefore(const QString& text, int position) {
    return static_cast<std::size_t>(text.left(position).toUcs4().size());
}

int utf16Position(const QString& text, std::size_t codePoints) {
    const QList<uint> points = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                             static_cast<qsizetype>(std::min<std::size_t>(codePoints, points.size())))
        .size();
}

QPushButton* tokenLookButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px;"
                                         " padding: 3px 6px; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(dk::withOpacity(dk::color::accent(), 0.85).name(QColor::HexArgb),
                                   dk::withOpacity(dk::color::accent(), 0.6).name(QColor::HexArgb)));
    button->setAccessibleName(caption);
    return button;
}

QLabel* categoryLabel(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, "AvenirNext-DemiBold", 12, dk::color::textTertiary(), parent);
    label->setFixedWidth(80);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

QString digitsLabel(int digits) {
    return digits == 1 ? QStringLiteral(" digit") : QStringLiteral(" digits");
}

}  // namespace

NamingPatternEditor::NamingPatternEditor(korvel::ImportController& controller, ControllerBridge& bridge,
                                         korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), controller_(controller), defaults_(defaults) {
    setAccessibleName(QStringLiteral("Naming pattern editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    field_ = new QLineEdit(qText(defaults_.stringValue(patternKey, "{scene}-{take}")), this);
    field_->setFixedSize(360, 22);
    field_->setFont(dk::systemFont(13));
    field_->setAccessibleName(QStringLiteral("Pattern"));
    layout->addWidget(field_);

    auto* previewRow = new QHBoxLayout;
    previewRow->setSpacing(4);
    previewRow->addWidget(makeLabel(QStringLiteral("Preview:"), "AvenirNext-Regular", 12, dk::color::textTertiary(), this));
    preview_ = new QLabel(this);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setFont(monospacedFont(12));
    dk::setForeground(preview_, dk::color::accent());
    preview_->setAccessibleName(QStringLiteral("Preview"));
    previewRow->addWidget(preview_);
    previewRow->addStretch(1);
    layout->addLayout(previewRow);
    layout->addWidget(buildTokenGroups());
    layout->addWidget(buildCounterRow());

    connect(field_, &QLineEdit::textEdited, this, &NamingPatternEditor::fieldEdited);
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups")) refresh();
    });
    refresh();
}

QWidget* NamingPatternEditor::buildTokenGroups() {
    auto* groups = new QWidget(this);
    auto* rows = new QVBoxLayout(groups);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const auto category : GroupNaming::allCategories()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(categoryLabel(qText(std::string(GroupNaming::label(category))), groups), 0, Qt::AlignTop);
        auto* flowHost = new QWidget(groups);
        auto* flow = new FlowLayout(4, flowHost);
        for (const auto& info : GroupNaming::tokenCatalogue()) {
            if (info.category != category) continue;
            QPushButton* button = tokenLookButton(qText(info.label), flowHost);
            const QString token = qText(info.token);
            button->setObjectName(token);
            dk::Tooltip::install(button, token + QStringLiteral(" — ") + qText(info.hint) + QStringLiteral(". Example: ") +
                                             qText(info.example));
            connect(button, &QPushButton::clicked, this, [this, token] { insertToken(token); });
            flow->addWidget(button);
        }
        row->addWidget(flowHost, 1);
        rows->addLayout(row);
    }
    return groups;
}

QWidget* NamingPatternEditor::buildCounterRow() {
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel* label = categoryLabel(QStringLiteral("Counter"), host);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);

    digits_ = new QSpinBox(host);
    digits_->setRange(NamingPattern::minCounterDigits, NamingPattern::maxCounterDigits);
    digits_->setValue(3);
    digits_->setFixedWidth(130);
    digits_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    digits_->setAccessibleName(QStringLiteral("Counter digits"));
    digits_->setSuffix(digitsLabel(3));
    row->addWidget(digits_);

    counterButton_ = tokenLookButton(QString(), host);
    dk::Tooltip::install(counterButton_,
                         QStringLiteral("Insert a per-export auto-incrementing counter, padded to the chosen number of digits."));
    row->addWidget(counterButton_);
    row->addStretch(1);
    row->addWidget(makeLabel(QStringLiteral("Preview value:"), "AvenirNext-Regular", 12, dk::color::textTertiary(), host));

    value_ = new QSpinBox(host);
    value_->setRange(static_cast<int>(NamingPattern::minCounterValue), static_cast<int>(NamingPattern::maxCounterValue));
    value_->setValue(1);
    value_->setFixedWidth(100);
    value_->setFont(monospacedFont(12));
    value_->setAccessibleName(QStringLiteral("Counter preview value"));
    row->addWidget(value_);

    connect(digits_, &QSpinBox::valueChanged, this, [this](int digits) {
        digits_->setSuffix(digitsLabel(digits));
        refresh();
    });
    connect(value_, &QSpinBox::valueChanged, this, &NamingPatternEditor::refresh);
    connect(counterButton_, &QPushButton::clicked, this,
            [this] { insertToken(qText(NamingPattern::counterToken(digits_->value()))); });
    return host;
}

QString NamingPatternEditor::pattern() const { return field_->text(); }

void NamingPatternEditor::setPattern(const QString& pattern) {
    field_->setText(pattern);
    defaults_.set(patternKey, pattern.toStdString());
    refresh();
}

void NamingPatternEditor::fieldEdited() {
    caret_ = codePointsBefore(field_->text(), field_->cursorPosition());
    defaults_.set(patternKey, field_->text().toStdString());
    refresh();
}

void NamingPatternEditor::insertToken(const QString& token) {
    const NamingPattern::Edit edit =
        NamingPattern::insert(field_->text().toStdString(), caret_, token.toStdString());
    caret_ = edit.caret;
    const QString text = qText(edit.pattern);
    setPattern(text);
    field_->setCursorPosition(utf16Position(text, edit.caret));
}

QPushButton* NamingPatternEditor::tokenButton(const QString& token) const {
    return findChild<QPushButton*>(token);
}

QString NamingPatternEditor::previewText() const {
    return qText(NamingPattern::preview(field_->text().toStdString(), *controller_.syncGroups, value_->value()));
}

void NamingPatternEditor::refresh() {
    counterButton_->setText(QStringLiteral("Insert {counter:%1}").arg(digits_->value()));
    counterButton_->setAccessibleName(counterButton_->text());
    const QString name = previewText();
    preview_->setText(name.isEmpty() ? QStringLiteral("—") : name);
}

}  // namespace korvel::app
