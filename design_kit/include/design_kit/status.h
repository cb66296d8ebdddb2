#pragma once
// Small read-only views for labelling and status: section header, status dot, pill badge,
// divider line and count badge.
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace design_kit {

// System font 13 pt, medium, secondary text colour.
class SectionHeader : public QLabel {
    Q_OBJECT
  public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);
};
// Applies the section header's font and colour to any widget.
void applySectionHeaderStyle(QWidget* widget);
QFont sectionHeaderFont();

class StatusDot : public QWidget {
    Q_OBJECT
  public:
    explicit StatusDot(QColor color, double size = 8, bool glow = false, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool glows() const { return glow_; }
    void setGlow(bool glow);
    double dotSize() const { return size_; }
    // The glow reaches beyond the dot; the widget is the dot plus this margin on every side.
    static constexpr int glowMargin = 5;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    double size_;
    bool glow_;
};

enum class PillBadgeStyle { soft, solid };

class PillBadge : public QWidget {
    Q_OBJECT
  public:
    // `text` is kept as given and shown in upper case.
    explicit PillBadge(const QString& text, QColor tint,
                       PillBadgeStyle style = PillBadgeStyle::soft, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QString shownText() const { return text_.toUpper(); }
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont font() const;
    QString text_;
    QColor tint_;
    PillBadgeStyle style_;
};

// A 1 pt line in the divider colour, inset 12 pt from both sides of its container.
class Divider : public QWidget {
    Q_OBJECT
  public:
    explicit Divider(QWidget* parent = nullptr);
    static constexpr int inset = 12;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The count in the tint, system font 12 pt semibold; every digit takes the width of the
// widest, so counts with as many digits are as wide. No background.
class CountBadge : public QWidget {
    Q_OBJECT
  public:
    explicit CountBadge(long long count, QColor tint, QWidget* parent = nullptr);
    long long count() const { return count_; }
    void setCount(long long count);
    QString text() const { return QString::number(count_); }
    QColor tint() const { return tint_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double digitAdvance() const;
    long long count_;
    QColor tint_;
};

}  // namespace design_kit
