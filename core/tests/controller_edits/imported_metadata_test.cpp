// Taking imported metadata off one clip or all clips.
#include <map>
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace korvel::testing {
namespace {

using Fields = std::map<std::string, std::string>;

TEST_F(ControllerTest, ClearingMetadataTakesOnlyTheChosenKind) {
    auto& c = controller();
    auto both = group("A.mov");
    both.aleMetadata = Fields{{"Scene", "4"}};
    both.lockitMetadata = Fields{{"scene", "4"}};
    both.clipName = "4-1";
    auto lockitOnly = group("B.mov");
    lockitOnly.lockitMetadata = Fields{{"take", "2"}};
    auto emptyMap = group("C.mov");
    emptyMap.aleMetadata = Fields{};
    c.syncGroups.set({both, lockitOnly, emptyMap});

    c.clearALEMetadata(groupAt(1).id);  // nothing to clear, still a step
    c.clearALEMetadata(groupAt(2).id);
    EXPECT_EQ(groupAt(2).aleMetadata, Fields{});  // an empty map stays an empty map
    c.clearALEMetadata(groupAt(0).id);
    EXPECT_FALSE(groupAt(0).aleMetadata);
    EXPECT_TRUE(groupAt(0).hasLockitMetadata());
    EXPECT_EQ(groupAt(0).clipName, "4-1");
    EXPECT_EQ(c.undoManager.undoCount(), 3u);

    EXPECT_EQ(c.clearALEMetadataForAllClips(), 0);
    EXPECT_EQ(c.undoManager.undoActionName(), "Clear ALE Metadata (All)");
    EXPECT_EQ(c.lockitMetadataClipCount(), 2u);
    EXPECT_EQ(c.clearLockitMetadataForAllClips(), 2);
    EXPECT_EQ(c.lockitMetadataClipCount(), 0u);
    c.undo();
    EXPECT_EQ(c.lockitMetadataClipCount(), 2u);
}

}  // namespace
}  // namespace korvel::testing
