// Feeds arbitrary bytes to the readers of the session store's files: the listing record
// ("session.json"), the session's folders and groups ("folders.json", "groups.json") and the
// folder registry. Whatever reads must write back and read again equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/models/session_records.h"
#include "core/models/sync_group.h"
#include "core/platform/json_coding.h"

namespace {

template <typename Read, typename Write>
void roundTrip(const nlohmann::json& value, Read read, Write write) {
    try {
        const auto record = read(value);
        if (!(read(write(record)) == record)) std::abort();
    } catch (const korvel::JsonDecodeError&) {
    } catch (const korvel::JsonEncodeError&) {
    } catch (const korvel::JsonFileError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    using namespace korvel;
    roundTrip(value, SessionInfo::fromJson, [](const SessionInfo& info) { return info.toJson(); });
    roundTrip(value, SessionFolders::fromJson,
              [](const SessionFolders& folders) { return folders.toJson(); });
    roundTrip(value, SessionFolderInfo::listFromJson, SessionFolderInfo::listToJson);
    try {
        const auto groups = SyncGroup::listFromJson(value, JsonDateForm::iso8601WholeSeconds);
        (void)formatJson(SyncGroup::listToJson(groups, JsonDateForm::iso8601WholeSeconds),
                         JsonStyle::prettyEscapedSlashes);
    } catch (const JsonDecodeError&) {
    } catch (const JsonEncodeError&) {
    } catch (const JsonFileError&) {
    }
    return 0;
}
