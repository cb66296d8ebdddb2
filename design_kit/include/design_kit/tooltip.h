#pragma once
// The kit's hover tooltip: after the pointer has rested on a widget for 350 ms a small dark
// bubble appears 30 pt below it (or above, for the top edge); it vanishes as soon as the pointer
// leaves, or another window comes up (a sheet, an alert, a popover or a menu, which the bubble
// would stay behind). The bubble is drawn over the widget's window and lets clicks through.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QTimer;

namespace design_kit {

enum class Edge { top, leading, bottom, trailing };

class TooltipBubble;

class Tooltip : public QObject {
    Q_OBJECT
  public:
    static constexpr int delayMs = 350;

    // Decorates `target` (the tooltip becomes its child); also sets the target's accessible
    // description to the text.
    static Tooltip* install(QWidget* target, const QString& text,
                            std::optional<QString> shortcut = std::nullopt,
                            Edge edge = Edge::bottom);
    // The tooltip installed on `target`, if any.
    static Tooltip* of(const QWidget* target);
    ~Tooltip() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    std::optional<QString> shortcut() const { return shortcut_; }
    Edge edge() const { return edge_; }
    bool isHovering() const { return hovering_; }
    bool isShown() const;
    // The bubble while shown (for tests and screenshots).
    QWidget* bubble() const;

    // What the pointer does, for callers that track hover themselves and for tests.
    void hoverEntered();
    void hoverLeft();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Tooltip(QWidget* target, const QString& text, std::optional<QString> shortcut, Edge edge);
    void delayExpired();
    void show();
    void hide();

    QPointer<QWidget> target_;
    QString text_;
    std::optional<QString> shortcut_;
    Edge edge_;
    bool hovering_ = false;
    QPointer<TooltipBubble> bubble_;
    // While the pointer is over the widget: what notes another window coming up.
    QPointer<QObject> windowWatch_;
};

// The bubble: medium 12 pt text in white at 0.9, an optional regular 12 pt shortcut line in the
// tertiary colour 2 pt under it, padded 8 / 4, at most 220 pt wide, on an opaque rounded fill.
class TooltipBubble : public QWidget {
    Q_OBJECT
  public:
    TooltipBubble(const QString& text, std::optional<QString> shortcut, QWidget* parent);
    static constexpr int maxWidth = 220;
    static QColor fillColor();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    std::optional<QString> shortcut_;
};

}  // namespace design_kit
