#include "adjust/set_holders.h"

#include "zephrane/xml/box_making.h"

namespace zephrane::set_holders {

ClipHolder::ClipHolder() = default;
VideoHolder::VideoHolder() = default;
MulticamClipHolder::MulticamClipHolder() = default;
LiveDrawingHolder::LiveDrawingHolder() = default;

}  // namespace zephrane::set_holders
