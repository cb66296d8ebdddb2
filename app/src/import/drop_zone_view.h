#pragma once
// A zone that shows one folder and changes it: a folder dragged onto it, a click on the empty
// zone (a folder dialog) or its remove button. It owns no data: it reads and writes the binding
// its caller gives it, and checks nothing about what the folder holds.
#include <QColor>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace korvel::app {

struct FolderBinding {
    std::function<std::optional<std::filesystem::path>()> get;
    std::function<void(std::optional<std::filesystem::path>)> set;
};

class DropZoneView final : public QWidget {
    Q_OBJECT
  public:
    // Asks the user for a folder; none when cancelled. Replaceable so tests need no dialog.
    using FolderPicker =
        std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& message)>;

    DropZoneView(QString title, QString icon, FolderBinding folder, QWidget* parent = nullptr);

    // Shows the binding's folder as it is now (the caller calls it when the folder may have changed).
    void refresh();

    const QString& title() const { return title_; }
    bool isHovering() const { return hovering_; }
    std::optional<std::filesystem::path> folder() const { return binding_.get(); }
    // The texts of a filled zone: the folder's name and its parent's path.
    QString folderNameText() const;
    QString parentPathText() const;
    // None until the zone first shows a folder.
    QToolButton* removeButton() const { return removeButton_; }

    // Accepts `urls` as a drop would: only the first counts, and only when it is an existing
    // folder; returns whether the drop was accepted.
    bool acceptDroppedUrls(const QList<QUrl>& urls);
    // What a click on the empty zone does.
    void chooseFolder();
    // The dialog's message for this zone.
    QString chooserMessage() const;

    static void setFolderPicker(FolderPicker picker);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void setHovering(bool hovering);
    void applyColors();
    void buildFilledContent();

    QString title_;
    QString icon_;
    FolderBinding binding_;
    bool hovering_ = false;
    // 0 idle, 1 hovering; colours cross-fade between the two.
    double hoverAmount_ = 0;
    QVariantAnimation* hoverAnimation_;
    QVBoxLayout* stack_;
    QWidget* emptyContent_;
    QLabel* emptyIcon_;
    QLabel* emptyTitle_;
    QWidget* filledContent_ = nullptr;
    QLabel* folderIcon_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QToolButton* removeButton_ = nullptr;
};

}  // namespace korvel::app
