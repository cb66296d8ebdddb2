#pragma once
// The project file of the open session.
#include <filesystem>
#include <optional>

#include "core/controllers/observable.h"

namespace korvel {

class ProjectFileState : public ObservableObject {
  public:
    // The file the session was last saved to or opened from.
    Published<std::optional<std::filesystem::path>> currentURL{*this, "currentURL"};
    Published<bool> hasUnsavedChanges{*this, "hasUnsavedChanges", false};
};

}  // namespace korvel
