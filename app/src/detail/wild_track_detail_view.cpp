#include "detail/wild_track_detail_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/controllers/import_controller.h"
#include "core/playback/video_engine.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "playback/missing_media_note.h"
#include "playback/playback_services.h"
#include "shell/controller_bridge.h"
#include "timeline/timeline_overlays.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

// Bins of the page's waveform: fine enough for a click to land within a few milliseconds.
constexpr int64_t kWaveformBins = 16000;

QLabel* metadataLabel(const QString& text, const QColor& color, QWidget* parent) {
    QLabel* label = makeLabel(text, "AvenirNext-Regular", 12, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// "File" … "Tape": the label right-aligned in a 70-point column, the value beside it on at most
// two lines.
QWidget* metadataRow(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* name = metadataLabel(label, dk::color::textTertiary(), row);
    name->setFixedWidth(70);
    name->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QLabel* text = metadataLabel(value, dk::DS::textActive(), row);
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setAccessibleName(label);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

std::vector<std::pair<QString, QString>> metadataOf(const korvel::MediaAsset& audio) {
    std::vector<std::pair<QString, QString>> rows;
    rows.emplace_back(QStringLiteral("File"), QString::fromStdString(audio.filename()));
    rows.emplace_back(QStringLiteral("Format"), QString::fromStdString(audio.formatDescription()));
    if (const QString shown = audio.durationSeconds ? secondsText(*audio.durationSeconds, 1) : QString();
        !shown.isEmpty())
        rows.emplace_back(QStringLiteral("Duration"), shown + QStringLiteral(" s"));
    if (audio.startTimecode)
        rows.emplace_back(QStringLiteral("Start TC"), QString::fromStdString(audio.startTimecode->text));
    if (const auto& ixml = audio.ixmlData) {
        if (ixml->scene) rows.emplace_back(QStringLiteral("Scene"), QString::fromStdString(*ixml->scene));
        if (ixml->take) rows.emplace_back(QStringLiteral("Take"), QString::fromStdString(*ixml->take));
        if (ixml->tape) rows.emplace_back(QStringLiteral("Tape"), QString::fromStdString(*ixml->tape));
    }
    return rows;
}

}  // namespace

// ---- Waveform ---------------------------------------------------------------------------------

WildTrackWaveform::WildTrackWaveform(korvel::playback::VideoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setAccessibleName(QStringLiteral("Waveform"));
    setFixedHeight(110);
    setCursor(Qt::PointingHandCursor);
    subscriptions_.push_back(engine_.waveform.objectDidChange().subscribe([this](std::string_view) { update(); }));
    subscriptions_.push_back(engine_.playhead.objectDidChange().subscribe([this](std::string_view) { update(); }));
}

void WildTrackWaveform::setDuration(double seconds) {
    duration_ = seconds;
    update();
}

void WildTrackWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), dk::DS::tolvaneBase());
    const QRect area = rect().adjusted(12, 8, -12, -8);
    paintPeaks(painter, area, engine_.waveform.peaks.get(), dk::withOpacity(dk::color::accent(), 0.8));
    if (duration_ > 0) {
        const double fraction = std::clamp(engine_.playhead.seconds.get() / duration_, 0.0, 1.0);
        const double x = area.left() + area.width() * fraction;
        painter.fillRect(QRectF(x - 0.75, rect().top(), 1.5, height()), dk::color::accent());
    }
}

void WildTrackWaveform::mousePressEvent(QMouseEvent* event) {
    // Across the whole width: the left edge is the start, the right edge the end.
    if (event->button() != Qt::LeftButton || width() <= 0 || duration_ <= 0) return;
    const double x = std::clamp(event->position().x(), 0.0, double(width()));
    emit clicked(duration_ * x / width());
}

// ---- Page -------------------------------------------------------------------------------------

WildTrackDetailView::WildTrackDetailView(korvel::ImportController& controller, ControllerBridge& bridge,
                                         QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto& services = PlaybackServices::shared();
    engine_ = std::make_unique<korvel::playback::VideoEngine>(services.scheduler(), services.factory());
    setObjectName(QStringLiteral("Wild Track"));
    setAccessibleName(QStringLiteral("Wild Track"));
    fillBackground(this, dk::DS::tolvaneBase());
    stack_ = new QStackedLayout(this);

    page_ = new QWidget(this);
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: the note symbol, the name field over the file name, the approve button.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 10, 20, 10);
    header->setSpacing(12);
    auto* icon = new QLabel(page_);
    icon->setPixmap(dk::symbolPixmap(QStringLiteral("music.note.list"), 18, dk::color::accent()));
    header->addWidget(icon);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    name_ = new QLineEdit(page_);
    name_->setPlaceholderText(QStringLiteral("Wild track name"));
    name_->setAccessibleName(QStringLiteral("Wild track name"));
    name_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 14));
    name_->setFrame(false);
    name_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;color:%1;}")
                             .arg(dk::DS::textActive().name(QColor::HexArgb)));
    QPalette namePalette = name_->palette();
    namePalette.setColor(QPalette::PlaceholderText, dk::DS::textPlaceholder());
    name_->setPalette(namePalette);
    connect(name_, &QLineEdit::returnPressed, this, &WildTrackDetailView::commitName);
    names->addWidget(name_);
    file_ = makeLabel(QString(), "AvenirNext-Regular", 12, dk::color::textTertiary(), page_);
    file_->setAccessibleName(QStringLiteral("Audio file"));
    names->addWidget(file_);
    header->addLayout(names, 1);
    approve_ = new QPushButton(page_);
    approve_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12));
    approve_->setCursor(Qt::PointingHandCursor);
    connect(approve_, &QPushButton::clicked, this, [this] {
        if (const korvel::WildTrack* shown = track()) controller_.toggleWildTrackApproved(shown->id());
    });
    header->addWidget(approve_);
    layout->addLayout(header);
    layout->addWidget(makeInsetDivider(page_));

    // The player: play/pause and the timecode on a black band, the waveform under it.
    auto* band = new QWidget(page_);
    band->setFixedHeight(60);
    fillBackground(band, Qt::black);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setSpacing(8);
    bandRow->addStretch(1);
    play_ = new QToolButton(band);
    play_->setAutoRaise(true);
    play_->setIconSize(QSize(24, 24));
    play_->setFixedSize(36, 36);
    play_->setCursor(Qt::PointingHandCursor);
    play_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    connect(play_, &QToolButton::clicked, this, [this] {
        if (engine_->transport.isPlaying.get())
            engine_->pause(true);
        else
            engine_->play();
    });
    bandRow->addWidget(play_);
    QFont mono = dk::systemFont(14);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    timecode_ = makeLabel(mono, dk::withOpacity(Qt::white, 0.85), band);
    timecode_->setAccessibleName(QStringLiteral("Timecode"));
    bandRow->addWidget(timecode_);
    bandRow->addStretch(1);
    layout->addWidget(band);
    layout->addWidget(makeInsetDivider(page_));
    waveform_ = new WildTrackWaveform(*engine_, page_);
    // A click pauses and moves the playhead there; playback does not resume by itself.
    connect(waveform_, &WildTrackWaveform::clicked, this, [this](double seconds) {
        engine_->pause(true);
        engine_->seek(seconds);
    });
    // A recording gone since the scan plays as silence over no waveform: the note says why.
    missingNote_ = new MissingMediaNote(waveform_, 8);
    layout->addWidget(waveform_);
    layout->addWidget(makeInsetDivider(page_));

    // The facts of the file.
    auto* scroll = new QScrollArea(page_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* holder = new QWidget(scroll);
    fillBackground(holder, dk::DS::tolvaneBase());
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(20, 20, 20, 20);
    holderLayout->setSpacing(12);
    auto* section = new dk::GlassSection(QStringLiteral("waveform"), QStringLiteral("Audio"), holder);
    info_ = new QWidget(section);
    infoRows_ = new QVBoxLayout(info_);
    infoRows_->setContentsMargins(0, 0, 0, 0);
    infoRows_->setSpacing(8);
    section->addContent(info_);
    holderLayout->addWidget(section);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
    stack_->addWidget(page_);

    missing_ = makeLabel(QStringLiteral("Wild track not found"), "AvenirNext-Regular", 13, dk::DS::textPlaceholder(), this);
    missing_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(missing_);

    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("wildTracks")) refresh();
    });
    subscriptions_.push_back(engine_->transport.objectDidChange().subscribe([this](std::string_view) { refreshTransport(); }));
    // A recording taken away while it is shown, found as the user plays or seeks.
    subscriptions_.push_back(engine_->objectDidChange().subscribe([this](std::string_view field) {
        if (field == "mediaGone") showMissingFile();
    }));
    subscriptions_.push_back(engine_->playhead.objectDidChange().subscribe([this](std::string_view) { refreshTransport(); }));
    refresh();
    refreshTransport();
}

WildTrackDetailView::~WildTrackDetailView() {
    subscriptions_.clear();
    engine_->cleanup();
}

const korvel::WildTrack* WildTrackDetailView::track() const {
    if (!trackID_) return nullptr;
    for (const korvel::WildTrack& candidate : *controller_.wildTracks)
        if (candidate.id() == *trackID_) return &candidate;
    return nullptr;
}

void WildTrackDetailView::showTrack(const korvel::Uuid& trackID) {
    trackID_ = trackID;
    if (loadedID_ != trackID) loadTrack();
    refresh();
}

void WildTrackDetailView::leave() {
    engine_->cleanup();
    loadedID_.reset();
}

void WildTrackDetailView::hideEvent(QHideEvent* event) {
    // Leaving the page silences it; showing it again loads the track afresh.
    leave();
    QWidget::hideEvent(event);
}

void WildTrackDetailView::loadTrack() {
    const korvel::WildTrack* shown = track();
    if (shown == nullptr) return;
    loadedID_ = shown->id();
    name_->setText(QString::fromStdString(shown->customName));
    const korvel::MediaAsset& audio = shown->audio();
    // The recording alone, with its own sound, from its start; it does not start by itself.
    engine_->loadClip(audio.url().string(), std::nullopt, 0, 0);
    engine_->waveform.load(audio.url(), kWaveformBins, PlaybackServices::shared().executor());
    waveform_->setDuration(audio.durationSeconds.value_or(0));
    showMissingFile();
}

QLabel* WildTrackDetailView::missingNote() const { return missingNote_; }

void WildTrackDetailView::showMissingFile() {
    const korvel::WildTrack* shown = track();
    missingNote_->showFor({}, shown != nullptr ? shown->audio().url() : std::filesystem::path());
}

void WildTrackDetailView::commitName() {
    const korvel::WildTrack* shown = track();
    if (shown == nullptr) return;
    // The controller trims the name (an empty one gives the file name back); the field keeps
    // the text as typed.
    controller_.renameWildTrack(shown->id(), name_->text().toStdString());
}

void WildTrackDetailView::refresh() {
    const korvel::WildTrack* shown = track();
    stack_->setCurrentWidget(shown != nullptr ? page_ : static_cast<QWidget*>(missing_));
    if (shown == nullptr) return;
    const korvel::MediaAsset& audio = shown->audio();
    file_->setText(QString::fromStdString(audio.filename()));
    const bool approved = shown->isApproved;
    const QColor foreground = approved ? QColor(Qt::white) : dk::DS::textActive();
    approve_->setText(approved ? QStringLiteral("Approved") : QStringLiteral("Approve for export"));
    approve_->setAccessibleName(approve_->text());
    approve_->setIcon(dk::symbolIcon(approved ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                     foreground, 12));
    approve_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:6px;"
                                           "padding:6px 12px;}")
                                .arg((approved ? LockedOverlay::lockGreen() : dk::DS::bgInput()).name(QColor::HexArgb),
                                     foreground.name(QColor::HexArgb)));

    while (QLayoutItem* item = infoRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& [label, value] : metadataOf(audio)) infoRows_->addWidget(metadataRow(label, value, info_));
}

void WildTrackDetailView::refreshTransport() {
    const bool playing = engine_->transport.isPlaying.get();
    play_->setIcon(dk::symbolIcon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), Qt::white, 24));
    play_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    timecode_->setText(QString::fromStdString(engine_->playhead.timecodeString()));
}

}  // namespace korvel::app
