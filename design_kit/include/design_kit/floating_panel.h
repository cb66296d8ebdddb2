#pragma once
// Card-style panels that float over a window's content: the floating panel (title, optional
// symbol, optional expand and close buttons), the kit's glass section (the same without
// buttons), a fixed-width column that stacks them along an edge, and the panel toggle button.
#include <QColor>
#include <QString>
#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;
class QPropertyAnimation;

namespace design_kit {

class KorvelIconButton;
class SectionHeader;

class FloatingPanel : public QWidget {
    Q_OBJECT
  public:
    // The expand and close buttons are shown only when their action is given.
    explicit FloatingPanel(const QString& title, const QString& icon = QString(),
                           std::function<void()> onExpand = {}, std::function<void()> onClose = {},
                           QWidget* parent = nullptr);

    // Content goes here (stretched to the full width, under the header).
    QVBoxLayout* contentLayout() const { return content_; }
    void setContent(QWidget* content);
    QAbstractButton* expandButton() const { return expand_; }
    QAbstractButton* closeButton() const { return close_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* content_;
    QAbstractButton* expand_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

// The kit's glass section: a floating panel without actions.
class KitGlassSection : public FloatingPanel {
    Q_OBJECT
  public:
    explicit KitGlassSection(const QString& title, const QString& icon = QString(),
                             QWidget* parent = nullptr);
};

enum class HorizontalEdge { leading, trailing };

class FloatingPanelColumn : public QWidget {
    Q_OBJECT
  public:
    explicit FloatingPanelColumn(double width, HorizontalEdge edge = HorizontalEdge::trailing,
                                 QWidget* parent = nullptr);
    void addPanel(QWidget* panel);
    HorizontalEdge edge() const { return edge_; }

    // Slides in from, or out to, its edge of the parent (at once when `animated` is false).
    void slideIn(bool animated = true);
    void slideOut(bool animated = true);

  private:
    QVBoxLayout* column_;
    HorizontalEdge edge_;
};

// A small symbol button whose colour tells whether what it switches is on (accent) or off
// (secondary text colour); its help text is its tooltip and accessible name.
class PanelToggleButton : public QAbstractButton {
    Q_OBJECT
  public:
    PanelToggleButton(const QString& icon, bool isActive, const QString& help,
                      QWidget* parent = nullptr);
    bool isActive() const { return active_; }
    // The caller flips its own state on click and passes it back.
    void setActive(bool active);
    // For toggles whose symbol and help text change with what they switch.
    void setLook(const QString& icon, const QString& help);
    QString icon() const { return icon_; }
    QString helpText() const { return help_; }
    QColor symbolColor() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    bool active_;
    QString help_;
};

}  // namespace design_kit
