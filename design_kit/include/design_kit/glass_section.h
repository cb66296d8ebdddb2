#pragma once
// The application's card container: a header of a symbol and a title in the section-header
// style, the content under it, on a faintly lighter rounded card (radius 10, 20 pt padding).
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace design_kit {

class GlassSection : public QWidget {
    Q_OBJECT
  public:
    GlassSection(const QString& icon, const QString& title, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return content_; }
    void addContent(QWidget* widget);
    QString title() const { return title_; }

    static constexpr int padding = 20;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    QVBoxLayout* content_;
};

}  // namespace design_kit
