#include "inspector/inspector_rows.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "core/models/media_asset.h"
#include "core/services/metadata/metadata_field_grouping.h"
#include "design_kit/fonts.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace inspector_rows_parts {

QString recordedText(const korvel::Date& date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QLocale locale;
    // The medium date style: the month abbreviated, then the short time.
    return QStringLiteral("%1, %2").arg(locale.toString(local.date(), QStringLiteral("MMM d, yyyy")),
                                        locale.toString(local.time(), QLocale::ShortFormat));
}

QString pathText(const korvel::MediaAsset& asset) { return QString::fromStdString(asset.url().string()); }

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The chevron of a folded block: pointing right while closed, down while open.
void setChevron(QToolButton* button, bool open) { button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); }

QToolButton* foldButton(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    button->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;padding:0;}")
                              .arg(dk::color::textTertiary().name(QColor::HexArgb)));
    button->setIconSize(QSize(8, 8));
    return button;
}

}  // namespace inspector_rows_parts

using namespace inspector_rows_parts;

ElidedTextLabel::ElidedTextLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedTextLabel::setFullText(const QString& text) {
    whole_ = text;
    setToolTip(text);
    // Read by whoever checks that no text is cut without its whole form at hand.
    setProperty("elidedFrom", text);
    elide();
    updateGeometry();
}

QSize ElidedTextLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(whole_) + 1 + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

QSize ElidedTextLabel::minimumSizeHint() const { return {40, QLabel::minimumSizeHint().height()}; }

void ElidedTextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedTextLabel::elide() { setText(fontMetrics().elidedText(whole_, mode_, contentsRect().width())); }

QString humanReadableCodec(const QString& fourCC) {
    if (fourCC.isEmpty()) return QStringLiteral("Unknown");
    static const std::map<QString, QString> names{
        {QStringLiteral("ap4x"), QStringLiteral("ProRes 4444 XQ")},
        {QStringLiteral("ap4h"), QStringLiteral("ProRes 4444")},
        {QStringLiteral("apch"), QStringLiteral("ProRes 422 HQ")},
        {QStringLiteral("apcn"), QStringLiteral("ProRes 422")},
        {QStringLiteral("apcs"), QStringLiteral("ProRes 422 LT")},
        {QStringLiteral("apco"), QStringLiteral("ProRes 422 Proxy")},
        {QStringLiteral("avc1"), QStringLiteral("H.264")},
        {QStringLiteral("hvc1"), QStringLiteral("H.265 / HEVC")},
        {QStringLiteral("hev1"), QStringLiteral("H.265 / HEVC")},
        {QStringLiteral("dvh1"), QStringLiteral("Dolby Vision")},
        {QStringLiteral("dvhe"), QStringLiteral("Dolby Vision")},
        {QStringLiteral("mx5p"), QStringLiteral("MPEG IMX")},
        {QStringLiteral("mx4p"), QStringLiteral("MPEG IMX")},
    };
    const auto found = names.find(fourCC.toLower());
    if (found == names.end()) return fourCC;
    return QStringLiteral("%1 (%2)").arg(found->second, fourCC);
}

InspectorRowList moreVideoRows(const korvel::MediaAsset& video) {
    const bool dimensions = video.width && video.height;
    const bool rate = video.frameRate && !video.isOffspeed();
    if (!video.contentCreatedDate && !dimensions && !rate) return {};
    InspectorRowList rows;
    if (dimensions) rows.emplace_back(QStringLiteral("Dimensions"), QStringLiteral("%1 \u00d7 %2").arg(*video.width).arg(*video.height));
    if (rate) rows.emplace_back(QStringLiteral("Frame Rate"), frameRateText(*video.frameRate));
    if (video.contentCreatedDate) rows.emplace_back(QStringLiteral("Recorded"), recordedText(*video.contentCreatedDate));
    rows.emplace_back(QStringLiteral("Path"), pathText(video));
    return rows;
}

InspectorRowList moreAudioRows(const korvel::MediaAsset& audio) {
    const auto& ixml = audio.ixmlData;
    const bool ixmlFacts = ixml && (present(ixml->tape) || present(ixml->note) || present(ixml->project) ||
                                    present(ixml->timecodeRate) || ixml->isCircled() || ixml->isWildTrack());
    if (!audio.bextTimeReference && !audio.contentCreatedDate && !ixmlFacts && !present(audio.bextOriginator) &&
        !audio.sampleRate && !audio.channelCount)
        return {};
    InspectorRowList rows;
    if (audio.sampleRate)
        rows.emplace_back(QStringLiteral("Sample Rate"), QStringLiteral("%1 Hz").arg(static_cast<qlonglong>(*audio.sampleRate)));
    if (audio.channelCount) rows.emplace_back(QStringLiteral("Channels"), QString::number(*audio.channelCount));
    if (audio.contentCreatedDate) rows.emplace_back(QStringLiteral("Recorded"), recordedText(*audio.contentCreatedDate));
    if (present(audio.bextOriginator)) rows.emplace_back(QStringLiteral("Recorder"), QString::fromStdString(*audio.bextOriginator));
    if (audio.bextTimeReference)
        rows.emplace_back(QStringLiteral("BWF Time Ref"),
                          QStringLiteral("%1 samples").arg(static_cast<qulonglong>(*audio.bextTimeReference)));
    if (ixml) {
        const std::pair<const char*, const std::optional<std::string>*> texts[] = {
            {"iXML TC Rate", &ixml->timecodeRate}, {"Project", &ixml->project}, {"Tape", &ixml->tape}, {"Note", &ixml->note}};
        for (const auto& [label, text] : texts)
            if (present(*text)) rows.emplace_back(QString::fromLatin1(label), QString::fromStdString(**text));
        if (ixml->isCircled()) rows.emplace_back(QStringLiteral("Circled"), QStringLiteral("yes (recordist marked as keeper)"));
        if (ixml->isWildTrack()) rows.emplace_back(QStringLiteral("Wild Track"), QStringLiteral("yes (atmo / room tone)"));
    }
    rows.emplace_back(QStringLiteral("Path"), pathText(audio));
    return rows;
}

QWidget* makeMetadataRow(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* name = makeLabel(label, "AvenirNext-Regular", 12, dk::color::textTertiary(), row);
    name->setMinimumWidth(std::max(70, name->sizeHint().width()));
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A path may break after each folder separator, a file name after its underscores and dots;
    // other values wrap between words.
    QString shown = value;
    if (label == QLatin1String("Path")) shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
    if (label == QLatin1String("File"))
        for (const QChar mark : {QLatin1Char('_'), QLatin1Char('.')}) shown.replace(mark, QString(mark) + QChar(0x200b));
    QLabel* text = makeLabel(shown, "AvenirNext-Regular", 12, dk::DS::textActive(), row);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAccessibleName(label);
    text->setMinimumWidth(40);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QWidget* makeMoreBlock(const InspectorRowList& rows, bool open, std::function<void(bool)> toggled, QWidget* parent) {
    if (rows.empty()) return nullptr;
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QToolButton* button = foldButton(QStringLiteral("More"), block);
    button->setAccessibleName(QStringLiteral("More"));
    column->addWidget(button, 0, Qt::AlignLeft);
    auto* content = new QWidget(block);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(12, 2, 0, 0);
    list->setSpacing(2);
    for (const auto& [label, value] : rows) list->addWidget(makeMetadataRow(label, value, content));
    column->addWidget(content);
    button->setChecked(open);
    setChevron(button, open);
    content->setVisible(open);
    QObject::connect(button, &QToolButton::toggled, block, [button, content, toggled = std::move(toggled)](bool on) {
        setChevron(button, on);
        content->setVisible(on);
        if (toggled) toggled(on);
    });
    return block;
}

QWidget* makeGroupedMetadataRows(const std::map<std::string, std::string>& fields, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* sections = new QVBoxLayout(holder);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(10);
    for (const auto& section : korvel::MetadataFieldGrouping::grouped(fields)) {
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        const QString title = QString::fromUtf8(korvel::rawValue(section.group).data(),
                                                static_cast<qsizetype>(korvel::rawValue(section.group).size()));
        QLabel* heading = makeLabel(title.toUpper(), "AvenirNext-DemiBold", 12, dk::color::textTertiary(), holder);
        heading->setAccessibleName(QStringLiteral("Metadata section"));
        column->addWidget(heading);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(2);
        for (const auto& [name, value] : section.rows)
            rows->addWidget(makeMetadataRow(QString::fromStdString(name), QString::fromStdString(value), holder));
        column->addLayout(rows);
        sections->addLayout(column);
    }
    return holder;
}

QWidget* makeTracksDisclosureRow(const QStringList& tracks, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* name = makeLabel(QStringLiteral("Tracks"), "AvenirNext-Regular", 12, dk::color::textTertiary(), block);
    name->setMinimumWidth(70);
    row->addWidget(name);
    QToolButton* button = foldButton(QString::number(tracks.size()), block);
    button->setAccessibleName(QStringLiteral("Show tracks"));
    row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    QLabel* list = makeLabel(tracks.join(QLatin1Char('\n')), "AvenirNext-Regular", 12, dk::DS::textActive(), block);
    list->setAccessibleName(QStringLiteral("Tracks"));
    list->setContentsMargins(78, 0, 0, 0);
    list->setVisible(false);
    column->addWidget(list);
    setChevron(button, false);
    QObject::connect(button, &QToolButton::toggled, block, [button, list](bool on) {
        setChevron(button, on);
        list->setVisible(on);
    });
    return block;
}

}  // namespace korvel::app
