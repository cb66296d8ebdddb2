#include "core/models/session_records.h"

#include "models/store_record_json.h"

namespace korvel {

nlohmann::json SessionInfo::toJson() const { return StoreJsonWriter::encode(*this); }

SessionInfo SessionInfo::fromJson(const nlohmann::json& value) {
    return StoreJsonReader::decode(value, SessionInfo{});
}

nlohmann::json SessionFolders::toJson() const { return StoreJsonWriter::encode(*this); }

SessionFolders SessionFolders::fromJson(const nlohmann::json& value) {
    return StoreJsonReader::decode(value, SessionFolders{});
}

nlohmann::json SessionFolderInfo::listToJson(const std::vector<SessionFolderInfo>& infos) {
    nlohmann::json list = nlohmann::json::array();
    for (const SessionFolderInfo& info : infos) list.push_back(StoreJsonWriter::encode(info));
    return list;
}

std::vector<SessionFolderInfo> SessionFolderInfo::listFromJson(const nlohmann::json& value) {
    return JsonObjectReader::decodeJsonArray(value, [](const nlohmann::json& info) {
        return StoreJsonReader::decode(info, SessionFolderInfo{});
    });
}

}  // namespace korvel
