#pragma once
// The room-tone state of the open session: whether a build runs, the last room tone built and
// whether the export uses it. Not saved, not part of undo; it lives as long as the controller.
#include <optional>

#include "core/controllers/observable.h"
#include "core/services/room_tone/quiet_ambient_generator.h"

namespace korvel {

class AtmoState : public ObservableObject {
  public:
    Published<bool> isGenerating{*this, "isGenerating", false};
    Published<std::optional<AtmoResult>> result{*this, "result"};
    Published<bool> includeInExport{*this, "includeInExport", true};
};

}  // namespace korvel
