// The lanes that keep the picture they drew: a repaint through the picture looks as painting
// afresh does, and a change of input is never hidden behind an old picture.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <memory>

#include "timeline/channel_row_views.h"
#include "timeline/timeline_lane_views.h"

namespace korvel::app {
namespace kept_layer_testing {

std::vector<korvel::BlockDecision> routedBlocks() {
    std::vector<korvel::BlockDecision> blocks;
    for (int i = 0; i < 40; ++i) {
        korvel::BlockDecision block;
        block.startSeconds = i * 0.5;
        block.endSeconds = block.startSeconds + 0.5;
        block.activeTrack = 1 + (i / 3) % 3;
        block.kind = korvel::BlockKind::lav;
        block.gainMultiplier = 0.4 + (i % 5) * 0.3;
        blocks.push_back(block);
    }
    return blocks;
}

// The widget rendered over an opaque backdrop, as a window would show it.
QImage shown(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 34, 40));
    widget.render(&image);
    return image;
}

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

struct LayerCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(double originX)> make;
    // Moves the recording along the view, as a scroll does.
    std::function<void(QWidget&, double originX)> move;
};

TEST(KeptLayerTest, PictureLooksAsPaintingAfreshAndFollowsEveryChange) {
    const QSize size(400, 40);
    const std::vector<LayerCase> cases = {
        {"envelope",
         [&](double originX) {
             auto view = std::make_unique<VolumeEnvelopeView>();
             view->resize(size);
             view->setEnvelope(routedBlocks(), 2, 20, -12);
             view->setAxis(RecordingAxis{originX, 21.7});
             return view;
         },
         [](QWidget& w, double originX) { static_cast<VolumeEnvelopeView&>(w).setAxis(RecordingAxis{originX, 21.7}); }},
        {"activity mask",
         [&](double originX) {
             auto view = std::make_unique<ChannelActiveSegmentMask>();
             view->resize(size);
             view->setMask(routedBlocks(), 2, 20, {});
             view->setAxis(RecordingAxis{originX, 21.7});
             return view;
         },
         [](QWidget& w, double originX) {
             static_cast<ChannelActiveSegmentMask&>(w).setAxis(RecordingAxis{originX, 21.7});
         }},
        {"best channel",
         [&](double originX) {
             auto view = std::make_unique<BestChannelOverlayView>();
             view->resize(size);
             BestChannelOverlayView::Params params;
             for (int i = 0; i < 80; ++i) params.segments.push_back({i * 0.25, i * 0.25 + 0.25, 1 + (i / 5) % 3});
             params.audioDurationSeconds = 20;
             params.modeLabel = QStringLiteral("PER WINDOW");
             view->setParams(params.onAxis(RecordingAxis{originX, 21.7}, size.width()));
             return view;
         },
         [](QWidget& w, double originX) {
             auto& view = static_cast<BestChannelOverlayView&>(w);
             BestChannelOverlayView::Params params = view.params();
             params.audioStartOnTimelineSeconds = originX / 21.7;
             view.setParams(params);
         }},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = c.make(3.4);
        const QImage afresh = shown(*view);
        const QImage kept = shown(*view);   // draws the picture
        const QImage again = shown(*view);  // copies it
        EXPECT_LE(largestDifference(afresh, kept), 2);
        EXPECT_EQ(kept, again);

        // Moved: every paint shows the new place, never the picture of the old one.
        c.move(*view, 57.1);
        const QImage moved = shown(*view);
        const QImage movedKept = shown(*view);
        const QImage expected = shown(*c.make(57.1));
        EXPECT_EQ(moved, expected);
        EXPECT_LE(largestDifference(movedKept, expected), 2);
        EXPECT_GT(largestDifference(movedKept, again), 20);

        // A new size draws afresh at that size.
        view->resize(300, 40);
        const QImage smaller = shown(*view);
        EXPECT_EQ(smaller.size(), QSize(300, 40));
        EXPECT_LE(largestDifference(shown(*view), smaller), 2);
    }
}

}  // namespace kept_layer_testing
}  // namespace korvel::app
