#include "zephrane/source/fcpxml_source.h"

namespace zephrane {

FCPXMLSourceError::FCPXMLSourceError(Kind kind, std::string subject, std::string detail)
    : Error([&] {
          static constexpr const char* texts[] = {
              "could not load the document",
              "could not save the document",
              "could not load the resource",
              "could not save the resource",
              "the path must be relative",
              "no URL can be formed from",
              "there is no document at",
              "the location must be a local file",
              "the location must be a folder",
              "the path leads outside the document's folder",
              "bundles need format version 1.10 or later, not",
              "there is no document",
              "there is no resource at",
              "no URL can be resolved in memory:",
          };
          std::string message = texts[static_cast<int>(kind)];
          if (!subject.empty()) {
              message += " " + subject;
          }
          if (!detail.empty()) {
              message += ": " + detail;
          }
          return message;
      }()),
      kind_(kind),
      subject_(std::move(subject)) {}

}  // namespace zephrane
