// The timecode box, the lock hatch and the zoom badge as a person sees them.
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "timeline/timeline_overlays.h"
#include "support/user_input.h"

namespace korvel::app {
namespace overlays_testing {

int pixelsNear(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                                 std::abs(c.blue() - color.blue()) < 60 ? 1 : 0;
        }
    }
    return count;
}

TEST(TimelineOverlaysTest, TimecodeBoxGrowsANudgeLineInYellow) {
    TimecodeOverlayView box;
    box.setLines({"01:01:01:12", "\u2014", std::nullopt});
    const int twoLines = box.sizeHint().height();
    box.resize(box.sizeHint());
    EXPECT_EQ(pixelsNear(box.grab().toImage(), QColor(255, 214, 10)), 0);
    box.setLines({"01:01:01:12", "00:59:59:00", std::string("+1f")});
    EXPECT_GT(box.sizeHint().height(), twoLines);
    box.resize(box.sizeHint());
    EXPECT_GT(pixelsNear(box.grab().toImage(), QColor(255, 214, 10)), 0);
    EXPECT_TRUE(box.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TimelineOverlaysTest, LockHatchCoversTheWholeArea) {
    LockedOverlay hatch;
    hatch.resize(64, 32);
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    hatch.render(&image);
    // Every 8-pt stretch of every row is crossed by a diagonal.
    for (int y = 0; y < 32; y += 4) {
        for (int x0 = 0; x0 + 8 <= 64; x0 += 8) {
            bool crossed = false;
            for (int x = x0; x < x0 + 8; ++x) crossed |= qAlpha(image.pixel(x, y)) > 0;
            EXPECT_TRUE(crossed) << x0 << "," << y;
        }
    }
}

TEST(TimelineOverlaysTest, ZoomBadgeShowsOnlyWhileZoomedIn) {
    QWidget timeline;
    ZoomBadge& badge = *new ZoomBadge(&timeline);
    timeline.show();
    EXPECT_FALSE(badge.isVisible());
    badge.setZoomScale(1.25);
    EXPECT_TRUE(badge.isVisible());
    EXPECT_EQ(badge.text(), "125%");
    badge.setZoomScale(1.0005);
    EXPECT_FALSE(badge.isVisible());
    badge.setZoomScale(2.5);
    QSignalSpy fit(&badge, &ZoomBadge::fitRequested);
    EXPECT_TRUE(testing::click(badge.fitButton()));
    EXPECT_EQ(fit.count(), 1);
    EXPECT_EQ(badge.fitButton()->accessibleName(), "Fit zoom");
}

}  // namespace overlays_testing
}  // namespace korvel::app
