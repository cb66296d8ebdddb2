#include "zephrane/model/adjust/audio_role_source.h"

namespace zephrane {

void AudioRoleSource::afterInit(const XMLNode&, const XMLContext&) {
    if (adjust->voiceIsolation.hasValue() && adjust->voiceIsolation.get()) return;
    adjust->voiceIsolation = voiceIsolationFix314_.get();
    voiceIsolationFix314_ = std::nullopt;
}

}  // namespace zephrane
