#include "inspector/inspector_cards.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/naming/clip_names.h"
#include "core/controllers/import_controller.h"
#include "core/models/offspeed_naming.h"
#include "core/models/sync_method.h"
#include "core/platform/user_defaults.h"
#include "core/services/calibration/smart_audio_predictor.h"
#include "core/timeline/track_entries.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/sync_clustering.h"
#include "design_kit/chip.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "inspector/inspector_rows.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace inspector_card_parts {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* symbolLabel(const QString& symbol, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(dk::symbolPixmap(symbol, size, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// A symbol before a wrapping text, both in one colour.
QWidget* symbolTextRow(const QString& symbol, const QString& text, const QColor& color, QLabel** textOut,
                       QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbolLabel(symbol, 11, color, row), 0, Qt::AlignTop);
    QLabel* label = makeLabel(text, "AvenirNext-Regular", 12, color, row);
    label->setWordWrap(true);
    label->setMinimumWidth(40);
    layout->addWidget(label, 1);
    if (textOut) *textOut = label;
    return row;
}

QFont monospacedFace(double size) {
    QFont font = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), size);
    font.setStyleHint(QFont::Monospace);
    return font;
}

dk::Chip* accentChip(const QString& label, const QString& icon, QWidget* parent, bool disabled = false,
                     bool selected = false) {
    auto* chip = new dk::Chip(label, icon, selected, dk::color::accent(), dk::ChipStyle::standard(),
                              dk::ChipSize::compact, disabled, nullptr, parent);
    chip->setAccessibleName(label);
    return chip;
}

// Two controls on one line, the first at the leading and the second at the trailing edge; when
// the line is too narrow for both, the second goes under the first at the leading edge.
class FoldingPair final : public QWidget {
  public:
    FoldingPair(QWidget* lead, QWidget* trail, QWidget* parent) : QWidget(parent), lead_(lead), trail_(trail) {
        for (QWidget* part : {lead_, trail_}) {
            part->setParent(this);
            part->installEventFilter(this);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override {
        const QSize lead = lead_->sizeHint();
        if (trail_->isHidden()) return lead;
        const QSize trail = trail_->sizeHint();
        return {lead.width() + gap + trail.width(), std::max(lead.height(), trail.height())};
    }
    QSize minimumSizeHint() const override {
        const QSize lead = lead_->minimumSizeHint();
        if (trail_->isHidden()) return lead;
        return {std::max(lead.width(), trail_->minimumSizeHint().width()), sizeHint().height()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (trail_->isHidden() || width >= sizeHint().width()) return sizeHint().height();
        return lead_->sizeHint().height() + gap + trail_->sizeHint().height();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            updateGeometry();
            place();
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

  private:
    static constexpr int gap = 6;
    void place() {
        const QSize lead = lead_->sizeHint();
        const QSize trail = trail_->sizeHint();
        if (trail_->isHidden() || width() >= sizeHint().width()) {
            const int line = std::max(lead.height(), trail_->isHidden() ? 0 : trail.height());
            lead_->setGeometry(0, (line - lead.height()) / 2, lead.width(), lead.height());
            trail_->setGeometry(width() - trail.width(), (line - trail.height()) / 2, trail.width(), trail.height());
            return;
        }
        lead_->setGeometry(0, 0, lead.width(), lead.height());
        trail_->setGeometry(0, lead.height() + gap, trail.width(), trail.height());
    }
    QWidget* lead_;
    QWidget* trail_;
};

}  // namespace inspector_card_parts

using namespace inspector_card_parts;

// ---- FCP clip -------------------------------------------------------------------------------

ClipNameSection::ClipNameSection(korvel::ImportController& controller, korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), controller_(controller), defaults_(defaults) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(4);
    nameBlock->addWidget(makeLabel(QStringLiteral("Clip Name"), "AvenirNext-Regular", 12, dk::color::textTertiary(), this));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setFont(dk::systemFont(11, QFont::Medium));
    field_->setAccessibleName(QStringLiteral("Clip name"));
    fieldRow->addWidget(field_, 1);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setIcon(dk::symbolIcon(QStringLiteral("arrow.uturn.backward.circle"), dk::color::textSecondary(), 14));
    clear_->setAccessibleName(QStringLiteral("Clear clip name override"));
    dk::Tooltip::install(clear_, QStringLiteral("Clear override"), std::nullopt, dk::Edge::bottom);
    fieldRow->addWidget(clear_);
    nameBlock->addLayout(fieldRow);
    // One line, cut at its end where the column is narrow.
    finalName_ = new ElidedTextLabel(Qt::ElideRight, this);
    dk::setForeground(finalName_, dk::color::textTertiary());
    QFont mono = dk::systemFont(9);
    mono.setStyleHint(QFont::Monospace);
    finalName_->setFont(mono);
    finalName_->setAccessibleName(QStringLiteral("Final FCP name"));
    nameBlock->addWidget(finalName_);
    column->addLayout(nameBlock);
    column->addWidget(makeInsetDivider(this));

    pickup_ = accentChip(QStringLiteral("Pickup (PU)"), QStringLiteral("tag"), this);
    scenePickup_ = new QPushButton(QStringLiteral("from here \u2193"), this);
    scenePickup_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    scenePickup_->setAccessibleName(QStringLiteral("Mark later takes as pickups"));
    dk::Tooltip::install(scenePickup_, QStringLiteral("Mark later takes as pickups"), std::nullopt, dk::Edge::bottom);
    // At the inspector's narrowest the button goes under the chip.
    column->addWidget(new FoldingPair(pickup_, scenePickup_, this));
    exclude_ = accentChip(QStringLiteral("Exclude from FCPXML export"), QStringLiteral("trash"), this);
    exclude_->setWrapsLabel(true);
    dk::Tooltip::install(exclude_, QStringLiteral("Group stays visible in KorvelSync but won't be written to the FCPXML."),
                         std::nullopt, dk::Edge::bottom);
    column->addWidget(exclude_, 0, Qt::AlignLeft);

    // Every keystroke is stored; a burst of typing merges into one undo step.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_.setManualClipName(groupID_, text.toStdString()); });
    // The field has no history of its own: what it holds is the clip's name, so undo and redo
    // there are the clip's (the field's own would leave an override of the text it went back to).
    field_->installEventFilter(this);
    connect(clear_, &QToolButton::clicked, this, [this] { controller_.setManualClipName(groupID_, std::nullopt); });
    connect(pickup_, &QAbstractButton::clicked, this, [this] { controller_.togglePickup(groupID_); });
    connect(scenePickup_, &QPushButton::clicked, this, [this] { controller_.markScenePickupFromHere(groupID_); });
    connect(exclude_, &QAbstractButton::clicked, this, [this] { controller_.toggleExcludedFromExport(groupID_); });
}

QString ClipNameSection::finalNameText() const { return finalName_->fullText(); }

bool ClipNameSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo)) {
        controller_.undo();
        return true;
    }
    if (key->matches(QKeySequence::Redo)) {
        controller_.redo();
        return true;
    }
    return false;
}

void ClipNameSection::show(const korvel::SyncGroup& group) {
    groupID_ = group.id;
    const korvel::NamingSettings naming = korvel::NamingSettings::fromDefaults(defaults_);
    const std::vector<korvel::SyncGroup>& groups = *controller_.syncGroups;
    const QString finalName = QString::fromStdString(korvel::ClipNames::shownName(group, groups, naming));
    // The field starts from the clip's manual name, else its name by source with its counter.
    QString value;
    if (const std::string manual = korvel::GroupNaming::trimSpacesAndTabs(group.manualClipName.value_or("")); !manual.empty()) {
        value = QString::fromStdString(manual);
    } else {
        const auto bySource = korvel::ClipNames::sourceNames(groups, naming);
        const auto found = bySource.find(group.id);
        value = QString::fromStdString(found != bySource.end()
                                           ? found->second
                                           : korvel::GroupNaming::baseName(group, naming.source, naming.customPattern,
                                                                           naming.separator));
    }
    // While typing, the field keeps what was typed as long as the stored name is its trimmed form.
    const bool typing = field_->hasFocus() && group.manualClipName &&
                        QString::fromStdString(*group.manualClipName) == field_->text().trimmed();
    if (field_->text() != value && !typing) {
        const int caret = field_->cursorPosition();
        field_->setText(value);
        field_->setCursorPosition(std::min(caret, static_cast<int>(value.size())));
    }
    field_->setPlaceholderText(finalName);
    clear_->setVisible(group.manualClipName.has_value());
    dk::Tooltip::of(clear_)->setText(QStringLiteral("Clear override \u2014 fall back to auto-naming (%1)").arg(finalName));
    finalName_->setFullText(QStringLiteral("Final FCP name: %1").arg(finalName));
    pickup_->setSelected(group.isPickup);
    exclude_->setSelected(group.isExcludedFromExport);
    const auto primary = group.primaryAudio();
    const bool offered = primary && primary->ixmlData && primary->ixmlData->scene && primary->ixmlData->take;
    scenePickup_->setVisible(offered);
    scenePickup_->parentWidget()->updateGeometry();
    if (offered) {
        dk::Tooltip::of(scenePickup_)
            ->setText(QStringLiteral("Mark every higher-numbered take in scene %1 (current take %2) as Pickup. You can "
                                     "un-pick individual takes afterwards.")
                          .arg(QString::fromStdString(*primary->ixmlData->scene),
                               QString::fromStdString(*primary->ixmlData->take)));
    }
    for (QWidget* control : {static_cast<QWidget*>(field_), static_cast<QWidget*>(clear_),
                             static_cast<QWidget*>(pickup_), static_cast<QWidget*>(scenePickup_),
                             static_cast<QWidget*>(exclude_)})
        control->setEnabled(!group.isLocked);
}

// ---- Offspeed -------------------------------------------------------------------------------

OffspeedPanel::OffspeedPanel(korvel::ImportController& controller, QWidget* parent)
    : dk::GlassSection(QStringLiteral("tortoise"), QStringLiteral("Offspeed Handling"), parent), controller_(controller) {
    setAccessibleName(QStringLiteral("Offspeed Handling"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(symbolTextRow(QStringLiteral("info.circle"), {}, dk::color::accent(), &rate_, content));
    rate_->setAccessibleName(QStringLiteral("Offspeed rate"));

    auto* methodBlock = new QVBoxLayout;
    methodBlock->setSpacing(4);
    methodBlock->addWidget(
        makeLabel(QStringLiteral("Sync Method"), "AvenirNext-Regular", 13, dk::color::textSecondary(), content));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* buttons = new QButtonGroup(content);
    buttons->setExclusive(true);
    const QString segmentStyle =
        QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;padding:3px 6px;}"
                       "QPushButton:checked{background:%4;color:white;}QPushButton:disabled{color:%5;}")
            .arg(dk::color::chipFill().name(QColor::HexArgb), dk::DS::textActive().name(QColor::HexArgb),
                 dk::DS::border().name(QColor::HexArgb), dk::color::accent().name(QColor::HexArgb),
                 dk::color::textTertiary().name(QColor::HexArgb));
    for (const korvel::SyncMethod method : korvel::allSyncMethods) {
        auto* button = new QPushButton(qs(korvel::label(method)), content);
        button->setCheckable(true);
        button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
        button->setStyleSheet(segmentStyle);
        button->setAccessibleName(qs(korvel::label(method)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addButton(button);
        segments->addWidget(button);
        methods_.push_back(button);
        connect(button, &QPushButton::clicked, this, [this, method] {
            const korvel::SyncGroup* shown = findGroup(controller_, groupID_);
            if (shown && shown->syncMethod != method) controller_.setSyncMethod(groupID_, method);
        });
    }
    methodBlock->addLayout(segments);
    column->addLayout(methodBlock);
    description_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textTertiary(), content);
    description_->setWordWrap(true);
    description_->setAccessibleName(QStringLiteral("Sync method description"));
    column->addWidget(description_);
    column->addWidget(makeInsetDivider(content));

    // The caption stands above the chips: beside them the chips would not fit the column.
    auto* output = new QVBoxLayout;
    output->setSpacing(4);
    output->addWidget(makeLabel(QStringLiteral("Output"), "AvenirNext-Regular", 13, dk::color::textSecondary(), content));
    chips_ = new QVBoxLayout;
    chips_->setSpacing(4);
    // Each chip folds onto two lines where the column is too narrow for it.
    status_ = accentChip(QStringLiteral("Synced clip (slow-motion, no audio)"), {}, content, true, true);
    status_->setWrapsLabel(true);
    chips_->addWidget(status_, 0, Qt::AlignLeft);
    warning_ = symbolTextRow(QStringLiteral("speaker.slash"), {}, dk::color::textTertiary(), &warningText_, content);
    warningText_->setAccessibleName(QStringLiteral("Video-only warning"));
    chips_->addWidget(warning_);
    nativeMOS_ = accentChip(QStringLiteral("Also export native MOS clip"), {}, content);
    nativeMOS_->setWrapsLabel(true);
    chips_->addWidget(nativeMOS_, 0, Qt::AlignLeft);
    projectRate_ = accentChip(QStringLiteral("Also export project-rate clip"), {}, content);
    projectRate_->setWrapsLabel(true);
    chips_->addWidget(projectRate_, 0, Qt::AlignLeft);
    nativeName_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textTertiary(), content);
    nativeName_->setAccessibleName(QStringLiteral("Native MOS clip name"));
    nativeName_->setWordWrap(true);
    chips_->addWidget(nativeName_);
    projectName_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textTertiary(), content);
    projectName_->setAccessibleName(QStringLiteral("Project-rate clip name"));
    projectName_->setWordWrap(true);
    chips_->addWidget(projectName_);
    output->addLayout(chips_);
    column->addLayout(output);
    addContent(content);

    connect(nativeMOS_, &QAbstractButton::clicked, this,
            [this] { controller_.setGenerateNativeMOS(groupID_, !nativeMOS_->isSelected()); });
    connect(projectRate_, &QAbstractButton::clicked, this,
            [this] { controller_.setGenerateProjectRateClip(groupID_, !projectRate_->isSelected()); });
}

void OffspeedPanel::show(const korvel::SyncGroup& group) {
    groupID_ = group.id;
    const auto& video = group.video;
    const double sensor = video.sensorFrameRate.value_or(0);
    const double project = video.projectFrameRate.value_or(0);
    const auto speed = korvel::OffspeedText::speedPercent(sensor, project);
    const auto line = korvel::OffspeedText::rateLine(sensor, project);
    // A sensor rate of 0 gives no speed at all; say so rather than print a meaningless number.
    rate_->setText(line ? QString::fromStdString(*line)
                        : QStringLiteral("Sensor rate unknown \u2014 set the sensor FPS to see the playback speed"));
    for (std::size_t i = 0; i < methods_.size(); ++i) {
        methods_[i]->setChecked(korvel::allSyncMethods[i] == group.syncMethod);
        methods_[i]->setEnabled(!group.isLocked);
    }
    description_->setText(qs(korvel::description(group.syncMethod)));
    const bool videoOnly = video.sourceRateDomain() == korvel::SourceRateDomain::sensorRate;
    const QString statusLabel = videoOnly ? QStringLiteral("Synced clip (slow-motion, no audio)")
                                          : QStringLiteral("Synced clip (slow-motion, with audio)");
    if (status_->label() != statusLabel) {
        // A chip's label is fixed: the other state is a new chip in the same place.
        auto* fresh = accentChip(statusLabel, {}, status_->parentWidget(), true, true);
        fresh->setWrapsLabel(true);
        delete chips_->replaceWidget(status_, fresh);
        delete status_;
        status_ = fresh;
    }
    warning_->setVisible(videoOnly);
    const QString retime = speed ? QStringLiteral("a %1%-speed").arg(*speed) : QStringLiteral("this");
    warningText_->setText(QStringLiteral("Real-time audio can't follow %1 retime without drifting, so this clip is "
                                         "video-only. Turn on \"Also export project-rate clip\" below for a "
                                         "normal-speed duplicate with audio.")
                              .arg(retime));
    nativeMOS_->setSelected(group.generateNativeMOSClip);
    projectRate_->setSelected(group.shouldGenerateProjectRateClip());
    nativeMOS_->setEnabled(!group.isLocked);
    projectRate_->setEnabled(!group.isLocked);
    nativeName_->setVisible(group.generateNativeMOSClip);
    nativeName_->setText(QStringLiteral("Name: %1").arg(QString::fromStdString(korvel::OffspeedNaming::resolveNativeMOSName(
        group.clipName, group.nativeMOSNameSuffix.value_or("[{fps} FPS]"), sensor))));
    projectName_->setVisible(group.shouldGenerateProjectRateClip());
    projectName_->setText(QStringLiteral("Name: %1").arg(QString::fromStdString(korvel::OffspeedNaming::resolveProjectRateName(
        group.clipName, group.projectRateNameSuffix.value_or("{fps}fps"), project))));
}

// ---- Loudness -------------------------------------------------------------------------------

namespace {

// A slider in a scrolling column that the wheel passes over: the wheel goes on scrolling the
// column, and the gain changes only by dragging, clicking or the keys.
class ScrolledPastSlider final : public QSlider {
  public:
    using QSlider::QSlider;

  protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

}  // namespace

LoudnessPanel::LoudnessPanel(korvel::ImportController& controller, korvel::UserDefaults& defaults, QWidget* parent)
    : dk::GlassSection(QStringLiteral("speaker.wave.2.bubble"), QStringLiteral("Smart Audio Loudness"), parent),
      controller_(controller),
      defaults_(defaults) {
    setAccessibleName(QStringLiteral("Smart Audio Loudness"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (auto [label, out] : {std::pair{"Source", &source_}, std::pair{"Preset", &preset_}, std::pair{"Target", &target_}}) {
        QWidget* row = makeMetadataRow(QString::fromLatin1(label), {}, content);
        for (QLabel* candidate : row->findChildren<QLabel*>())
            if (candidate->accessibleName() == QLatin1String(label)) *out = candidate;
        column->addWidget(row);
    }

    auto* gainRow = new QHBoxLayout;
    gainRow->setSpacing(8);
    gainRow->addWidget(
        makeLabel(QStringLiteral("Master Gain"), "AvenirNext-Regular", 13, dk::color::textSecondary(), content));
    slider_ = new ScrolledPastSlider(Qt::Horizontal, content);
    slider_->setRange(-120, 180);  // tenths of a dB
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setAccessibleName(QStringLiteral("Master Gain"));
    gainRow->addWidget(slider_, 1);
    gain_ = new QLabel(content);
    gain_->setFont(monospacedFace(12));
    gain_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gain_->setMinimumWidth(60);
    gain_->setAccessibleName(QStringLiteral("Master Gain value"));
    gainRow->addWidget(gain_);
    column->addLayout(gainRow);

    auto* predictionRow = new QHBoxLayout;
    predictionRow->setSpacing(6);
    reset_ = new QPushButton(QStringLiteral("Reset to auto"), content);
    reset_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 11));
    reset_->setAccessibleName(QStringLiteral("Reset to auto"));
    predictionRow->addWidget(reset_);
    predictionRow->addStretch(1);
    predictionIcon_ = new QLabel(content);
    predictionRow->addWidget(predictionIcon_);
    prediction_ = new QLabel(content);
    prediction_->setFont(monospacedFace(12));
    prediction_->setAccessibleName(QStringLiteral("Predicted loudness"));
    // Beside "Reset to auto" in a narrow column the prediction breaks onto a second line, rather
    // than widening the column and with it every card.
    prediction_->setWordWrap(true);
    prediction_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    predictionRow->addWidget(prediction_);
    column->addLayout(predictionRow);

    clipping_ = symbolTextRow(QStringLiteral("exclamationmark.triangle.fill"),
                              QStringLiteral("Master Gain > +12 dB \u2014 risk of clipping. Source is very quiet; "
                                             "consider switching to the Documentary preset."),
                              dk::DS::statusError(), nullptr, content);
    clipping_->setAccessibleName(QStringLiteral("Clipping warning"));
    column->addWidget(clipping_);
    estimate_ = symbolTextRow(QStringLiteral("info.circle"),
                              QStringLiteral("Smart Audio is using estimated values. Run Settings \u2192 Developer "
                                             "\u2192 Smart Audio Calibration once for production-accurate predictions."),
                              dk::color::textSecondary(), nullptr, content);
    estimate_->setAccessibleName(QStringLiteral("Estimated values notice"));
    column->addWidget(estimate_);
    addContent(content);

    // Every value the slider passes through is its own undo step.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int tenths) { controller_.setMasterGain(groupID_, tenths / 10.0, false); });
    connect(reset_, &QPushButton::clicked, this, [this] { controller_.resetMasterGain(groupID_); });
}

void LoudnessPanel::show(const korvel::SyncGroup& group) {
    groupID_ = group.id;
    const double measured = group.measuredLUFS.value_or(0);
    const korvel::SmartAudioPreset preset = korvel::SmartAudioPreset::fromUserDefaults(defaults_);
    const double target = korvel::SmartAudioPreset::targetLUFSFromUserDefaults(defaults_);
    // Read afresh each time, so a calibration saved or deleted meanwhile counts at once.
    const korvel::SmartAudioPredictor predictor = korvel::SmartAudioPredictor::loadingFromDisk();
    const double predicted = (measured + predictor.lookupLUFSDelta(preset)) + group.masterGainDB;
    onTarget_ = std::abs(predicted - target) < 1.0;

    source_->setText(QString::asprintf("%.0f LUFS", measured));
    preset_->setText(QStringLiteral("%1  \u00b7  VI %2  L %3  U %4")
                         .arg(QString::fromStdString(preset.label))
                         .arg(preset.voiceIsolation)
                         .arg(preset.loudness)
                         .arg(preset.uniformity));
    target_->setText(QString::asprintf("%.0f LUFS", target));
    {
        // A gain outside the range leaves the slider at its nearer end; the text keeps the gain.
        const QSignalBlocker quiet(slider_);
        const double shown = std::isfinite(group.masterGainDB) ? std::clamp(group.masterGainDB, -12.0, 18.0) : 0.0;
        slider_->setValue(static_cast<int>(std::lround(shown * 10)));
    }
    slider_->setEnabled(!group.isLocked);
    gain_->setText(QString::asprintf("%+.1f dB", group.masterGainDB));
    dk::setForeground(gain_, group.masterGainAuto ? dk::color::textSecondary() : dk::color::accent());
    reset_->setVisible(!group.masterGainAuto);
    reset_->setEnabled(!group.isLocked);
    const QColor tone = onTarget_ ? dk::DS::statusOK() : dk::DS::statusWarning();
    predictionIcon_->setPixmap(dk::symbolPixmap(
        onTarget_ ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"), 12, tone,
        devicePixelRatioF()));
    prediction_->setText(QString::asprintf("Predicted: %.1f LUFS", predicted));
    dk::setForeground(prediction_, tone);
    clipping_->setVisible(group.masterGainDB > 12.0);
    estimate_->setVisible(!predictor.calibration().has_value());
}

}  // namespace korvel::app
