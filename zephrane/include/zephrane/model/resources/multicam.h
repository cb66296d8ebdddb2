#pragma once
// "multicam": a multicam source defined inside the document.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/base/id.h"
#include "zephrane/model/clips/story_elements.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/values/render_color_space.h"
#include "zephrane/values/time.h"
#include "zephrane/values/timecode.h"
#include "zephrane/xml/element.h"

namespace zephrane {

class Multicam : public Element<Multicam> {
  public:
    static constexpr std::string_view elementName = "multicam";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Multicam";

    Attribute<IDREF<Format>> format{this, "format"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<std::optional<Time>> tcStart{this, "tcStart"};
    Attribute<std::optional<TcFormat>> tcFormat{this, "tcFormat"};
    Attribute<std::optional<std::string>> renderFormat{this, "renderFormat"};

  private:
    // Kept from 1.6 documents so that they are written back unchanged.
    Attribute<std::optional<RenderColorSpace>> renderColorSpace_{
        this, "_renderColorSpace", xmlName("renderColorSpace"), only(FCPXMLVersion::v1_6)};

  public:
    /// The camera angles, in order.
    Children<std::vector<MCAngle>> angles{this, "angles"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    Multicam();
    Multicam(IDREF<Format> format, std::optional<Time> duration, std::optional<Time> tcStart,
             std::optional<TcFormat> tcFormat, std::optional<std::string> renderFormat) {
        this->format = std::move(format);
        this->duration = std::move(duration);
        this->tcStart = std::move(tcStart);
        this->tcFormat = tcFormat;
        this->renderFormat = std::move(renderFormat);
    }
    Multicam(IDREF<Format> format, std::optional<Time> duration, std::optional<Time> tcStart,
             std::optional<TcFormat> tcFormat, std::optional<std::string> renderFormat,
             std::vector<MCAngle> angles);

    /// The first angle whose identifier is exactly `angleID`.
    std::optional<MCAngle> angle(std::string_view angleID) const;
};

}  // namespace zephrane

// Angles hold clips that may refer to multicam media (clips/story_elements.h).
#include "zephrane/model/clips/mc_angle.h"
