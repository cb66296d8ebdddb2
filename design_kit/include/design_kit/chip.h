#pragma once
// Chips: the kit's small rounded control, a clickable label with an optional symbol and an
// optional trailing widget. Its look (the chrome) is also offered alone, for any widget.
#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace design_kit {

struct ChipStyle {
    enum class Kind { colored, standard, plain, tabBare };
    Kind kind = Kind::standard;
    QColor color;  // only for colored

    static ChipStyle colored(const QColor& c) { return {Kind::colored, c}; }
    static ChipStyle standard() { return {Kind::standard, {}}; }
    static ChipStyle plain() { return {Kind::plain, {}}; }
    static ChipStyle tabBare() { return {Kind::tabBare, {}}; }

    bool operator==(const ChipStyle& other) const {
        return kind == other.kind && (kind != Kind::colored || color == other.color);
    }
};

enum class ChipSize { compact, comfortable };

// The colours a chip is drawn with for its style and state.
struct ChipColors {
    QColor fill;        // transparent for none
    QColor stroke;      // transparent for none
    QColor foreground;  // text and icon
};
ChipColors chipColors(const ChipStyle& style, bool isSelected, const QColor& tint,
                      bool isDisabled = false);
// Horizontal 8 / vertical 4 for compact, 10 / 6 for comfortable.
QMargins chipPadding(ChipSize size);
inline constexpr double chipCornerRadius = 8;

// The chip chrome around any content: padding, fill and inner border.
class ChipChrome : public QWidget {
    Q_OBJECT
  public:
    explicit ChipChrome(QWidget* content, bool isSelected = false, QColor tint = QColor(),
                        ChipStyle style = ChipStyle::standard(), ChipSize size = ChipSize::compact,
                        QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool selected_;
    QColor tint_;
    ChipStyle style_;
    ChipSize size_;
};

class Chip : public QAbstractButton {
    Q_OBJECT
  public:
    // `tint` defaults to the accent. `trailing`, if given, is reparented into the chip.
    explicit Chip(const QString& label, const QString& icon = QString(), bool isSelected = false,
                  QColor tint = QColor(), ChipStyle style = ChipStyle::standard(),
                  ChipSize size = ChipSize::compact, bool isDisabled = false,
                  QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString iconSymbol() const { return icon_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);
    ChipStyle chipStyle() const { return style_; }
    void setChipStyle(const ChipStyle& style);
    ChipSize chipSize() const { return size_; }
    // A disabled chip keeps its fill and border, greys its text and ignores clicks.
    void setDisabledChip(bool disabled);
    bool isDisabledChip() const { return !isEnabled(); }
    ChipColors colors() const;

    // A chip that wraps folds its label onto more lines, between words, when it is given less
    // width than one line needs; otherwise it is always as wide as its label. A label a few
    // pixels too wide (up to 5 %) is set a little tighter on one line instead.
    void setWrapsLabel(bool wraps);
    bool wrapsLabel() const { return wraps_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();
    QFont labelFont() const;
    // The label's font in `room` pixels: tightened to keep one line when that is a few pixels
    // too narrow for it (a chip that wraps only).
    QFont labelFontIn(double room) const;

    QString label_;
    QString icon_;
    bool selected_;
    QColor tint_;
    ChipStyle style_;
    ChipSize size_;
    QWidget* trailing_;
    bool wraps_ = false;
};

}  // namespace design_kit
