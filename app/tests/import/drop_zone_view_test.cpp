#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

#include "import/drop_zone_view.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app {
namespace {

class DropZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::path(dir_.path().toStdString());
        fs::create_directories(root_ / "camera");
        fs::create_directories(root_ / "sound");
        std::ofstream(root_ / "clip.mov") << "not a folder";
    }
    void TearDown() override { DropZoneView::setFolderPicker({}); }

    QUrl url(const char* name) const { return QUrl::fromLocalFile(QString::fromStdString((root_ / name).string())); }
    DropZoneView makeZone() {
        return DropZoneView(QStringLiteral("Drop Video Folder"), QStringLiteral("film"),
                            FolderBinding{[this] { return folder_; },
                                          [this](std::optional<fs::path> f) {
                                              folder_ = std::move(f);
                                              ++writes_;
                                          }});
    }

    // Drags `urls` from a file manager onto the middle of the zone and drops them; returns whether
    // the zone took them.
    static bool dropUrls(QWidget& zone, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        return testing::drop(&zone, testing::centreOf(&zone), data);
    }

    QTemporaryDir dir_;
    fs::path root_;
    std::optional<fs::path> folder_;
    int writes_ = 0;
};

TEST_F(DropZoneTest, AcceptsOnlyAnExistingFolderAsTheFirstDroppedItem) {
    DropZoneView zone = makeZone();
    zone.resize(400, 100);
    zone.show();
    EXPECT_FALSE(dropUrls(zone, {}));
    EXPECT_FALSE(dropUrls(zone, {url("clip.mov"), url("camera")}));  // a file first
    EXPECT_FALSE(dropUrls(zone, {url("gone")}));                     // nothing there
    EXPECT_FALSE(dropUrls(zone, {QUrl(QStringLiteral("https://example.com/camera"))}));
    EXPECT_EQ(writes_, 0);
    EXPECT_TRUE(dropUrls(zone, {url("camera"), url("clip.mov")}));  // a folder first
    EXPECT_EQ(folder_, root_ / "camera");
    // A drop on a filled zone replaces its folder; a refused one keeps it.
    EXPECT_TRUE(dropUrls(zone, {url("sound")}));
    EXPECT_FALSE(dropUrls(zone, {url("clip.mov")}));
    EXPECT_EQ(folder_, root_ / "sound");
    EXPECT_EQ(zone.folderNameText(), QStringLiteral("sound"));
    EXPECT_EQ(zone.parentPathText(), QString::fromStdString(root_.string()));
}

TEST_F(DropZoneTest, AClickOnlyOnTheEmptyZoneAsksForAFolderAndCancellingChangesNothing) {
    int asked = 0;
    std::optional<fs::path> answer;
    QString message;
    DropZoneView::setFolderPicker([&](QWidget*, const QString& text) {
        ++asked;
        message = text;
        return answer;
    });
    DropZoneView zone = makeZone();
    zone.resize(400, 100);
    zone.show();
    EXPECT_TRUE(testing::click(&zone));  // cancelled
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(message, QStringLiteral("Choose the video folder"));
    answer = root_ / "camera";
    EXPECT_TRUE(testing::click(&zone));
    EXPECT_EQ(folder_, root_ / "camera");
    EXPECT_TRUE(testing::click(&zone));  // filled: no dialog
    EXPECT_EQ(asked, 2);
    // The remove button empties the zone, which shows its title again.
    ASSERT_TRUE(zone.removeButton()->isVisibleTo(&zone));
    EXPECT_EQ(testing::accessibleName(zone.removeButton()), QStringLiteral("Remove folder"));
    EXPECT_TRUE(testing::click(zone.removeButton()));
    EXPECT_FALSE(folder_.has_value());
    EXPECT_FALSE(zone.removeButton()->isVisibleTo(&zone));
}


// The filled zone's parts are made when it first shows a folder, after the controls around it:
// its remove button still comes between them in the tab order, as one made with the zone would.
TEST_F(DropZoneTest, ARemoveButtonMadeOnceAFolderIsShownKeepsItsPlaceInTheTabOrder) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    layout->addWidget(before);
    DropZoneView* zone = new DropZoneView(QStringLiteral("Drop Video Folder"), QStringLiteral("film"),
                                          FolderBinding{[this] { return folder_; },
                                                        [this](std::optional<fs::path> f) { folder_ = std::move(f); }},
                                          &window);
    layout->addWidget(zone);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    layout->addWidget(after);
    window.show();
    ASSERT_TRUE(dropUrls(*zone, {url("camera")}));
    ASSERT_NE(zone->removeButton(), nullptr);
    EXPECT_TRUE(zone->removeButton()->isVisible());
    EXPECT_EQ(zone->folderNameText(), QStringLiteral("camera"));
    QList<QWidget*> tabOrder;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) != 0) tabOrder << w;
    EXPECT_EQ(tabOrder, (QList<QWidget*>{before, zone->removeButton(), after}));
}

}  // namespace
}  // namespace korvel::app
