#include "zephrane/model/library/project.h"

namespace zephrane {

Project::Project(std::optional<std::string> name, std::optional<std::string> uid,
                 std::optional<ID> id, std::optional<DateTime> modDate, Sequence sequence) {
    this->name = std::move(name);
    this->uid = std::move(uid);
    this->id = std::move(id);
    this->modDate = std::move(modDate);
    this->sequence = std::move(sequence);
}

Project::Project(std::optional<std::string> name, std::optional<std::string> uid,
                 std::optional<ID> id, std::optional<DateTime> modDate,
                 std::optional<Time> duration, IDREF<Format> format, std::optional<Time> tcStart,
                 std::optional<TcFormat> tcFormat, std::vector<SpineItem> items)
    : Project(std::move(name), std::move(uid), std::move(id), std::move(modDate),
              Sequence(std::move(duration), std::move(format), std::move(tcStart), tcFormat,
                       std::nullopt, AudioRate::at48k, std::nullopt, std::nullopt,
                       Spine(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::move(items)))) {}

}  // namespace zephrane
