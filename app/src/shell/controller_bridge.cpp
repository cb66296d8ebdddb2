#include "shell/controller_bridge.h"

namespace korvel::app {

ControllerBridge::ControllerBridge(const korvel::ObservableObject& source, QObject* parent)
    : QObject(parent) {
    subscription_ = source.objectDidChange().subscribe([this](std::string_view field) {
        emit changed(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
    });
}

}  // namespace korvel::app
