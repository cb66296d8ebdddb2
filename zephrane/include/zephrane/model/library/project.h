#pragma once
// "project": an edit whose content is exactly one sequence. The common timeline values can
// be read and changed on the project itself; they live in its sequence.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/containers/sequence.h"
#include "zephrane/values/date_time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

class Project : public Element<Project> {
  public:
    static constexpr std::string_view elementName = "project";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Project";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<std::string>> uid{this, "uid"};
    /// The id by which a media resource's project reference names this project.
    Attribute<std::optional<ID>> id{this, "id"};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    Child<Sequence> sequence{this, "sequence"};

    Project();
    Project(std::optional<std::string> name, std::optional<std::string> uid, std::optional<ID> id,
            std::optional<DateTime> modDate, Sequence sequence);
    /// Builds the sequence (48 kHz audio, nothing else beyond the arguments) and its spine.
    Project(std::optional<std::string> name, std::optional<std::string> uid, std::optional<ID> id,
            std::optional<DateTime> modDate, std::optional<Time> duration, IDREF<Format> format,
            std::optional<Time> tcStart, std::optional<TcFormat> tcFormat,
            std::vector<SpineItem> items);

    // The sequence's values; setting one changes the project's own sequence.
    IDREF<Format> format() const { return sequence->format.get(); }
    void setFormat(IDREF<Format> value) { sharedSequence().format = std::move(value); }
    std::optional<Time> duration() const { return sequence->duration.get(); }
    void setDuration(std::optional<Time> value) { sharedSequence().duration = std::move(value); }
    std::optional<Time> tcStart() const { return sequence->tcStart.get(); }
    void setTcStart(std::optional<Time> value) { sharedSequence().tcStart = std::move(value); }
    std::optional<TcFormat> tcFormat() const { return sequence->tcFormat.get(); }
    void setTcFormat(std::optional<TcFormat> value) { sharedSequence().tcFormat = value; }
    /// The items of the sequence's spine.
    std::vector<SpineItem> items() const { return sequence->spine->items.get(); }
    void setItems(std::vector<SpineItem> value) {
        Spine spine = sequence->spine.get();
        spine.items = std::move(value);
    }

  private:
    // A copy of the sequence value shares its boxes, so setting through it sets the project's.
    Sequence sharedSequence() const { return sequence.get(); }
};

}  // namespace zephrane
