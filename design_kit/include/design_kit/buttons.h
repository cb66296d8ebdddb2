#pragma once
// The kit's two button looks: a text button with a rounded outline that can show the active
// (accent) fill, and a circular icon button. Both strengthen their border or fill and dim to
// 0.8 opacity while pressed.
#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QString>

namespace design_kit {

struct ButtonLook {
    QColor fill;    // transparent for none
    QColor border;  // inner, 1 pt
    double opacity;
};
// The text button: accent background when active; border white at 0.15 pressed, 0.08 not.
ButtonLook korvelButtonLook(bool isActive, bool isPressed);
// The icon button: selection fill while pressed; border white at 0.08.
ButtonLook korvelIconButtonLook(bool isPressed);

class KorvelButton : public QPushButton {
    Q_OBJECT
  public:
    explicit KorvelButton(const QString& text, bool isActive = false, QWidget* parent = nullptr);
    bool isActive() const { return active_; }
    void setActive(bool active);
    // The label's colour; without one the label keeps the inherited button text colour.
    void setForeground(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool active_;
    QColor foreground_;
};

class KorvelIconButton : public QAbstractButton {
    Q_OBJECT
  public:
    // A circle of `size` points with the symbol centred; `accessibleName` is what it does.
    explicit KorvelIconButton(const QString& symbol, const QString& accessibleName,
                              double size = 32, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    double buttonSize() const { return size_; }
    void setSymbolColor(const QColor& color);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    QString symbol_;
    double size_;
    QColor symbolColor_;
};

}  // namespace design_kit
