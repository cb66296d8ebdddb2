#include "playback/level_meter_view.h"

#include <QPainter>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {
constexpr int barWidth = 10;
constexpr int barGap = 6;
constexpr int labelHeight = 14;
constexpr int padding = 6;

// Green up to −18 dBFS, yellow up to −6, red above: the usual production-sound bands.
QColor bandColor(float position) {
    if (position > (60.0f - 6.0f) / 60.0f) return dk::DS::statusError();
    if (position > (60.0f - 18.0f) / 60.0f) return dk::DS::statusWarning();
    return dk::DS::statusOK();
}
}  // namespace

LevelMeterView::LevelMeterView(korvel::playback::AudioLevelProvider& provider, QWidget* parent)
    : QWidget(parent), provider_(provider) {
    setAccessibleName(QStringLiteral("Channel meters"));
    subscription_ = provider_.objectDidChange().subscribe([this](std::string_view) {
        setAccessibleDescription(levelsText());
        update();
    });
}

QSize LevelMeterView::sizeHint() const {
    const int channels = std::max<int>(2, static_cast<int>(provider_.levels->channels.size()));
    return {padding * 2 + channels * barWidth + (channels - 1) * barGap, 140};
}

QString LevelMeterView::levelsText() const {
    const auto& levels = provider_.levels.get();
    if (levels.channels.empty()) return QStringLiteral("No audio");
    QStringList parts;
    for (const auto& channel : levels.channels) {
        parts << QStringLiteral("%1 %2 dB")
                     .arg(QString::fromStdString(levels.channelName(channel.channel)))
                     .arg(std::lround(std::max(channel.peakDB, -60.0f)));
    }
    return parts.join(QStringLiteral(", "));
}

void LevelMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), dk::withOpacity(Qt::black, 0.35));
    const auto& levels = provider_.levels.get();
    const int channels = std::max<int>(1, static_cast<int>(levels.channels.size()));
    const int barHeight = height() - 2 * padding - labelHeight;
    painter.setFont(dk::systemFont(9, QFont::DemiBold));
    for (int i = 0; i < channels; ++i) {
        const int x = padding + i * (barWidth + barGap);
        const QRectF track(x, padding, barWidth, barHeight);
        painter.fillRect(track, dk::color::chipFill());
        if (i < static_cast<int>(levels.channels.size())) {
            const auto& level = levels.channels[i];
            const double rms = std::clamp<double>(level.rms, 0, 1) * barHeight;
            const double peak = std::clamp<double>(level.peak, 0, 1) * barHeight;
            painter.fillRect(QRectF(x, track.bottom() - rms, barWidth, rms), bandColor(level.rms));
            painter.fillRect(QRectF(x, track.bottom() - peak, barWidth, 2), bandColor(level.peak).lighter(130));
            painter.setPen(dk::DS::textInactive());
            painter.drawText(QRectF(x - barGap / 2.0, track.bottom() + 2, barWidth + barGap, labelHeight),
                             Qt::AlignHCenter | Qt::AlignTop,
                             QString::fromStdString(levels.channelName(level.channel)));
        }
    }
}

}  // namespace korvel::app
