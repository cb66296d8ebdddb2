#pragma once
// The window layout: a collapsible sidebar drawn as a rounded card on the left, a drag handle on
// its right edge that resizes it between a minimum and a maximum width, and the content filling
// the rest, over the window's tinted background.
#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace design_kit {

// The width a drag proposes: start plus translation, raised to the minimum, then capped at the
// maximum (so a minimum above the maximum gives the maximum).
double dragSidebarWidth(double startWidth, double translation, double minWidth, double maxWidth);

class SplitShellHandle;

class SplitShell : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QColor baseColor;
        double baseOpacity = 0.95;
        QColor sidebarCardColor;
        double sidebarCardOpacity = 0.95;
        double minSidebarWidth = 220;
        double idealSidebarWidth = 260;  // used unchanged (not clamped) until the first drag
        double maxSidebarWidth = 420;
    };

    explicit SplitShell(const Options& options, QWidget* parent = nullptr);

    // The shell takes ownership of both.
    void setSidebar(QWidget* sidebar);
    void setContent(QWidget* content);
    QWidget* sidebar() const { return sidebar_; }
    QWidget* content() const { return content_; }

    bool isSidebarCollapsed() const { return collapsed_; }
    // Slides the card out to / in from the leading edge over `animationMs` (0: at once).
    void setSidebarCollapsed(bool collapsed, int animationMs = 0);

    double sidebarWidth() const { return sidebarWidth_; }
    std::optional<double> dragStartWidth() const { return dragStartWidth_; }
    const Options& options() const { return options_; }
    void setColors(const QColor& base, const QColor& sidebarCard);

    // A drag of the handle: a change by `translation` points from where it began, and its end.
    void dragChanged(double translation);
    void dragEnded();

    // The sidebar card's rectangle (the sidebar plus nothing; padding lies around it).
    QRect sidebarCardRect() const;
    QWidget* resizeHandle() const;

    static constexpr int cardPadding = 8;
    static constexpr int handleWidth = 9;

  signals:
    void sidebarWidthChanged(double width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();

    Options options_;
    QWidget* sidebar_ = nullptr;
    QWidget* content_ = nullptr;
    SplitShellHandle* handle_;
    bool collapsed_ = false;
    double sidebarWidth_;
    std::optional<double> dragStartWidth_;
    // 0 = fully shown, 1 = fully slid out; animated on collapse and expand.
    double slide_ = 0;
    QVariantAnimation* slideAnimation_ = nullptr;
};

}  // namespace design_kit
