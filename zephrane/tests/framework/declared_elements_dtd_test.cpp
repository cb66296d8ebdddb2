// The declarations of the library's element types against the format's DTDs, for every
// version: each attribute and child an element type declares for a version must be one
// the DTD of that version gives the element. Element types join as they are written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fcpxml_dtd.h"

#if __has_include("zephrane/model/values/conform_rate.h")
#include "zephrane/model/values/conform_rate.h"
#define ZEPHRANE_HAS_CONFORM_RATE 1
#endif
#if __has_include("zephrane/model/resources/resources.h") && \
                  __has_include("zephrane/model/resources/asset.h")
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/locator.h"
#include "zephrane/model/resources/media.h"
#include "zephrane/model/resources/media_rep.h"
#include "zephrane/model/resources/resources.h"
#define ZEPHRANE_HAS_RESOURCES 1
#endif
#if __has_include("zephrane/model/library/library.h") && \
                  __has_include("zephrane/model/containers/spine.h")
#include "zephrane/model/containers/sequence.h"
#include "zephrane/model/containers/spine.h"
#include "zephrane/model/library/collection_folder.h"
#include "zephrane/model/library/event.h"
#include "zephrane/model/library/import_options.h"
#include "zephrane/model/library/keyword_collection.h"
#include "zephrane/model/library/library.h"
#include "zephrane/model/library/project.h"
#define ZEPHRANE_HAS_LIBRARY 1
#endif

namespace zephrane::testing {
namespace {

template <class... Types>
std::vector<std::string> mismatchesOf(FCPXMLVersion version) {
    std::vector<std::string> all;
    (
        [&] {
            for (std::string& m : dtdMismatches<Types>(version)) all.push_back(std::move(m));
        }(),
        ...);
    return all;
}

/// Differences the model keeps on purpose (reported for review): none today.
const std::set<std::string> knownDifferences = {};

TEST(DeclaredElementsDTD, DeclarationsAgreeWithTheFormat) {
    for (FCPXMLVersion version : allFCPXMLVersions) {
        SCOPED_TRACE(rawValue(version));
        std::vector<std::string> mismatches;
#ifdef ZEPHRANE_HAS_CONFORM_RATE
        for (auto& m : mismatchesOf<ConformRate>(version)) mismatches.push_back(m);
#endif
#ifdef ZEPHRANE_HAS_RESOURCES
        for (auto& m :
             mismatchesOf<Asset, Effect, Format, Locator, Media, MediaRep, Resources>(version)) {
            mismatches.push_back(m);
        }
#endif
#ifdef ZEPHRANE_HAS_LIBRARY
        for (auto& m :
             mismatchesOf<Library, Event, CollectionFolder, KeywordCollection, ImportOptions,
                          ImportOption, Project, Sequence, Spine>(version)) {
            mismatches.push_back(m);
        }
#endif
        std::erase_if(mismatches,
                      [](const std::string& m) { return knownDifferences.contains(m); });
        EXPECT_THAT(mismatches, ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace zephrane::testing
