// A recording moved between a clip and the wild tracks on the sample day, and back with Edit ▸
// Undo and Redo, as a person does it: attached from the wild tracks on the clip page, or given
// to them by the inspector's bin or by Remove video from sync. After every step the clip list's
// wild tracks, the "Raw Files" count and the exported document are those of the state it
// returns to, every sound file is the source of an asset of the document, and a quit
// and a new start keep it so.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/controllers/session_manager.h"
#include "design_kit/glass_section.h"
#include "export/export_sheet.h"
#include "group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "support/user_input.h"
#include "zephrane/xml/xml_node.h"

namespace korvel::app::group_detail_testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void collect(const zephrane::XMLNodePtr& element, const std::string& name, std::vector<zephrane::XMLNodePtr>& out) {
    for (const auto& child : element->childElements()) {
        if (child->name() == name) out.push_back(child);
        collect(child, name, out);
    }
}

// How many assets of the document have each file of the sample day's sound folder as their
// source.
std::map<std::string, int> assetsPerSoundFile(const std::string& document) {
    std::map<std::string, int> counts;
    for (const auto& entry : fs::directory_iterator(testing::sampleShoot() / "sound"))
        if (entry.is_regular_file()) counts[entry.path().filename().string()] = 0;
    const auto parsed = zephrane::parseXMLDocument(document);
    if (!parsed) return {};
    std::vector<zephrane::XMLNodePtr> assets;
    collect(parsed->rootElement(), "asset", assets);
    for (const auto& asset : assets) {
        std::vector<zephrane::XMLNodePtr> reps;
        collect(asset, "media-rep", reps);
        std::set<std::string> sources;
        for (const auto& rep : reps) {
            const std::string src = rep->attribute("src").value_or("");
            sources.insert(src.substr(src.find_last_of('/') + 1));
        }
        for (const std::string& file : sources)
            if (counts.contains(file)) ++counts[file];
    }
    return counts;
}

class RecordingsThroughUndoTest : public GroupDetailTest {
  protected:
    void SetUp() override {
        GroupDetailTest::SetUp();
        ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5));
    }
    GroupListPane& pane() { return *content().groupList(); }

    // What the window shows of the session's recordings, and the document its export sheet writes.
    struct Shown {
        QStringList wildTracks;  // the clip list's wild-track rows
        int rawFiles = 0;        // the "Raw Files" tab's count
        std::string document;
    };
    Shown shown() {
        Shown now;
        GroupListModel& model = *pane().model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.entry(row).wildTrack) now.wildTracks << model.entry(row).label;
        now.rawFiles = pane().rawFilesTab()->count();
        now.document = exportFromTheSheet(folders_.root() / ("export" + std::to_string(++exports_) + ".fcpxml"));
        return now;
    }
    void expectShown(const Shown& expected, const std::string& when) {
        SCOPED_TRACE(when);
        const Shown now = shown();
        EXPECT_EQ(now.wildTracks, expected.wildTracks);
        EXPECT_EQ(now.rawFiles, expected.rawFiles);
        EXPECT_TRUE(now.document == expected.document) << "the exported document differs";
        EXPECT_EQ(assetsPerSoundFile(now.document), assetsPerSoundFile(expected.document));
        expectEveryRecordingExported(now.document);
    }
    // Every sound file is the source of an asset: none is lost. (A recording two cameras play
    // against is an asset of each.)
    static void expectEveryRecordingExported(const std::string& document) {
        const auto counts = assetsPerSoundFile(document);
        ASSERT_FALSE(counts.empty());
        for (const auto& [file, count] : counts) EXPECT_GE(count, 1) << file;
    }
    std::string exportFromTheSheet(const fs::path& file) {
        ExportSheet sheet(*services_, window_.get());
        ExportSheet::Platform platform = ExportSheet::desktopPlatform();
        platform.saveLocation = [file](QWidget*, const QString&, const QString&) { return std::optional(file); };
        platform.open = [](const fs::path&) { return true; };
        platform.alert = [](QWidget*, const QString&, const QString&) {};  // warnings are not the matter here
        platform.temporaryFolder = folders_.root();
        sheet.setPlatform(platform);
        sheet.show();
        EXPECT_TRUE(testing::waitUntil([&] { return sheet.isVisible(); }, 5));
        EXPECT_TRUE(testing::click(sheet.exportButton()));
        EXPECT_EQ(sheet.writtenFile(), file) << sheet.exportError().value_or(QString()).toStdString();
        return readFile(file);
    }
    // Edit ▸ `item`, from the menu bar, the window in front.
    void chooseFromEdit(const QString& item) {
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), item)) << item.toStdString();
        QCoreApplication::processEvents();
    }
    // Quits once the store has written what the window holds, and starts again: the most
    // recent session opens.
    void restart() {
        testing::waitUntil([] { return false; }, 0.2);
        services_->sessionManager().waitForPendingWrites();
        window_.reset();
        services_.reset();
        openWindow();
        ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }, 30));
        ASSERT_TRUE(testing::waitUntil([&] { return pane().isVisible() && pane().rawFilesTab()->count() > 0; }, 30));
    }
    // A clip whose first recording no other clip holds.
    std::optional<korvel::SyncGroup> clipWithItsOwnRecording() {
        const auto& groups = *controller().syncGroups;
        for (const korvel::SyncGroup& group : groups) {
            if (group.audioMatches.empty()) continue;
            const korvel::Uuid recording = group.audioMatches.front().audio.id();
            const bool shared = std::any_of(groups.begin(), groups.end(), [&](const korvel::SyncGroup& other) {
                return other.id != group.id &&
                       std::any_of(other.audioMatches.begin(), other.audioMatches.end(),
                                   [&](const korvel::AudioMatch& match) { return match.audio.id() == recording; });
            });
            if (!shared) return group;
        }
        return std::nullopt;
    }
    // The inspector's control called `name` in its card `title`, scrolled to as a person does.
    QWidget* inspectorControl(const QString& title, const QString& name) {
        QWidget* card = view().inspector().card(title);
        QWidget* control = card ? testing::findShown(card, name) : nullptr;
        if (control) testing::scrollIntoView(control);
        card = view().inspector().card(title);
        return card ? testing::findShown(card, name) : nullptr;
    }
    // Chooses `file` with the audio row's "Attach Audio…" and answers "Attach Anyway" to the
    // question that a recording off the picture brings.
    void attachAnyway(const korvel::Uuid& clip, const korvel::MediaAsset& recording) {
        const std::size_t before = current(clip).audioMatches.size();
        QToolButton* attach = nullptr;
        for (auto* button : view().findChildren<QToolButton*>())
            if (button->accessibleName() == QStringLiteral("Attach audio file")) attach = button;
        ASSERT_TRUE(testing::click(attach));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            dialog = window_->findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        }, 10));
        // Standing in for the platform's dialog: it answers with the file the person picked.
        emit dialog->fileSelected(QString::fromStdString(recording.url().string()));
        dialog->close();
        QMessageBox* question = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            question = window_->findChild<QMessageBox*>(QStringLiteral("noOverlapQuestion"));
            return question && question->isVisible();
        }, 10));
        QAbstractButton* anyway = nullptr;
        for (QAbstractButton* button : question->buttons())
            if (button->text() == QStringLiteral("Attach Anyway")) anyway = button;
        ASSERT_TRUE(testing::click(anyway));
        ASSERT_TRUE(testing::waitUntil([&] { return current(clip).audioMatches.size() == before + 1; }, 10));
    }

    int exports_ = 0;
};

// Attach, Undo, Redo, Undo, quit and start again: the recording attached from the wild tracks
// returns to them under its name, and is in the document once.
TEST_F(RecordingsThroughUndoTest, ARecordingAttachedFromTheWildTracksStaysOnceThroughUndoRedoAndARestart) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    const korvel::WildTrack wild = controller().wildTracks->front();  // rolled minutes after this clip
    const Shown before = shown();
    expectEveryRecordingExported(before.document);
    ASSERT_TRUE(before.wildTracks.contains(QString::fromStdString(wild.customName)));

    ASSERT_NO_FATAL_FAILURE(attachAnyway(group->id, wild.audio()));
    const Shown after = shown();
    EXPECT_FALSE(after.wildTracks.contains(QString::fromStdString(wild.customName)));
    expectEveryRecordingExported(after.document);

    ASSERT_NO_FATAL_FAILURE(chooseFromEdit(QStringLiteral("Undo Attach Audio")));
    EXPECT_EQ(current(group->id).audioMatches.size(), group->audioMatches.size());
    expectShown(before, "after Undo");
    ASSERT_NO_FATAL_FAILURE(chooseFromEdit(QStringLiteral("Redo Attach Audio")));
    expectShown(after, "after Redo");
    ASSERT_NO_FATAL_FAILURE(chooseFromEdit(QStringLiteral("Undo Attach Audio")));
    expectShown(before, "after the second Undo");
    ASSERT_NO_FATAL_FAILURE(restart());
    expectShown(before, "after a restart");
}

// The inspector's bin and Remove video from sync give the clip's recording to the wild tracks;
// their Undo takes it back from them, so it is neither lost nor held twice (which the export
// would write twice), and their Redo gives it again.
TEST_F(RecordingsThroughUndoTest, UndoOfARecordingGivenToTheWildTracksTakesItBackFromThem) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    // Every recording of the sample day plays under two cameras; one clip is given a wild track
    // in place of its own as the starting point, so that it holds a recording no other clip holds.
    if (!clipWithItsOwnRecording()) {
        const auto shared = firstGroup(korvel::MatchStatus::Case::matched);
        ASSERT_TRUE(shared && !controller().wildTracks->empty());
        controller().attachAudioToGroup(shared->id, controller().wildTracks->front().audio());
        controller().removeAudioMatch(shared->id, shared->audioMatches.front().id);
        controller().clearUndoHistory();
    }
    const auto group = clipWithItsOwnRecording();
    ASSERT_TRUE(group && group->audioMatches.size() == 1);
    const QString recording = QString::fromStdString(group->audioMatches.front().audio.filename());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    const Shown before = shown();

    struct Case {
        QString action;
        std::function<void()> step;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Remove Audio Match"),
         [&] {
             ASSERT_TRUE(testing::click(inspectorControl(QStringLiteral("Audio Files"), QStringLiteral("Remove audio match"))));
             ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioMatches.empty(); }, 5));
         }},
        {QStringLiteral("Remove Video From Sync"),
         [&] {
             const bool asked = testing::answerModal(
                 [&] {
                     QWidget* remove = inspectorControl(QStringLiteral("Video"), QStringLiteral("Remove video from sync"));
                     ASSERT_NE(remove, nullptr);
                     EXPECT_TRUE(testing::click(remove));
                 },
                 [&](QWidget& modal) { EXPECT_TRUE(testing::click(testing::findShown(&modal, QStringLiteral("Remove")))); });
             ASSERT_TRUE(asked);
             const auto& groups = *controller().syncGroups;
             ASSERT_TRUE(testing::waitUntil([&] {
                 return std::none_of(groups.begin(), groups.end(), [&](const korvel::SyncGroup& g) { return g.id == group->id; });
             }, 5));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.action.toStdString());
        ASSERT_NO_FATAL_FAILURE(open(current(group->id)));
        ASSERT_NO_FATAL_FAILURE(test.step());
        const Shown after = shown();
        EXPECT_EQ(after.wildTracks.count(QFileInfo(recording).completeBaseName()), 1) << after.wildTracks.join(" | ").toStdString();
        expectEveryRecordingExported(after.document);

        ASSERT_NO_FATAL_FAILURE(chooseFromEdit(QStringLiteral("Undo ") + test.action));
        expectShown(before, "after Undo");
        ASSERT_NO_FATAL_FAILURE(chooseFromEdit(QStringLiteral("Redo ") + test.action));
        expectShown(after, "after Redo");
        ASSERT_NO_FATAL_FAILURE(chooseFromEdit(QStringLiteral("Undo ") + test.action));
        expectShown(before, "after the second Undo");
    }
    ASSERT_NO_FATAL_FAILURE(restart());
    expectShown(before, "after a restart");
}

}  // namespace
}  // namespace korvel::app::group_detail_testing
