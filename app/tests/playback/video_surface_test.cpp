#include <gtest/gtest.h>

#include <QImage>

#include "playback/video_surface.h"

namespace korvel::app::video_surface_test {

// A 16:9 picture, left half red and right half blue, as the decoder hands it out.
std::shared_ptr<korvel::playback::VideoFrame> redBlueFrame() {
    auto frame = std::make_shared<korvel::playback::VideoFrame>();
    frame->width = 32;
    frame->height = 18;
    frame->stride = 32 * 4;
    frame->bgra.resize(size_t(frame->stride) * 18);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &frame->bgra[size_t(y * frame->stride + x * 4)];
            p[0] = x < 16 ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = x < 16 ? 255 : 0;  // red
            p[3] = 255;
        }
    }
    return frame;
}

TEST(VideoSurface, PaintsThePictureToFitWithBlackBars) {
    VideoSurface surface;
    surface.resize(320, 320);
    const QImage empty = surface.grab().toImage();
    EXPECT_EQ(QColor(empty.pixel(160, 160)), QColor(Qt::black));

    surface.setFrame(redBlueFrame());
    EXPECT_EQ(surface.pictureRect(), QRectF(0, 70, 320, 180));
    const QImage shown = surface.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(80, 160)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(240, 160)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(160, 30)), QColor(Qt::black));   // bar above
    EXPECT_EQ(QColor(shown.pixel(160, 290)), QColor(Qt::black));  // bar below

    // While the next picture is decoded the last one stays.
    surface.setFrame(nullptr);
    EXPECT_NE(surface.frame(), nullptr);
}

}  // namespace korvel::app::video_surface_test
