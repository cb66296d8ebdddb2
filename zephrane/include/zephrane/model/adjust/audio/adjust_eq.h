#pragma once
// The equaliser of a source: a preset ("adjust-EQ") or a matched equalisation
// ("adjust-matchEQ"), and the choice between them.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/model/values/data.h"
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class EQMode {
    flat,
    voiceEnhance,
    musicEnhance,
    loudness,
    humReduction,
    bassBoost,
    bassReduce,
    trebleBoost,
    trebleReduce,
};

template <>
struct RawValues<EQMode> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustEQ.Mode";
    static constexpr std::array<std::pair<EQMode, std::string_view>, 9> table{{
        {EQMode::flat, "flat"},
        {EQMode::voiceEnhance, "voice_enhance"},
        {EQMode::musicEnhance, "music_enhance"},
        {EQMode::loudness, "loudness"},
        {EQMode::humReduction, "hum_reduction"},
        {EQMode::bassBoost, "bass_boost"},
        {EQMode::bassReduce, "bass_reduce"},
        {EQMode::trebleBoost, "treble_boost"},
        {EQMode::trebleReduce, "treble_reduce"},
    }};
};

struct AdjustEQ : Element<AdjustEQ> {
    using Mode = EQMode;
    static constexpr std::string_view elementName = "adjust-EQ";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustEQ";

    Attribute<Mode> mode{this, "mode"};
    Children<std::vector<Param>> params{this, "params"};

    AdjustEQ();
    AdjustEQ(Mode mode, std::vector<Param> params) {
        this->mode = mode;
        this->params = std::move(params);
    }
};

struct AdjustMatchEQ : Element<AdjustMatchEQ> {
    static constexpr std::string_view elementName = "adjust-matchEQ";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustMatchEQ";

    Child<Data> data{this, "data"};

    AdjustMatchEQ();
    explicit AdjustMatchEQ(Data data) { this->data = std::move(data); }
};

struct AdjustAudioEQ : Choice<AdjustAudioEQ, AdjustEQ, AdjustMatchEQ> {
    using Choice::Choice;
    static constexpr std::string_view label = "[adjust audio EQ]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustAudioEQ";
};

}  // namespace zephrane
