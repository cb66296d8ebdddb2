#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/document/fcpxml.h"
#include "zephrane/fcpxml_error.h"

namespace zephrane {

// The raw bytes of a resource file.
using ResourceData = std::vector<std::byte>;

// The errors of the document sources. Parsing, model and file-system errors reach the caller
// as their own errors; these say what a source itself refused.
class FCPXMLSourceError : public Error {
  public:
    enum class Kind {
        couldNotLoadFCPXML,
        couldNotSaveFCPXML,
        couldNotLoadResource,
        couldNotSaveResource,
        pathMustBeRelative,       // an absolute resource path
        invalidURL,               // a text from which no URL was formed
        missingFCPXML,            // no document file at the document location
        mustBeLocalFile,          // a location or URL that is not a local file
        mustBeDirectory,          // a bundle location not in folder form
        pathOutsideSource,        // a path or URL that would leave the resource folder
        bundleNeedsNewerVersion,  // bundles exist from format version 1.10 on
        noFCPXMLAvailable,        // in-memory source without a document
        noResourceAvailable,      // in-memory source without that resource
        noUrlAvailable,           // in-memory sources resolve no URLs
    };

    FCPXMLSourceError(Kind kind, std::string subject, std::string detail = {});

    Kind kind() const { return kind_; }
    // The refused path, URL or location (empty where the case has none).
    const std::string& subject() const { return subject_; }

  private:
    Kind kind_;
    std::string subject_;
};

// A place where one FCPXML document lives with the resource files that belong to it, each
// addressed by a relative path such as "media/clip.mov". All operations are synchronous.
class FCPXMLSource {
  public:
    virtual ~FCPXMLSource() = default;

    virtual bool hasFCPXML() const = 0;
    virtual FCPXML loadFCPXML() const = 0;
    // Saves for the document's own version.
    void saveFCPXML(const FCPXML& document) { saveFCPXML(document, document.version); }
    virtual void saveFCPXML(const FCPXML& document, FCPXMLVersion version) = 0;

    virtual bool hasResource(std::string_view path) const = 0;
    virtual ResourceData loadResource(std::string_view path) const = 0;
    virtual void saveResource(const ResourceData& data, std::string_view path) = 0;
    // The bytes at a URL given absolute or relative to the document.
    virtual ResourceData loadURL(std::string_view url) const = 0;
};

}  // namespace zephrane
