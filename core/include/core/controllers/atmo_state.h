#pragma once
// The room-tone state of the open session.
#include "core/controllers/observable.h"

namespace korvel {

class AtmoState : public ObservableObject {
  public:
};

}  // namespace korvel
