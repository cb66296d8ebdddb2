#include "core/models/session_records.h"

#include <gtest/gtest.h>

#include "core/platform/json_coding.h"

namespace korvel {
namespace {

const char* kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

nlohmann::json listing() {
    return {{"id", kId},
            {"name", "Day 3"},
            {"created", "2026-03-01T12:00:00Z"},
            {"modified", "2026-03-02T08:30:00Z"},
            {"groupCount", 12},
            {"lockedCount", 2}};
}

TEST(SessionRecordsTest, ListingReadsWithDefaultsAndWritesWithoutAbsentFolder) {
    const SessionInfo info = SessionInfo::fromJson(listing());
    EXPECT_EQ(info.id.toString(), kId);
    EXPECT_EQ(info.name, "Day 3");
    EXPECT_EQ(formatIso8601(info.modified), "2026-03-02T08:30:00Z");
    EXPECT_EQ(info.groupCount, 12);
    EXPECT_TRUE(info.nameAutoDerived) << "a missing flag reads as true";
    EXPECT_FALSE(info.folder.has_value());

    const nlohmann::json written = info.toJson();
    EXPECT_EQ(written.size(), 7u);
    EXPECT_FALSE(written.contains("folder"));
    EXPECT_EQ(written["nameAutoDerived"], true);

    SessionInfo named = info;
    named.folder = "Shoot";
    named.nameAutoDerived = false;
    EXPECT_EQ(SessionInfo::fromJson(named.toJson()), named);
}

TEST(SessionRecordsTest, ListingWithoutARequiredMemberOrWithFractionalDatesDoesNotRead) {
    for (const char* key : {"id", "name", "created", "modified", "groupCount", "lockedCount"}) {
        nlohmann::json value = listing();
        value.erase(key);
        EXPECT_THROW(SessionInfo::fromJson(value), JsonDecodeError) << key;
        value = listing();
        value[key] = nullptr;
        EXPECT_THROW(SessionInfo::fromJson(value), JsonDecodeError) << key << " null";
    }
    // A fraction of a second, or a date the clock cannot hold, does not read.
    for (const char* date : {"2026-03-01T12:00:00.250Z", "1003-03-01T12:00:00Z",
                             "9999-12-31T23:59:59Z"}) {
        nlohmann::json value = listing();
        value["created"] = date;
        EXPECT_THROW(SessionInfo::fromJson(value), JsonDecodeError) << date;
    }
    nlohmann::json lowerCase = listing();
    lowerCase["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    EXPECT_EQ(SessionInfo::fromJson(lowerCase).id.toString(), kId);
}

TEST(SessionRecordsTest, SessionFoldersReadAnySubsetOfMembers) {
    const SessionFolders only = SessionFolders::fromJson({{"videoFolder", "/Volumes/A/Day 3"}});
    EXPECT_EQ(only.videoFolder, "/Volumes/A/Day 3");
    EXPECT_FALSE(only.audioFolder || only.videoBookmark || only.audioBookmark);
    EXPECT_TRUE(SessionFolders{}.toJson().empty());

    const SessionFolders full{"/v", "/a", std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{}};
    EXPECT_EQ(full.toJson()["videoBookmark"], "AQID");
    EXPECT_EQ(SessionFolders::fromJson(full.toJson()), full);
}

TEST(SessionRecordsTest, FolderRegistryReadsWholeOrNotAtAll) {
    const std::vector<SessionFolderInfo> infos = {
        {"A", "lockit-1", "PFX", "Night", std::vector<uint8_t>{'{', '}'}},
        {"b", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    const nlohmann::json written = SessionFolderInfo::listToJson(infos);
    EXPECT_EQ(written[0]["activeSettingsSnapshot"], "e30=");
    EXPECT_EQ(written[1], (nlohmann::json{{"name", "b"}}));
    EXPECT_EQ(SessionFolderInfo::listFromJson(written), infos);

    nlohmann::json noName = written;
    noName[1].erase("name");
    EXPECT_THROW(SessionFolderInfo::listFromJson(noName), JsonDecodeError);
    nlohmann::json badSnapshot = written;
    badSnapshot[0]["activeSettingsSnapshot"] = "{}";
    EXPECT_THROW(SessionFolderInfo::listFromJson(badSnapshot), JsonDecodeError);
}

}  // namespace
}  // namespace korvel
