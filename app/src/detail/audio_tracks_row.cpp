#include "detail/audio_tracks_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app {

namespace dk = design_kit;

namespace audio_tracks_row_parts {

QLabel* trackLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
    return label;
}

}  // namespace audio_tracks_row_parts

using namespace audio_tracks_row_parts;

QString trackCountText(std::size_t count) {
    return QStringLiteral("%1 track%2").arg(count).arg(count == 1 ? "" : "s");
}

AudioTracksRow::AudioTracksRow(bool expanded, int captionWidth, QWidget* parent)
    : QWidget(parent), expanded_(expanded) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* header = new QHBoxLayout();
    header->setSpacing(0);
    auto* caption = trackLabel(QStringLiteral("Tracks"), dk::fontNamed("AvenirNext-Regular", 12),
                               dk::color::textTertiary(), this);
    indent_ = captionWidth > 0 ? captionWidth : caption->sizeHint().width() + 4;
    caption->setFixedWidth(indent_);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(caption);
    button_ = new QToolButton(this);
    button_->setAutoRaise(true);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setFont(dk::fontNamed("AvenirNext-Regular", 12));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setAccessibleName(QStringLiteral("Recorder tracks"));
    button_->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;}").arg(dk::DS::textActive().name(QColor::HexArgb)));
    connect(button_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    header->addWidget(button_);
    header->addStretch(1);
    column->addLayout(header);
    list_ = new QWidget(this);
    lines_ = new QVBoxLayout(list_);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(2);
    column->addWidget(list_);
    rebuild();
}

void AudioTracksRow::setTracks(const std::vector<korvel::IXMLTrack>& tracks) {
    tracks_ = tracks;
    rebuild();
}

void AudioTracksRow::setExpanded(bool expanded) {
    expanded_ = expanded;
    rebuild();
}

void AudioTracksRow::rebuild() {
    button_->setText(trackCountText(tracks_.size()));
    button_->setIcon(dk::symbolIcon(expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                    dk::DS::textActive(), 9));
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    list_->setVisible(expanded_);
    if (!expanded_) return;
    QFont mono = dk::systemFont(10);
    mono.setStyleHint(QFont::Monospace);
    for (const korvel::IXMLTrack& track : tracks_) {
        auto* line = new QWidget(list_);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(indent_, 0, 0, 0);  // under the button, past the caption
        row->setSpacing(0);
        auto* channel = trackLabel(QStringLiteral("Ch %1").arg(track.channelIndex), mono, dk::color::textTertiary(), line);
        channel->setFixedWidth(36);
        row->addWidget(channel);
        auto* name = trackLabel(track.name.empty() ? QStringLiteral("—") : QString::fromStdString(track.name),
                                dk::fontNamed("AvenirNext-Regular", 12), dk::DS::textActive(), line);
        name->setAccessibleName(QStringLiteral("Track name"));
        row->addWidget(name);
        row->addStretch(1);
        lines_->addWidget(line);
    }
}

}  // namespace korvel::app
