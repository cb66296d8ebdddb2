#include "zephrane/model/resources/asset.h"

#include "xml/omission_places.h"
#include "zephrane/xml/omissions.h"

namespace zephrane {

Asset::Asset(ID id, std::optional<std::string> name, std::optional<std::string> uid,
             std::optional<Time> start, std::optional<Time> duration, bool hasVideo,
             std::optional<IDREF<Format>> format, bool hasAudio,
             std::optional<std::int64_t> videoSources, std::optional<std::int64_t> audioSources,
             std::optional<std::int64_t> audioChannels, std::optional<Hertz> audioRate,
             std::optional<LUTOverride> customLUTOverride,
             std::optional<ColorSpaceOverride> colorSpaceOverride,
             std::optional<Projection> projectionOverride,
             std::optional<Stereoscopic> stereoscopicOverride,
             std::optional<std::string> auxVideoFlags, std::optional<HeroEye> heroEyeOverride,
             std::vector<MediaRep> mediaReps) {
    this->id = std::move(id);
    this->name = std::move(name);
    this->uid = std::move(uid);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->hasVideo = hasVideo;
    this->format = std::move(format);
    this->hasAudio = hasAudio;
    this->videoSources = videoSources;
    this->audioSources = audioSources;
    this->audioChannels = audioChannels;
    this->audioRate = audioRate;
    this->customLUTOverride = std::move(customLUTOverride);
    this->colorSpaceOverride = std::move(colorSpaceOverride);
    if (projectionOverride) {
        this->projectionOverride = static_cast<ProjectionOverride>(*projectionOverride);
    }
    this->stereoscopicOverride = stereoscopicOverride;
    this->auxVideoFlags = std::move(auxVideoFlags);
    this->heroEye = heroEyeOverride;
    this->mediaReps = std::move(mediaReps);
}

std::optional<MediaRep> Asset::mediaRep(MediaRep::Kind kind) const {
    for (const MediaRep& rep : mediaReps.get()) {
        if (rep.kind.get() == kind) return rep;
    }
    return std::nullopt;
}

void Asset::afterInit(const XMLNode&, const XMLContext& context) {
    if (context.version == FCPXMLVersion::v1_6) {
        // The older forms become the model. Only a log name that is no built-in log override
        // has no model form; it stays with the asset so that a 1.6 write can give it back.
        if (std::optional<std::string> logName = customLogOverride_.get()) {
            customLUTOverride = LUTOverride::findLogOverride(*logName);
            if (customLUTOverride.get()) customLogOverride_.reset();
        }
        if (std::optional<ColorSpaceOverrideV16> older = colorSpaceOverrideV16_.get()) {
            colorSpaceOverride = zephrane::colorSpaceOverride(*older);
            colorSpaceOverrideV16_.reset();
        }
    }
    if (context.version <= FCPXMLVersion::v1_8) {
        mediaReps = std::vector<MediaRep>{MediaRep(MediaRep::Kind::original, uid.get(), src_.get(),
                                                   std::nullopt, bookmark_.get())};
        src_.reset();  // reads as its default, "", with nothing kept
        bookmark_.reset();
    }
}

void Asset::prepare(XMLNode& element, const XMLContext& context) const {
    if (context.version > FCPXMLVersion::v1_8) {
        // The older forms hold nothing of their own here, but for a 1.6 log name that is no
        // built-in override: no later version can hold it, and it is counted as left out.
        std::vector<const PropertyBox*> mapped{&src_.box(), &bookmark_.box(),
                                               &colorSpaceOverrideV16_.box()};
        if (!customLogOverride_.get()) mapped.push_back(&customLogOverride_.box());
        writeProperties(properties(), element, context, mapped);
        return;
    }
    Asset written;
    written = *this;  // the same values in boxes of its own
    if (context.version == FCPXMLVersion::v1_6) {
        // A log override is written by name; an unrecognised name read from a 1.6 document
        // is given back while no override has taken its place.
        std::optional<LUTOverride> lut = customLUTOverride.get();
        if (lut && lut->isLog()) {
            written.customLogOverride_ = lut->name();
        } else if (lut) {
            written.customLogOverride_.reset();
        }
        std::optional<ColorSpaceOverride> space = colorSpaceOverride.get();
        written.colorSpaceOverrideV16_ = space ? colorSpaceOverrideV16(*space) : std::nullopt;
    }
    std::optional<MediaRep> original = mediaRep(MediaRep::Kind::original);
    written.src_ = original ? original->src.get() : std::string();
    written.bookmark_ = original ? original->bookmark.get() : std::nullopt;
    // The first original representation becomes "src"; the others have no form here.
    std::vector<const PropertyBox*> mapped{&written.mediaReps.box()};
    if (context.version == FCPXMLVersion::v1_6) {
        const std::optional<LUTOverride> lut = customLUTOverride.get();
        if (lut && lut->isLog()) mapped.push_back(&written.customLUTOverride.box());
        if (written.colorSpaceOverrideV16_.get()) mapped.push_back(&written.colorSpaceOverride.box());
    }
    writeProperties(written.properties(), element, context, mapped);
    detail::noteOmissionInWritten(element, "media-rep",
                                  mediaReps.get().size() - (original ? 1 : 0));
}

}  // namespace zephrane
