#pragma once
// The window's own close, minimise and zoom buttons for a frameless window, and the grabber
// that moves the window when dragged. The lights act on the window that hosts them, found when
// they are placed in it.
#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

namespace design_kit {

class TrafficLight;

class TrafficLights : public QWidget {
    Q_OBJECT
  public:
    explicit TrafficLights(QWidget* parent = nullptr);

    static const QColor& idleColor();    // white at 0.22
    static const QColor& redColor();     // 1.0, 0.373, 0.341
    static const QColor& yellowColor();  // 0.996, 0.737, 0.18
    static const QColor& greenColor();   // 0.157, 0.784, 0.251

    bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);
    // The hosting window, known once the group is shown in it.
    QWidget* hostWindow() const { return window_; }

    QAbstractButton* closeButton() const;
    QAbstractButton* minimizeButton() const;
    QAbstractButton* zoomButton() const;

    QSize sizeHint() const override { return {52, 12}; }

  protected:
    bool event(QEvent* event) override;

  private:
    void grabWindow();
    QPointer<QWidget> window_;
    bool hovering_ = false;
    TrafficLight* lights_[3];
};

// A transparent area that moves its window when dragged and zooms it on a double click
// (a title bar's behaviour, for windows without one).
class WindowGrabber : public QWidget {
    Q_OBJECT
  public:
    explicit WindowGrabber(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Zooms a window: maximised to normal, otherwise maximised.
void zoomWindow(QWidget* window);

}  // namespace design_kit
