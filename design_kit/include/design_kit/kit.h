#pragma once
// Set-up of the kit for an application: the icon theme fallback and the dark palette the kit's
// colours assume. Call once after the QApplication exists.
class QApplication;

namespace design_kit {

void initialize(QApplication& app);

// Loads the image-format plugins, as the first picture read does; safe on any thread once the
// QApplication exists.
void loadImageFormats();

}  // namespace design_kit
