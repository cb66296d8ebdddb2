#pragma once
// "asset": one media file, or a set of representations of one media item, that clips refer
// to by id.
//
// The model is the same for every version: the file locations live in `mediaReps`, the
// overrides in `customLUTOverride` and `colorSpaceOverride`. Documents up to 1.8 keep the
// location in the asset's own "src" and "bookmark", and 1.6 documents write the overrides
// in older forms; reading converts those into the model, and writing derives them from the
// model afresh for each document, so a write never changes the asset it writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/base/id.h"
#include "zephrane/model/resources/color_space_override.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/format_attributes.h"
#include "zephrane/model/resources/lut_override.h"
#include "zephrane/model/resources/media_rep.h"
#include "zephrane/model/values/bookmark.h"
#include "zephrane/values/hertz.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

class Asset : public Element<Asset> {
  public:
    static constexpr std::string_view elementName = "asset";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Asset";

    Attribute<ID> id{this, "id"};
    Attribute<std::optional<std::string>> name{this, "name"};
    /// Becomes the representation's "sig" when a document up to 1.8 is read.
    Attribute<std::optional<std::string>> uid{this, "uid"};

  private:
    // Required up to 1.8: written even when empty (an asset without a known file).
    RareAttribute<std::string> src_{this, "src", defaultValue(""), AttributeOutput::always,
                                    upTo(FCPXMLVersion::v1_8)};

  public:
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<bool> hasVideo{this, "hasVideo", defaultValue(false)};
    Attribute<std::optional<IDREF<Format>>> format{this, "format"};
    Attribute<bool> hasAudio{this, "hasAudio", defaultValue(false)};
    Attribute<std::optional<std::int64_t>> videoSources{this, "videoSources",
                                                        from(FCPXMLVersion::v1_9)};
    Attribute<std::optional<std::int64_t>> audioSources{this, "audioSources"};
    Attribute<std::optional<std::int64_t>> audioChannels{this, "audioChannels"};
    Attribute<std::optional<Hertz>> audioRate{this, "audioRate"};

  private:
    RareAttribute<std::optional<std::string>> customLogOverride_{this, "customLogOverride",
                                                                 only(FCPXMLVersion::v1_6)};

  public:
    Attribute<std::optional<LUTOverride>> customLUTOverride{this, "customLUTOverride",
                                                            from(FCPXMLVersion::v1_7)};

  private:
    RareAttribute<std::optional<ColorSpaceOverrideV16>> colorSpaceOverrideV16_{
        this, "colorSpaceOverrideV16", xmlName("colorSpaceOverride"), only(FCPXMLVersion::v1_6)};

  public:
    Attribute<std::optional<ColorSpaceOverride>> colorSpaceOverride{this, "colorSpaceOverride",
                                                                    from(FCPXMLVersion::v1_7)};
    // The 1.6 document type has no projection override.
    RareAttribute<std::optional<ProjectionOverride>> projectionOverride{this, "projectionOverride",
                                                                        from(FCPXMLVersion::v1_7)};
    // The 1.6 document type has no stereoscopic override: written for 1.6 it is left out.
    RareAttribute<std::optional<Stereoscopic>> stereoscopicOverride{this, "stereoscopicOverride",
                                                                    from(FCPXMLVersion::v1_7)};
    RareAttribute<std::optional<std::string>> auxVideoFlags{this, "auxVideoFlags",
                                                            from(FCPXMLVersion::v1_10)};
    /// Written "heroEyeOverride", the name the format's document types give it.
    RareAttribute<std::optional<HeroEye>> heroEye{this, "heroEye", xmlName("heroEyeOverride"),
                                                  from(FCPXMLVersion::v1_13)};

  private:
    RareChild<std::optional<Bookmark>> bookmark_{this, "bookmark", upTo(FCPXMLVersion::v1_8)};

  public:
    Children<std::vector<MediaRep>> mediaReps{this, "mediaReps", ChildQuantity::atLeast(1),
                                              from(FCPXMLVersion::v1_9)};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    Asset();
    Asset(ID id, std::optional<std::string> name, std::optional<std::string> uid,
          std::optional<Time> start, std::optional<Time> duration, bool hasVideo,
          std::optional<IDREF<Format>> format, bool hasAudio,
          std::optional<std::int64_t> videoSources, std::optional<std::int64_t> audioSources,
          std::optional<std::int64_t> audioChannels, std::optional<Hertz> audioRate,
          std::optional<LUTOverride> customLUTOverride,
          std::optional<ColorSpaceOverride> colorSpaceOverride,
          std::optional<Projection> projectionOverride,
          std::optional<Stereoscopic> stereoscopicOverride,
          std::optional<std::string> auxVideoFlags, std::optional<HeroEye> heroEyeOverride,
          std::vector<MediaRep> mediaReps);

    ID resourceID() const { return id.get(); }

    /// The first representation of that kind, in list order.
    std::optional<MediaRep> mediaRep(MediaRep::Kind kind) const;

    /// After reading: the older attribute forms of 1.6 to 1.8 documents become the model.
    void afterInit(const XMLNode& element, const XMLContext& context);
    /// Writes the asset; for 1.6 to 1.8 the older forms are derived into a copy with boxes
    /// of its own, so the model itself is never changed by writing.
    void prepare(XMLNode& element, const XMLContext& context) const;
};

}  // namespace zephrane
