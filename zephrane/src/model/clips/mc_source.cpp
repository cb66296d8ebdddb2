#include "zephrane/model/clips/mc_source.h"

namespace zephrane {

MCSource::MCSource(std::string angleID, SrcEnable srcEnable,
                   std::vector<AudioRoleSource> audioRoleSources, AdjustVideo adjust,
                   std::vector<FilterVideoItem> filterVideo)
    : MCSource(std::move(angleID), srcEnable, std::move(adjust)) {
    this->audioRoleSources = std::move(audioRoleSources);
    this->filterVideo = std::move(filterVideo);
}

MCSource::MCSource(std::string angleID, SrcEnable srcEnable, AdjustVideo adjust) {
    this->angleID = std::move(angleID);
    this->srcEnable = srcEnable;
    this->adjust = std::move(adjust);
}

}  // namespace zephrane
