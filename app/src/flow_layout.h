#pragma once
// A layout that places its widgets left to right at their ideal sizes and wraps them into rows:
// a widget joins the row when the row's width plus the gap plus its own width fits, else it
// starts a new row one row height plus the line gap (the gap unless set) lower. Within a row the
// widgets are centred on its height; the rows keep to the left, or to the right when the layout's
// alignment says so. A hidden widget takes no place. A widget wider than the
// space gets a row of its own and overflows to the right.
#include <QLayout>
#include <QList>

namespace korvel::app {

class FlowLayout final : public QLayout {
  public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;
    void setLineSpacing(int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The size the rows take within `width`; places the items too when `place` is set.
    QSize arrange(const QRect& rect, bool place) const;

  private:
    int gap_;
    int lineGap_;
    QList<QLayoutItem*> items_;
};

}  // namespace korvel::app
