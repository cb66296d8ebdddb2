#pragma once
// "audio-channel-source": how a clip uses some source channels of its media: the channels,
// their outputs and role, a range, the audio adjustments, filters and mutes.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zephrane/model/adjust/adjust_audio_enhanced.h"
#include "zephrane/model/clips/mute.h"
#include "zephrane/model/filters/filter_audio.h"
#include "zephrane/values/output_channel.h"
#include "zephrane/values/role.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct AudioChannelSource : Element<AudioChannelSource> {
    static constexpr std::string_view elementName = "audio-channel-source";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AudioChannelSource";

    /// Written "1, 2"; read at commas with the spaces around them dropped.
    Attribute<std::vector<std::int64_t>> srcCh{this, "srcCh",
                                               defaultValue(std::vector<std::int64_t>())};
    Attribute<std::vector<OutputChannel>> outCh{this, "outCh",
                                                defaultValue(std::vector<OutputChannel>())};
    Attribute<std::optional<AudioRole>> role{this, "role"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<bool> active{this, "active", defaultValue(true)};
    Embedded<AdjustAudioEnhanced> adjust{this, "adjust"};
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};
    Children<std::vector<Mute>> mutes{this, "mutes"};

    AudioChannelSource();
};

}  // namespace zephrane
