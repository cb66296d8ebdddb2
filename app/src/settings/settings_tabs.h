#pragma once
// The content of each tab of the settings page, created anew each time its tab is shown. Every
// control writes its settings key at once; the export, the probe and the controller read the
// keys when they next run.
#include <QString>
#include <QWidget>

#include "core/services/models/model_manager.h"

namespace korvel::app {

class AppServices;

QWidget* makeOutputTab(AppServices& services);
QWidget* makeAudioTab(AppServices& services);
QWidget* makeMetadataTab(AppServices& services);
// The models tab shows the catalogue of `models` and starts, cancels and deletes its downloads.
QWidget* makeModelsTab(korvel::ModelManager& models = korvel::ModelManager::shared());
QWidget* makeDeveloperTab(AppServices& services);

// The keyboard tab: the key-binding editor of its own part of the application takes this place
// when it joins; until then a placeholder saying so.
QWidget* makeKeyboardTab(AppServices& services);

// The rate as the settings show it: as the exported document states it (23.976, 29.97, 24).
QString formattedFPS(double fps);
// "⚠ N clip(s) disagree: a, b, c, d, e, …" (the first five names); empty for none.
QString disagreementText(const std::vector<std::string>& clips);

}  // namespace korvel::app
