#include "settings/settings_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app::settings {

namespace dk = design_kit;

bool sameSetting(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) < 1e-9;
    return a == b;
}

// ---- Segmented control -------------------------------------------------------------------------

SegmentedControl::SegmentedControl(const std::vector<QString>& labels, int width, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    group_->setExclusive(false);  // so that a stored value matching no segment selects none
    const QString accent = dk::DS::accent().name();
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        auto* button = new QPushButton(labels[static_cast<std::size_t>(i)], this);
        button->setCheckable(true);
        button->setAccessibleName(labels[static_cast<std::size_t>(i)]);
        button->setFont(dk::korvelFont(12, dk::FontWeight::regular));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                             "padding: 3px 8px; }"
                                             "QPushButton:checked { background: %4; color: white; }"
                                             "QPushButton:disabled { color: %5; }")
                                  .arg(dk::DS::bgInput().name(), dk::DS::textActive().name(), dk::DS::border().name(),
                                       accent, dk::DS::textDescription().name()));
        group_->addButton(button, i);
        line->addWidget(button);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        setSelectedIndex(id);
        emit picked(id);
    });
    setFixedWidth(width);
}

void SegmentedControl::setSelectedIndex(int index) {
    for (QAbstractButton* button : group_->buttons()) button->setChecked(group_->id(button) == index);
}

int SegmentedControl::selectedIndex() const {
    for (QAbstractButton* button : group_->buttons())
        if (button->isChecked()) return group_->id(button);
    return -1;
}

QAbstractButton* SegmentedControl::button(int index) const { return group_->button(index); }
int SegmentedControl::count() const { return static_cast<int>(group_->buttons().size()); }

// ---- Rows and texts -----------------------------------------------------------------------------

SettingsRow::SettingsRow(const QString& label, QWidget* content, QWidget* parent)
    : SettingsRow(label, std::vector<QWidget*>{content}, parent) {}

SettingsRow::SettingsRow(const QString& label, const std::vector<QWidget*>& content, QWidget* parent)
    : QWidget(parent), label_(label) {
    setAccessibleName(label);
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(0, 0, 0, 0);
    line_->setSpacing(4);
    auto* text = makeText(label, 13, dk::DS::textInactive());
    text->setFixedWidth(labelWidth);
    // A name longer than the column goes on to a second line rather than losing its start.
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line_->addWidget(text, 0, Qt::AlignTop);
    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    // Buttons keep their own width; texts and rows take the column's width, so that notes wrap
    // at its edge and a row's flexible space reaches it.
    for (QWidget* widget : content) {
        if (qobject_cast<QAbstractButton*>(widget) != nullptr || widget->maximumWidth() < QWIDGETSIZE_MAX)
            controls->addWidget(widget, 0, Qt::AlignLeft);
        else
            controls->addWidget(widget);
    }
    line_->addLayout(controls, 1);
}

QLabel* makeText(const QString& text, double size, const QColor& color, bool monospaced) {
    auto* label = new QLabel(text);
    QFont font = dk::korvelFont(size, dk::FontWeight::regular);
    // The served face has no monospaced form of its own; figures keep the regular face.
    (void)monospaced;
    label->setFont(font);
    dk::setForeground(label, color);
    return label;
}

QLabel* makeNote(const QString& text, const QColor& color, bool indent) {
    QLabel* label = makeText(text, 11, color);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (indent) label->setContentsMargins(noteIndent, 0, 8, 0);
    return label;
}

QWidget* column(const std::vector<QWidget*>& items, int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) layout->addWidget(item);
    return widget;
}

QWidget* row(const std::vector<QWidget*>& items, int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        if (item == nullptr)
            layout->addStretch(1);
        else
            layout->addWidget(item);
    }
    return widget;
}

void setShown(QWidget* widget, bool shown) {
    if (widget->parentWidget() != nullptr || !shown) widget->setVisible(shown);
}

dk::GlassSection* makeSection(const QString& icon, const QString& title) { return new dk::GlassSection(icon, title); }

QWidget* makeDivider(double opacity) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, dk::withOpacity(dk::DS::divider(), opacity));
    line->setPalette(palette);
    return line;
}

// ---- The form -----------------------------------------------------------------------------------

SettingsForm::SettingsForm(korvel::UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    // The store tells on the writer's thread; the controls are read on the main thread.
    observation_ = defaults_.observe("", [this](const std::string& key) {
        if (QThread::currentThread() == thread())
            changed(key);
        else
            QMetaObject::invokeMethod(this, [this, key] { changed(key); }, Qt::QueuedConnection);
    });
}

nlohmann::json SettingsForm::value(const std::string& key, const nlohmann::json& declared) const {
    return defaults_.object(key).value_or(declared);
}

bool SettingsForm::boolValue(const std::string& key, bool declared) const { return defaults_.boolValue(key, declared); }

std::string SettingsForm::stringValue(const std::string& key, const std::string& declared) const {
    return defaults_.stringValue(key, declared);
}

QCheckBox* SettingsForm::toggle(const std::string& key, const QString& text, bool declared) {
    auto* box = new QCheckBox(text);
    box->setAccessibleName(text);
    box->setFont(dk::korvelFont(13, dk::FontWeight::regular));
    dk::setForeground(box, dk::DS::textActive());
    auto read = [this, box, key, declared] {
        const QSignalBlocker block(box);
        box->setChecked(defaults_.boolValue(key, declared));
    };
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { defaults_.set(key, on); });
    refreshers_.push_back(read);
    read();
    return box;
}

QLineEdit* SettingsForm::textField(const std::string& key, const QString& placeholder, const std::string& declared,
                                   int width) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFixedWidth(width);
    auto read = [this, field, key, declared] {
        const QString stored = QString::fromStdString(defaults_.stringValue(key, declared));
        if (field->text() == stored) return;  // keeps the cursor while the user types
        const QSignalBlocker block(field);
        field->setText(stored);
    };
    connect(field, &QLineEdit::textEdited, this,
            [this, key](const QString& text) { defaults_.set(key, text.toStdString()); });
    refreshers_.push_back(read);
    read();
    return field;
}

QLineEdit* SettingsForm::integerField(const std::string& key, const QString& placeholder, int64_t declared,
                                      int width) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFixedWidth(width);
    auto read = [this, field, key, declared] {
        const QString stored = QString::number(defaults_.intValue(key, declared));
        if (field->text() == stored) return;
        const QSignalBlocker block(field);
        field->setText(stored);
    };
    connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (ok) defaults_.set(key, static_cast<int64_t>(number));
    });
    refreshers_.push_back(read);
    read();
    return field;
}

QComboBox* SettingsForm::menu(const std::string& key, const std::vector<Choice>& choices,
                              const nlohmann::json& declared, int width) {
    auto* box = new QComboBox;
    box->setFixedWidth(width);
    std::vector<int> choiceOfItem;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].label.isEmpty()) {
            box->insertSeparator(box->count());
        } else {
            box->addItem(choices[i].label, static_cast<int>(i));
        }
    }
    auto read = [this, box, key, declared, choices] {
        const nlohmann::json stored = value(key, declared);
        const QSignalBlocker block(box);
        box->setCurrentIndex(-1);
        for (int item = 0; item < box->count(); ++item) {
            const QVariant data = box->itemData(item);
            if (!data.isValid()) continue;
            if (sameSetting(choices[static_cast<std::size_t>(data.toInt())].value, stored)) {
                box->setCurrentIndex(item);
                break;
            }
        }
    };
    connect(box, &QComboBox::activated, this, [this, box, key, choices](int item) {
        const QVariant data = box->itemData(item);
        if (data.isValid()) defaults_.set(key, choices[static_cast<std::size_t>(data.toInt())].value);
    });
    refreshers_.push_back(read);
    read();
    return box;
}

SegmentedControl* SettingsForm::segmented(const std::string& key, const std::vector<Choice>& choices,
                                          const nlohmann::json& declared, int width) {
    std::vector<QString> labels;
    for (const Choice& choice : choices) labels.push_back(choice.label);
    auto* control = new SegmentedControl(labels, width);
    auto read = [this, control, key, declared, choices] {
        const nlohmann::json stored = value(key, declared);
        int index = -1;
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (sameSetting(choices[i].value, stored)) index = static_cast<int>(i);
        control->setSelectedIndex(index);
    };
    connect(control, &SegmentedControl::picked, this,
            [this, key, choices](int index) { defaults_.set(key, choices[static_cast<std::size_t>(index)].value); });
    refreshers_.push_back(read);
    read();
    return control;
}

void SettingsForm::showWhen(QWidget* widget, std::function<bool()> condition) {
    auto check = [widget, condition = std::move(condition)] { setShown(widget, condition()); };
    refreshers_.push_back(check);
    check();
}

void SettingsForm::follow(std::function<void()> update) {
    refreshers_.push_back(update);
    update();
}

void SettingsForm::onChange(const std::string& key, std::function<void(const std::string&)> action) {
    keyActions_.emplace_back(key, std::move(action));
}

void SettingsForm::refresh() {
    for (const auto& refresher : refreshers_) refresher();
}

void SettingsForm::changed(const std::string& key) {
    for (const auto& [watched, action] : keyActions_)
        if (watched == key) action(key);
    refresh();
}

}  // namespace korvel::app::settings
