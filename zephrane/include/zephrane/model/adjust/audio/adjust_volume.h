#pragma once
// "adjust-volume": the gain of a clip's audio, optionally animated through parameters.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/values/decibels.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct AdjustVolume : Element<AdjustVolume> {
    static constexpr std::string_view elementName = "adjust-volume";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustVolume";

    /// A text that is no decibel value ("3", without "dB") reads as 0dB.
    Attribute<Decibels> amount{this, "amount", defaultValue(Decibels{0})};
    Children<std::vector<Param>> params{this, "params"};

    AdjustVolume();
    AdjustVolume(Decibels amount, std::vector<Param> params) {
        this->amount = amount;
        this->params = std::move(params);
    }

    /// The volume adjustment for a clip's master gain: none at 0.01 dB or less in
    /// magnitude, else the gain rounded to hundredths of a decibel (halves away from zero).
    static std::optional<AdjustVolume> forMasterGain(double gainDB);
};

/// A level rounded to hundredths, halves away from zero, judged on the shortest decimal
/// text of the number (0.015 gives 0.02 although its binary value lies just below).
double roundedToHundredths(double value);

}  // namespace zephrane
