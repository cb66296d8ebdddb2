#pragma once
// "sequence": the timeline of a project or of a media resource, with exactly one spine.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/annotations/note.h"
#include "zephrane/model/base/id.h"
#include "zephrane/model/containers/audio_rate.h"
#include "zephrane/model/containers/spine.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/values/render_color_space.h"
#include "zephrane/values/time.h"
#include "zephrane/values/timecode.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class SequenceAudioLayout { mono, stereo, surround };

template <>
struct RawValues<SequenceAudioLayout> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Sequence.AudioLayout";
    static constexpr std::array<std::pair<SequenceAudioLayout, std::string_view>, 3> table{{
        {SequenceAudioLayout::mono, "mono"},
        {SequenceAudioLayout::stereo, "stereo"},
        {SequenceAudioLayout::surround, "surround"},
    }};
};

class Sequence : public Element<Sequence> {
  public:
    using AudioLayout = SequenceAudioLayout;
    static constexpr std::string_view elementName = "sequence";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Sequence";

    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<IDREF<Format>> format{this, "format"};
    Attribute<std::optional<Time>> tcStart{this, "tcStart"};
    Attribute<std::optional<TcFormat>> tcFormat{this, "tcFormat"};
    Attribute<std::optional<AudioLayout>> audioLayout{this, "audioLayout"};
    /// Reads 48k while unset; written whenever a rate is stored, 48k included.
    Attribute<AudioRate> audioRate{this, "audioRate", defaultValue(AudioRate::at48k),
                                   AttributeOutput::always};
    Attribute<std::optional<std::string>> renderFormat{this, "renderFormat"};
    RareAttribute<std::optional<std::string>> keywords{this, "keywords"};

  private:
    // Kept from 1.6 documents so that they are written back unchanged.
    Attribute<std::optional<RenderColorSpace>> renderColorSpace_{
        this, "_renderColorSpace", xmlName("renderColorSpace"), only(FCPXMLVersion::v1_6)};

  public:
    RareChild<std::optional<Note>> note{this, "note"};
    Child<Spine> spine{this, "spine"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    Sequence();
    Sequence(std::optional<Time> duration, IDREF<Format> format, std::optional<Time> tcStart,
             std::optional<TcFormat> tcFormat, std::optional<AudioLayout> audioLayout,
             AudioRate audioRate, std::optional<std::string> renderFormat,
             std::optional<std::string> keywords, Spine spine) {
        this->duration = std::move(duration);
        this->format = std::move(format);
        this->tcStart = std::move(tcStart);
        this->tcFormat = tcFormat;
        this->audioLayout = audioLayout;
        this->audioRate = audioRate;
        this->renderFormat = std::move(renderFormat);
        this->keywords = std::move(keywords);
        this->spine = std::move(spine);
    }
};

}  // namespace zephrane
