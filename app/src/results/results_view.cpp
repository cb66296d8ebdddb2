#include "results/results_view.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/commands.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/controllers/smart_audio_runs.h"
#include "design_kit/buttons.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "results/preset_switcher.h"
#include "results/results_table.h"
#include "flow_layout.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;
using korvel::MatchResults::FilterMode;

namespace results_toolbar_parts {

dk::KorvelButton* toolbarButton(const QString& text, const QString& symbol, const QString& accessibleName,
                                const QString& tooltip, bool destructive, QWidget* parent) {
    auto* button = new dk::KorvelButton(text, false, parent);
    button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
    const QColor color = destructive ? dk::DS::statusError() : dk::DS::textActive();
    if (destructive) button->setForeground(color);
    if (!symbol.isEmpty()) {
        button->setIcon(dk::symbolIcon(symbol, color, 12));
        button->setIconSize(QSize(12, 12));
    }
    button->setAccessibleName(accessibleName);
    if (!tooltip.isEmpty()) dk::Tooltip::install(button, tooltip);
    return button;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return makeLabel(text, "AvenirNext-Regular", 12, dk::color::textTertiary(), parent);
}

QFrame* horizontalLine(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(1);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, dk::color::divider());
    frame->setPalette(palette);
    return frame;
}

// The rule before the processing group: drawn only where something stands before it on its
// line, so that a group wrapped onto a line of its own starts without one.
class LeadingRule final : public QWidget {
  public:
    explicit LeadingRule(QWidget* parent) : QWidget(parent) { setFixedSize(1, 40); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QWidget* group = parentWidget();
        const QLayout* line = group && group->parentWidget() ? group->parentWidget()->layout() : nullptr;
        if (!line || group->x() <= line->contentsMargins().left()) return;
        QPainter(this).fillRect(rect(), dk::color::divider());
    }
};

}  // namespace results_toolbar_parts

using namespace results_toolbar_parts;

MatchResultsView::MatchResultsView(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent)
    : QWidget(parent), controller_(controller), isSignedIn_([] { return false; }) {
    setAccessibleName(QStringLiteral("Match Results"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    root->addWidget(stack_);

    emptyState_ = new QWidget(stack_);
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setSpacing(12);
    empty->addStretch(1);
    auto* icon = new QLabel(emptyState_);
    icon->setPixmap(dk::symbolPixmap(QStringLiteral("list.bullet.rectangle"), 40, dk::DS::textPlaceholder(),
                                     devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    empty->addWidget(icon);
    for (QLabel* text : {makeLabel(QStringLiteral("No results yet"), "AvenirNext-Regular", 14, dk::DS::textPlaceholder(),
                                   emptyState_),
                         makeLabel(QStringLiteral("Import and scan media folders to see match results"),
                                   "AvenirNext-Regular", 12, dk::color::textTertiary(), emptyState_)}) {
        text->setAlignment(Qt::AlignCenter);
        empty->addWidget(text);
    }
    empty->addStretch(1);

    content_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    model_ = new ResultsTableModel(controller, bridge, this);
    table_ = new ResultsTableView(*model_, content_);
    column->addWidget(buildToolbar());
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(12, 0, 12, 0);
    dividerRow->addWidget(horizontalLine(content_));
    column->addLayout(dividerRow);
    column->addWidget(table_, 1);
    stack_->addWidget(emptyState_);
    stack_->addWidget(content_);

    connect(table_, &ResultsTableView::clipPicked, this, [this](const korvel::Uuid& id) {
        if (onSelectClip) onSelectClip(id);
    });
    connect(table_, &ResultsTableView::multicamPicked, this, [this](const QString& name) {
        if (onSelectMulticam) onSelectMulticam(name);
    });
    connect(table_, &ResultsTableView::multicamExclusionToggled, this,
            [this](const korvel::Uuid& id) { controller_.toggleExcludedFromMulticam(id); });
    connect(&bridge, &ControllerBridge::changed, this, [this] { refresh(); });
    refresh();
}

QWidget* MatchResultsView::buildToolbar() {
    auto* toolbar = new QWidget(content_);
    auto* rows = new QVBoxLayout(toolbar);
    rows->setContentsMargins(20, 10, 20, 10);
    rows->setSpacing(6);

    // Row 1: the title bar. Its controls keep to the right while they fit beside the title, and
    // wrap onto a second line where they do not.
    auto* titleRow = new QWidget(toolbar);
    auto* titleLine = new QHBoxLayout(titleRow);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(12);
    QLabel* title = makeLabel(QStringLiteral("Match Results"), "AvenirNext-Medium", 13, dk::DS::textActive(), toolbar);
    titleLine->addWidget(title, 0, Qt::AlignTop);
    titleLine->addSpacing(12);
    titleLine->addStretch(1);
    auto* controls = new QWidget(titleRow);
    auto* titleBar = new FlowLayout(12, controls);
    titleBar->setLineSpacing(6);
    titleBar->setAlignment(Qt::AlignRight);
    titleLine->addWidget(controls);
    auto* filter = new QWidget(toolbar);
    filter->setFixedWidth(320);
    filter->setAccessibleName(QStringLiteral("Filter"));
    auto* segments = new QHBoxLayout(filter);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        segments_[i] = new dk::KorvelButton(QString(), false, filter);
        segments_[i]->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
        segments_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const auto mode = static_cast<FilterMode>(i);
        connect(segments_[i], &QPushButton::clicked, this, [this, mode] { setFilterMode(mode); });
        segments->addWidget(segments_[i]);
    }
    titleBar->addWidget(filter);
    batchRename_ = toolbarButton(QStringLiteral("Batch Rename"), QStringLiteral("textformat"),
                                 QStringLiteral("Batch rename clips"),
                                 QStringLiteral("Bulk rename clips with find/replace, zero-padding, prefix/suffix."), false,
                                 toolbar);
    connect(batchRename_, &QPushButton::clicked, this, &MatchResultsView::batchRenameRequested);
    titleBar->addWidget(batchRename_);
    export_ = new dk::KorvelButton(QStringLiteral("Export FCPXML"), true, toolbar);
    export_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 12));
    export_->setIcon(dk::symbolIcon(QStringLiteral("square.and.arrow.up"), dk::DS::textActive(), 12));
    export_->setIconSize(QSize(12, 12));
    export_->setAccessibleName(QStringLiteral("Export FCPXML"));
    connect(export_, &QPushButton::clicked, this, &MatchResultsView::exportRequested);
    titleBar->addWidget(export_);
    // The preset chip and the gear keep together when the line wraps.
    auto* settingsPair = new QWidget(toolbar);
    auto* pair = new QHBoxLayout(settingsPair);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(12);
    presetHost_ = new QWidget(settingsPair);
    auto* presetLayout = new QHBoxLayout(presetHost_);
    presetLayout->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(presetHost_);
    titleBar->addWidget(settingsPair);
    auto* gear = new dk::KorvelIconButton(QStringLiteral("gearshape"), QStringLiteral("Open Global Settings"), 24, settingsPair);
    gear->setSymbolColor(dk::color::textSecondary());
    dk::Tooltip::install(gear, QStringLiteral("Open Global Settings"));
    connect(gear, &QAbstractButton::clicked, this,
            [] { CommandCenter::shared().post(QString::fromLatin1(command::openSettings)); });
    pair->addWidget(gear);
    // The title stands level with the first line of controls.
    title->setMinimumHeight(export_->sizeHint().height());
    rows->addWidget(titleRow);

    // Row 2: the Lockit project hint.
    hintRow_ = new QWidget(toolbar);
    auto* hint = new QHBoxLayout(hintRow_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(6);
    auto* hintIcon = new QLabel(hintRow_);
    hintIcon->setPixmap(dk::symbolPixmap(QStringLiteral("network.slash"), 12, dk::DS::statusWarning(), devicePixelRatioF()));
    hint->addWidget(hintIcon);
    hint->addWidget(caption(QStringLiteral("Kein LockitNetwork-Projekt zugewiesen \u2014 Netzwerk-Icon im Sidebar-Ordner nutzen."),
                            hintRow_));
    hint->addStretch(1);
    rows->addWidget(hintRow_);

    // Row 3: the action bar: the two groups side by side, the second under the first where the
    // page is too narrow for both.
    actionBar_ = new QWidget(toolbar);
    auto* bar = new FlowLayout(12, actionBar_);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setLineSpacing(6);
    const auto group = [&](const QString& title, const std::vector<QWidget*>& items, bool ruled) {
        auto* box = new QWidget(actionBar_);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        if (ruled) row->addWidget(new LeadingRule(box), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(caption(title, box));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        for (QWidget* item : items) {
            item->setParent(box);
            buttons->addWidget(item);
        }
        column->addLayout(buttons);
        row->addLayout(column);
        bar->addWidget(box);
    };
    syncLockit_ = toolbarButton(QStringLiteral("Sync Lockit"), QStringLiteral("network"),
                                QStringLiteral("Sync metadata from LockitNetwork"), QStringLiteral(" "), false, actionBar_);
    connect(syncLockit_, &QPushButton::clicked, this, &MatchResultsView::syncLockit);
    clearLockit_ = toolbarButton(
        QStringLiteral("Clear Lockit Metadata"), QStringLiteral("xmark.circle"), QStringLiteral("Clear Lockit metadata from all clips"),
        QStringLiteral("Remove synced LockitNetwork metadata from every clip. Does not affect sync or audio matches."), true,
        actionBar_);
    connect(clearLockit_, &QPushButton::clicked, this, &MatchResultsView::confirmClearLockit);
    importALE_ = toolbarButton(QStringLiteral("Import ALE / CSV"), QStringLiteral("doc.text"),
                               QStringLiteral("Import ALE or CSV file"),
                               QStringLiteral("Import an Avid ALE or a CSV/TSV camera/sound report to merge Scene/Take/Tape "
                                              "metadata onto matched clips"),
                               false, actionBar_);
    connect(importALE_, &QPushButton::clicked, this, &MatchResultsView::chooseALEFile);
    clearALE_ = toolbarButton(QStringLiteral("Clear ALE Metadata"), QStringLiteral("xmark.circle"),
                              QStringLiteral("Clear ALE metadata from all clips"),
                              QStringLiteral("Remove imported ALE/CSV metadata (Scene/Take/etc.) from every clip. Does not "
                                             "affect sync, audio matches, or FCP clip names."),
                              true, actionBar_);
    connect(clearALE_, &QPushButton::clicked, this, &MatchResultsView::confirmClearALE);
    group(QStringLiteral("Import"), {syncLockit_, clearLockit_, importALE_, clearALE_}, false);
    smartAudio_ = toolbarButton(QStringLiteral("Smart Audio"), QStringLiteral("wand.and.stars"),
                                QStringLiteral("Run Smart Audio analysis"), QString(), false, actionBar_);
    connect(smartAudio_, &QPushButton::clicked, this, &MatchResultsView::runSmartAudio);
    analyzedCount_ = makeLabel(QString(), "AvenirNext-Regular", 12, dk::DS::statusOK(), actionBar_);
    resetAll_ = toolbarButton(QStringLiteral("Reset all clips"), QStringLiteral("arrow.counterclockwise.circle"),
                              QStringLiteral("Reset all clips to auto sync"),
                              QStringLiteral("Revert every clip in the project: routing override, manual offset, sync "
                                             "anchors, lock, approval. Auto TC offsets stay."),
                              true, actionBar_);
    connect(resetAll_, &QPushButton::clicked, this, &MatchResultsView::confirmResetAll);
    resyncAll_ = toolbarButton(QStringLiteral("Re-sync all"), QStringLiteral("arrow.triangle.2.circlepath"),
                               QStringLiteral("Re-sync all clips"),
                               QStringLiteral("Re-run the matcher for every clip. Audio matches are recomputed from "
                                              "scratch; per-clip user-edits (offset, anchors, lock, name) are preserved."),
                               true, actionBar_);
    connect(resyncAll_, &QPushButton::clicked, this, &MatchResultsView::confirmResyncAll);
    group(QStringLiteral("Verarbeiten & Sync"), {smartAudio_, analyzedCount_, resetAll_, resyncAll_}, true);
    actionRow_ = actionBar_;
    rows->addWidget(actionRow_);
    return toolbar;
}

void MatchResultsView::setSessionManager(korvel::SessionManager* sessionManager) {
    sessionManager_ = sessionManager;
    delete presetSwitcher_;
    presetSwitcher_ = nullptr;
    if (sessionManager_) {
        presetSwitcher_ = new PresetQuickSwitcher(*sessionManager_, controller_.defaults(), presetHost_);
        presetHost_->layout()->addWidget(presetSwitcher_);
        auto* store = new ControllerBridge(*sessionManager_, presetSwitcher_);
        connect(store, &ControllerBridge::changed, this, [this] { refresh(); });
    }
    refresh();
}

void MatchResultsView::setSignedIn(std::function<bool()> isSignedIn) {
    isSignedIn_ = std::move(isSignedIn);
    refresh();
}

FilterMode MatchResultsView::filterMode() const { return model_->filterMode(); }

void MatchResultsView::setFilterMode(FilterMode mode) {
    if (mode != model_->filterMode()) {
        model_->setFilterMode(mode);
        // A new filter shows its list from the top, under the header.
        table_->scrollToTop();
    }
    refresh();
}

QString MatchResultsView::filterLabel(FilterMode mode) const {
    return segments_[static_cast<int>(mode)]->text();
}

bool MatchResultsView::showsEmptyState() const { return stack_->currentWidget() == emptyState_; }
bool MatchResultsView::showsActionBar() const { return !actionRow_->isHidden(); }
bool MatchResultsView::showsLockitHint() const { return !hintRow_->isHidden(); }

QWidget* MatchResultsView::control(const QString& accessibleName) const {
    for (QWidget* child : findChildren<QWidget*>())
        if (child->accessibleName() == accessibleName) return child;
    return nullptr;
}

bool MatchResultsView::sessionHasLockitProject() const {
    if (!sessionManager_ || !*sessionManager_->currentSessionId) return false;
    const auto project = sessionManager_->lockitProjectID(**sessionManager_->currentSessionId);
    return project && !project->empty();
}

QString MatchResultsView::lockitSyncTooltip() const {
    return QString::fromStdString(korvel::MatchResults::lockitSyncTooltip(isSignedIn_(), sessionHasLockitProject()));
}

void MatchResultsView::refresh() {
    const auto& groups = *controller_.syncGroups;
    stack_->setCurrentWidget(groups.empty() ? emptyState_ : content_);
    const std::size_t matched = controller_.matchedCount();
    // The segments count what their filters list: a placed clip that no recording plays under is
    // an issue too.
    const korvel::MatchResults::FilterCounts filtered = korvel::MatchResults::filterCounts(groups);
    const std::size_t counts[] = {filtered.all, filtered.matched, filtered.issues};
    for (int i = 0; i < 3; ++i) {
        const QString label = QString::fromStdString(korvel::MatchResults::filterLabel(static_cast<FilterMode>(i), counts[i]));
        segments_[i]->setText(label);
        segments_[i]->setAccessibleName(label);
        segments_[i]->setActive(static_cast<int>(model_->filterMode()) == i);
    }
    batchRename_->setEnabled(!groups.empty());
    export_->setEnabled(matched > 0);

    const bool signedIn = isSignedIn_();
    const bool hasProject = sessionHasLockitProject();
    hintRow_->setVisible(signedIn && !hasProject);
    actionRow_->setVisible(matched >= 1);
    const bool syncing = *controller_.isSyncingLockit;
    syncLockit_->setEnabled(!syncing && signedIn && hasProject);
    syncLockit_->setIcon(syncing ? QIcon() : dk::symbolIcon(QStringLiteral("network"), dk::DS::textActive(), 12));
    if (auto* tip = dk::Tooltip::of(syncLockit_)) tip->setText(lockitSyncTooltip());
    clearLockit_->setEnabled(controller_.lockitMetadataClipCount() > 0);
    clearALE_->setEnabled(controller_.aleMetadataClipCount() > 0);
    if (const auto& file = *controller_.aleFileURL) {
        importALE_->setText(QFontMetrics(importALE_->font())
                                .elidedText(QString::fromStdString(file->filename().string()), Qt::ElideMiddle, 180));
    } else {
        importALE_->setText(QStringLiteral("Import ALE / CSV"));
    }
    const bool analyzing = *controller_.smartAudio.isAnalyzing;
    smartAudio_->setText(analyzing ? QStringLiteral("Analyzing...") : QStringLiteral("Smart Audio"));
    smartAudio_->setEnabled(!analyzing);
    const std::size_t analysed = controller_.smartAudio.results->size();
    analyzedCount_->setVisible(analysed > 0);
    analyzedCount_->setText(QStringLiteral("%1 analyzed").arg(analysed));
    resyncAll_->setEnabled(hasAudioToMatch());
}

bool MatchResultsView::hasAudioToMatch() const {
    // The pool a re-sync matches against, without copying it: the scanned recordings, else
    // those the groups and wild tracks hold.
    if (const auto& scan = *controller_.scanResult; scan && !scan->audioAssets.empty()) return true;
    if (!controller_.wildTracks->empty()) return true;
    const auto& groups = *controller_.syncGroups;
    return std::any_of(groups.begin(), groups.end(), [](const korvel::SyncGroup& g) { return !g.audioMatches.empty(); });
}

// ---- Alerts -------------------------------------------------------------------------------

void MatchResultsView::ask(const QString& title, const QString& message, const QString& first, const QString& second,
                           std::function<void(bool)> answered, bool firstIsDestructive) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, this);
    box->setInformativeText(message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* firstButton = box->addButton(first, firstIsDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* secondButton =
        box->addButton(second, firstIsDestructive ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
    box->setDefaultButton(firstIsDestructive ? secondButton : firstButton);
    if (firstIsDestructive) box->setEscapeButton(secondButton);
    firstButton->setAccessibleName(first);
    secondButton->setAccessibleName(second);
    alert_ = box;
    QPointer<MatchResultsView> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, firstButton, answered] {
        if (!self) return;
        self->alert_ = nullptr;
        const bool chosen = box->clickedButton() == firstButton;
        // Either button closes the alert; only a choice made runs anything.
        if (box->clickedButton()) answered(chosen);
    });
    box->open();
}

void MatchResultsView::tell(const QString& title, const QString& message, bool warning) {
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, title,
                                QMessageBox::Ok, this);
    box->setInformativeText(message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = box;
    QPointer<MatchResultsView> self(this);
    connect(box, &QMessageBox::finished, this, [self] {
        if (self) self->alert_ = nullptr;
    });
    box->open();
}

void MatchResultsView::confirmClearLockit() {
    const auto count = static_cast<int64_t>(controller_.lockitMetadataClipCount());
    ask(QStringLiteral("Clear Lockit metadata from all clips?"),
        QString::fromStdString(korvel::MatchResults::clearLockitMessage(count)), QStringLiteral("Clear Metadata"),
        QStringLiteral("Cancel"), [this](bool clear) {
            if (clear) controller_.clearLockitMetadataForAllClips();
        });
}

void MatchResultsView::confirmClearALE() {
    const auto count = static_cast<int64_t>(controller_.aleMetadataClipCount());
    ask(QStringLiteral("Clear ALE metadata from all clips?"),
        QString::fromStdString(korvel::MatchResults::clearALEMessage(count)), QStringLiteral("Clear Metadata"),
        QStringLiteral("Cancel"), [this](bool clear) {
            if (clear) controller_.clearALEMetadataForAllClips();
        });
}

void MatchResultsView::confirmResyncAll() {
    ask(QStringLiteral("Re-sync all clips?"),
        QStringLiteral("This will recompute every clip's audio matches from the engine. Your manual offsets, sync "
                       "anchors, locks, manual clip names, pickup and exclude flags are preserved \u2014 only the audio "
                       "match tables change.\n\nUse Cmd+Z to undo."),
        QStringLiteral("Re-sync all"), QStringLiteral("Cancel"), [this](bool resync) {
            if (resync) controller_.resyncAllClips();
        });
}

void MatchResultsView::confirmResetAll() {
    // Resetting throws away every hand-made sync decision of the session: asked first, and one
    // undo step brings them back.
    const auto count = static_cast<int64_t>(controller_.syncGroups->size());
    ask(QStringLiteral("Reset all clips?"),
        QStringLiteral("This reverts %1 to automatic sync: routing override, manual offset, sync anchors, lock and "
                       "approval. Auto TC offsets stay.\n\nUse Cmd+Z to undo.")
            .arg(QString::fromStdString(korvel::MatchResults::countedClips(count))),
        QStringLiteral("Reset All Clips"), QStringLiteral("Cancel"), [this](bool reset) {
            if (reset) controller_.resetAllClipsToAutoSync();
        });
}

void MatchResultsView::runSmartAudio() {
    const korvel::SmartAudioMode mode = korvel::SmartAudioRuns::sessionRunMode(controller_.defaults());
    const int64_t handSet = korvel::MatchResults::manuallyRoutedClipCount(*controller_.syncGroups);
    if (handSet == 0) {
        controller_.runSmartAudioAnalysis(mode, true);
        return;
    }
    ask(QStringLiteral("Overwrite manual channel selections?"),
        QString::fromStdString(korvel::MatchResults::smartAudioOverwriteMessage(handSet)),
        QStringLiteral("Keep my selections"), QStringLiteral("Overwrite"),
        [this, mode](bool keep) { controller_.runSmartAudioAnalysis(mode, !keep); }, false);
}

void MatchResultsView::syncLockit() {
    QPointer<MatchResultsView> self(this);
    controller_.syncLockitNetwork([self] {
        if (!self) return;
        if (const auto& status = *self->controller_.lockitSyncStatus)
            self->tell(QStringLiteral("LockitNetwork Sync"), QString::fromStdString(*status));
    });
}

void MatchResultsView::chooseALEFile() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Choose an ALE, CSV or TSV metadata file"),
                                                      QString(), QStringLiteral("All files (*)"));
    if (file.isEmpty()) return;
    controller_.loadALE(file.toStdString());
    if (const auto& error = *controller_.aleImportError)
        tell(QStringLiteral("Couldn\u2019t import metadata file"), QString::fromStdString(*error), true);
    else if (const auto& status = *controller_.aleMatchStatus)
        tell(QStringLiteral("ALE / CSV Import"), QString::fromStdString(*status));
}

}  // namespace korvel::app
