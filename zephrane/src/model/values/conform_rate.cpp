#include "zephrane/model/values/conform_rate.h"

#include "xml/omission_places.h"
#include "zephrane/xml/omissions.h"

namespace zephrane {

void ConformRate::prepare(XMLNode& element, const XMLContext& context) const {
    const std::optional<FrameRate> rate = srcFrameRate.get();
    if (context.version >= FCPXMLVersion::v1_13 || !rate || *rate < FrameRate::fps90) {
        writeProperties(properties(), element, context);
        return;
    }
    ConformRate written;
    written = *this;  // the same values in boxes of its own
    written.srcFrameRate = std::nullopt;
    writeProperties(written.properties(), element, context);
    detail::noteOmissionInWritten(element, "conform-rate@srcFrameRate");
}

}  // namespace zephrane
