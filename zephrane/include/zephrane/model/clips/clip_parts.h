#pragma once
// The element types the clips hold besides one another: notes, markers, metadata,
// adjustment sets, filters, timing children. Every clip header includes this one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zephrane/model/adjust/adjust_audio.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/adjust_live_drawing.h"
#include "zephrane/model/adjust/adjust_video.h"
#include "zephrane/model/adjust/audio/adjust_volume.h"
#include "zephrane/model/adjust/audio_channel_source.h"
#include "zephrane/model/adjust/audio_role_source.h"
#include "zephrane/model/annotations/marker_item.h"
#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/annotations/note.h"
#include "zephrane/model/base/id.h"
#include "zephrane/model/clips/story_elements.h"
#include "zephrane/model/clips/time_map.h"
#include "zephrane/model/filters/filter_audio.h"
#include "zephrane/model/filters/filter_video_item.h"
#include "zephrane/model/values/conform_rate.h"
#include "zephrane/values/date_time.h"
#include "zephrane/values/role.h"
#include "zephrane/values/time.h"
#include "zephrane/values/timecode.h"
#include "zephrane/xml/element.h"
