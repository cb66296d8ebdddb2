// Every annotation element against the format's document types, version by version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/element_checks.h"
#include "zephrane/model/annotations/marker_item.h"
#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/annotations/note.h"

namespace zephrane {
namespace {

TEST(AnnotationDeclarations, MatchTheDocumentTypes) {
    testing::expectDeclarationsMatchDTD<Marker, ChapterMarker, Keyword, Rating, HiddenClipMarker,
                               AnalysisMarker, Metadata, MetadataItem, MetadataArray>();
}

}  // namespace
}  // namespace zephrane
