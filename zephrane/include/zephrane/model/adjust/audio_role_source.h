#pragma once
// "audio-role-source": how a synchronized clip, multicam source or reference clip uses the
// audio of one role: a range, the audio adjustments, filters and mutes.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/adjust/adjust_audio_enhanced.h"
#include "zephrane/model/clips/mute.h"
#include "zephrane/model/filters/filter_audio.h"
#include "zephrane/values/role.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

class AudioRoleSource : public Element<AudioRoleSource> {
  public:
    static constexpr std::string_view elementName = "audio-role-source";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AudioRoleSource";

    Attribute<AudioRole> role{this, "role"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<bool> active{this, "active", defaultValue(true)};
    Embedded<AdjustAudioEnhanced> adjust{this, "adjust"};

  private:
    // Documents of 1.11 may carry the voice isolation after the panner; afterInit moves it
    // into the set.
    Child<std::optional<AdjustVoiceIsolation>> voiceIsolationFix314_{this, "voiceIsolationFix314",
                                                                     only(FCPXMLVersion::v1_11)};

  public:
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};
    Children<std::vector<Mute>> mutes{this, "mutes"};

    AudioRoleSource();
    AudioRoleSource(AudioRole role, std::optional<Time> start, std::optional<Time> duration,
                    bool enabled, bool active, const AdjustAudioEnhanced& adjust) {
        this->role = std::move(role);
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->enabled = enabled;
        this->active = active;
        this->adjust = adjust;
    }

    /// Moves a voice isolation read after the panner into the set, unless the set already
    /// holds one.
    void afterInit(const XMLNode& element, const XMLContext& context);
};

}  // namespace zephrane
