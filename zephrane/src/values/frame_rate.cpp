#include "zephrane/values/frame_rate.h"

namespace zephrane {

namespace {

struct Conform {
    FrameRate clip;
    FrameRate timeline;
    FrameRate result;
};

using R = FrameRate;
constexpr Conform conformTable[] = {
    {R::fps23_98, R::fps24, R::fps24},    {R::fps23_98, R::fps25, R::fps25},
    {R::fps23_98, R::fps50, R::fps25},    {R::fps24, R::fps23_98, R::fps23_98},
    {R::fps24, R::fps25, R::fps25},       {R::fps24, R::fps50, R::fps25},
    {R::fps25, R::fps23_98, R::fps23_98}, {R::fps25, R::fps24, R::fps24},
    {R::fps29_97, R::fps30, R::fps30},    {R::fps29_97, R::fps60, R::fps30},
    {R::fps30, R::fps29_97, R::fps29_97}, {R::fps30, R::fps59_94, R::fps29_97},
    {R::fps50, R::fps23_98, R::fps47_95}, {R::fps50, R::fps24, R::fps48},
    {R::fps59_94, R::fps30, R::fps60},    {R::fps59_94, R::fps50, R::fps60},
    {R::fps60, R::fps29_97, R::fps59_94}, {R::fps60, R::fps59_94, R::fps59_94},
    {R::fps90, R::fps30, R::fps60},       {R::fps90, R::fps60, R::fps60},
    {R::fps100, R::fps30, R::fps60},      {R::fps100, R::fps60, R::fps60},
    {R::fps119_88, R::fps30, R::fps60},   {R::fps119_88, R::fps60, R::fps60},
    {R::fps120, R::fps30, R::fps60},      {R::fps120, R::fps60, R::fps60},
};

}  // namespace

const Time& frameDuration(FrameRate rate) {
    switch (rate) {
        case FrameRate::fps23_98:
            return Time::frameAt23_98fps();
        case FrameRate::fps24:
            return Time::frameAt24fps();
        case FrameRate::fps25:
            return Time::frameAt25fps();
        case FrameRate::fps29_97:
            return Time::frameAt29_97fps();
        case FrameRate::fps30:
            return Time::frameAt30fps();
        case FrameRate::fps47_95:
            return Time::frameAt47_95fps();
        case FrameRate::fps48:
            return Time::frameAt48fps();
        case FrameRate::fps50:
            return Time::frameAt50fps();
        case FrameRate::fps59_94:
            return Time::frameAt59_94fps();
        case FrameRate::fps60:
            return Time::frameAt60fps();
        case FrameRate::fps90:
            return Time::frameAt90fps();
        case FrameRate::fps100:
            return Time::frameAt100fps();
        case FrameRate::fps119_88:
            return Time::frameAt119_88fps();
        case FrameRate::fps120:
            return Time::frameAt120fps();
    }
    return Time::frameAt24fps();
}

std::optional<FrameRate> frameRateFromFrameDuration(const Time& duration) {
    for (const auto& [rate, text] : RawValues<FrameRate>::table) {
        if (frameDuration(rate) == duration) {
            return rate;
        }
    }
    return std::nullopt;
}

std::optional<FrameRate> conformed(FrameRate clipRate, FrameRate timelineRate) {
    for (const auto& entry : conformTable) {
        if (entry.clip == clipRate && entry.timeline == timelineRate) {
            return entry.result;
        }
    }
    return std::nullopt;
}

}  // namespace zephrane
