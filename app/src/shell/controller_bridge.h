#pragma once
// The one place where the controller's change announcements become Qt signals: views connect
// to `changed` and redraw from the controller's published fields, so no view subscribes to the
// controller itself or keeps a copy of what it owns.
#include <QObject>
#include <QString>

#include "core/controllers/observable.h"

namespace korvel::app {

class ControllerBridge final : public QObject {
    Q_OBJECT
  public:
    // Forwards every change `source` announces after it happened; `source` must outlive the
    // bridge or the bridge must be gone first.
    explicit ControllerBridge(const korvel::ObservableObject& source, QObject* parent = nullptr);

  signals:
    // The name of the published field that changed ("scanState", "smartAudio.results").
    void changed(const QString& field);

  private:
    korvel::Subscription subscription_;
};

}  // namespace korvel::app
