#pragma once
// Set-up of the kit for an application: the icon theme fallback and the dark palette the kit's
// colours assume. Call once after the QApplication exists.
class QApplication;

namespace design_kit {

void initialize(QApplication& app);

}  // namespace design_kit
