#pragma once
// A window that shows every component of the kit in its states, to be looked at in a
// screenshot.
#include <memory>

class QWidget;

namespace design_kit {

std::unique_ptr<QWidget> makeGalleryWindow();

}  // namespace design_kit
