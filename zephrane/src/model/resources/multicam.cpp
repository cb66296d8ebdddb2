#include "zephrane/model/resources/multicam.h"

namespace zephrane {

Multicam::Multicam(IDREF<Format> format, std::optional<Time> duration,
                   std::optional<Time> tcStart, std::optional<TcFormat> tcFormat,
                   std::optional<std::string> renderFormat, std::vector<MCAngle> angles)
    : Multicam(std::move(format), std::move(duration), std::move(tcStart), tcFormat,
               std::move(renderFormat)) {
    this->angles = std::move(angles);
}

std::optional<MCAngle> Multicam::angle(std::string_view angleID) const {
    for (const MCAngle& candidate : angles.get()) {
        if (candidate.angleID.get() == angleID) return candidate;
    }
    return std::nullopt;
}

}  // namespace zephrane
