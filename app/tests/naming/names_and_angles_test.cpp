// One name for every clip and one set of angles for every multicam clip, read from the window and
// from the document `korvelsync export` writes of the same shoot: the batch rename sheet's two
// columns, the navigator's multicam entries with the multicam page each opens, and the clip page's
// recording chip and camera strip; and the screenshot run's multicam picture. The shoot is the sample day with a second A camera that rolled inside the first
// take, so that one take has three cameras, two of them with the letter A.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "core/tests/support/fixture_ffmpeg.h"
#include "detail/group_detail_fixture.h"
#include "core/naming/clip_names.h"
#include "group_list/group_list_pane.h"
#include "naming/batch_renamer_sheet.h"
#include "playback/cluster_split_view.h"
#include "playback/multicam_cell.h"
#include "playback/multicam_timeline.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "screenshots/playback_screenshots.h"
#include "support/transport_readout.h"
#include "support/user_input.h"
#include "zephrane/xml/xml_node.h"

namespace korvel::app::group_detail_testing {
namespace {

namespace fs = std::filesystem;

// The elements called `name` under `element`, at any depth, in document order.
void collect(const zephrane::XMLNodePtr& element, const std::string& name, std::vector<zephrane::XMLNodePtr>& out) {
    for (const auto& child : element->childElements()) {
        if (child->name() == name) out.push_back(child);
        collect(child, name, out);
    }
}
std::vector<zephrane::XMLNodePtr> descendants(const zephrane::XMLNodePtr& element, const std::string& name) {
    std::vector<zephrane::XMLNodePtr> out;
    collect(element, name, out);
    return out;
}
QString attribute(const zephrane::XMLNodePtr& element, const std::string& name) {
    return QString::fromStdString(element->attribute(name).value_or("<none>"));
}

// What a written document holds of the clips: the names of the synchronized clips of its events,
// and each multicam clip's angles, by angle name and by the name of the clip each angle holds.
struct Document {
    QStringList clipNames;
    struct Multicam {
        QString name;  // the multicam clip's, as its media names it
        QStringList angles;
        QStringList clips;
        double duration = 0;  // of its clip in the event, in seconds
    };
    std::vector<Multicam> multicams;
};

// A document's time ("1001/24000s", "5s") in seconds; 0 when absent or unreadable.
double seconds(const QString& time) {
    const QString value = time.endsWith('s') ? time.chopped(1) : time;
    const QStringList parts = value.split('/');
    const double numerator = parts.value(0).toDouble();
    const double denominator = parts.size() == 2 ? parts[1].toDouble() : 1.0;
    return denominator > 0 ? numerator / denominator : 0.0;
}

Document readDocument(const fs::path& file) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Document document;
    const auto parsed = zephrane::parseXMLDocument(text);
    if (!parsed) return document;
    const auto root = parsed->rootElement();
    for (const auto& library : descendants(root, "library"))
        for (const auto& clip : descendants(library, "sync-clip")) document.clipNames << attribute(clip, "name");
    std::map<std::string, double> durations;  // of the multicam clips in the event, by their media
    for (const auto& clip : descendants(root, "mc-clip"))
        durations[clip->attribute("ref").value_or("")] = seconds(attribute(clip, "duration"));
    for (const auto& multicam : descendants(root, "multicam")) {
        Document::Multicam angles;
        if (const zephrane::XMLNode* media = multicam->parent()) {
            angles.name = QString::fromStdString(media->attribute("name").value_or("<none>"));
            angles.duration = durations[media->attribute("id").value_or("")];
        }
        for (const auto& angle : descendants(multicam, "mc-angle")) {
            angles.angles << attribute(angle, "name");
            const auto clips = descendants(angle, "sync-clip");
            angles.clips << (clips.empty() ? QString() : attribute(clips.front(), "name"));
        }
        document.multicams.push_back(angles);
    }
    return document;
}

// A list of names as one text, for comparing and for reading in a failure.
std::string joined(QStringList names, bool sorted = false) {
    if (sorted) names.sort();
    return names.join(QStringLiteral(" | ")).toStdString();
}

bool ffmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("bash"), QStringList{QString::fromUtf8(korvel::testing::kFixtureFfmpegScript)} + arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// The naming settings of a case, as the settings file of the command line and as the stored
// defaults of the window.
struct Naming {
    const char* source;
    const char* pattern;
};

class NamesAndAnglesTest : public GroupDetailTest {
  protected:
    void SetUp() override {
        GroupDetailTest::SetUp();
        shoot_ = fs::path(folder_.path().toStdString()) / "shoot";
        fs::copy(testing::sampleShoot(), shoot_, fs::copy_options::recursive);
        // A second A camera inside the first take (10:00:10 to 10:00:16 on camera A, 10:00:11
        // to 10:00:16 on camera B, the recording from 10:00:05 to 10:00:19).
        ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc2=size=160x90:rate=24000/1001"), QStringLiteral("-t"),
                            QStringLiteral("3"), QStringLiteral("-timecode"), QStringLiteral("10:00:12:00"),
                            QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                            QStringLiteral("-metadata"), QStringLiteral("creation_time=2024-03-15T10:00:00Z"),
                            QString::fromStdString((shoot_ / "camera" / "A002C001_240315.mov").string())}));
    }

    void setNaming(const Naming& naming) {
        controller().defaults().set("clipNamingSource", std::string(naming.source));
        controller().defaults().set("customNamingPattern", std::string(naming.pattern));
    }

    void scanShoot() {
        controller().videoFolderURL.set(shoot_ / "camera");
        controller().audioFolderURL.set(shoot_ / "sound");
        bool done = false;
        controller().startScan([&] { done = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return done; }));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
    }

    // The document `korvelsync export` writes of the shoot under `naming`.
    Document cliExport(const Naming& naming, const std::string& name) {
        const fs::path settings = shoot_.parent_path() / (name + "-settings.json");
        std::ofstream(settings) << "{\"clipNamingSource\": \"" << naming.source << "\", \"customNamingPattern\": \""
                                << naming.pattern << "\"}";
        const fs::path out = shoot_.parent_path() / (name + ".fcpxml");
        QString errors;
        EXPECT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                                   QString::fromStdString((shoot_ / "camera").string()), QStringLiteral("--audio"),
                                   QString::fromStdString((shoot_ / "sound").string()), QStringLiteral("--settings"),
                                   QString::fromStdString(settings.string()), QStringLiteral("--out"),
                                   QString::fromStdString(out.string())},
                                  &errors),
                  0)
            << errors.toStdString();
        return readDocument(out);
    }

    Document exportFromTheWindow(const std::string& name) {
        const fs::path out = shoot_.parent_path() / (name + ".fcpxml");
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(testing::exportWithTheSheet(window_.get(), out));
        return readDocument(out);
    }

    MatchResultsView& results() { return *content().router()->resultsList()->view(); }
    GroupListPane& navigator() { return *content().groupList(); }

    // The clip names the results page shows, row by row (the shared recordings' rows left out).
    QStringList resultsNames() {
        content().select(std::nullopt);
        EXPECT_TRUE(testing::waitUntil([&] { return results().isVisible(); }, 5));
        ResultsTableModel& table = *results().model();
        QStringList names;
        for (int row = 0; row < table.rowCount(); ++row) {
            const QModelIndex index = table.index(row, results::fcpNameColumn);
            if (table.data(index, results::LineKindRole).toInt() == static_cast<int>(results::LineKind::bundleCentre))
                continue;
            names << index.data(Qt::DisplayRole).toString();
        }
        return names;
    }

    // The sheet opened from the results toolbar with `prefix` typed; its preview's two columns as
    // drawn, then either applied with Return or cancelled.
    void renameWithPrefix(const QString& prefix, QStringList& before, QStringList& after, bool apply) {
        QWidget* open = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            open = testing::findShown(window_.get(), QStringLiteral("Batch rename clips"));
            return open && open->isEnabled();
        }, 5));
        ASSERT_TRUE(testing::answerModal([&] { EXPECT_TRUE(testing::click(open)); }, [&](QWidget& sheet) {
            QWidget* field = testing::findShown(&sheet, QStringLiteral("Prefix"));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(testing::click(field));
            testing::type(field, prefix);
            auto* preview = qobject_cast<BatchRenamePreviewView*>(testing::findShown(&sheet, QStringLiteral("Preview")));
            ASSERT_NE(preview, nullptr);
            const QList<testing::DrawnText> drawn = testing::drawnTexts(preview);
            for (qsizetype i = 0; i + 1 < drawn.size(); i += 2) {
                before << drawn[i].text;
                after << drawn[i + 1].text;
            }
            if (apply) {
                testing::pressKey(&sheet, Qt::Key_Return);
            } else {
                QWidget* cancel = testing::findShown(&sheet, QStringLiteral("Cancel"));
                ASSERT_NE(cancel, nullptr);
                EXPECT_TRUE(testing::click(cancel));
            }
        }));
    }


    // Each clip's page against `document`: the "In FCP:" strip of a clip the document writes as
    // an angle lists the clips of that multicam clip by their shown names, in the document's
    // order, then a multicam chip with the name the navigator's entry of those clips gives it
    // (the document's own name of the multicam clip too, with `namedAsDocument`); the strip of
    // any other clip lists that clip alone.
    void expectStripsAsExported(const Document& document, bool namedAsDocument) {
        content().select(std::nullopt);
        GroupListModel& model = *navigator().model();
        ASSERT_TRUE(testing::waitUntil([&] { return model.rowCount() > 0; }, 5));
        std::map<std::string, QString> headings;  // by the entry's clips
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.entry(row).kind != GroupListEntry::Kind::clusterHeader) continue;
            QStringList members;
            for (int member = row + 1;
                 member < model.rowCount() && model.entry(member).kind == GroupListEntry::Kind::memberClip; ++member)
                members << model.entry(member).label;
            headings[joined(members)] = model.entry(row).label;
        }
        const std::vector<korvel::SyncGroup> groups = *controller().syncGroups;
        const auto names = korvel::ClipNames::names(groups, korvel::NamingSettings::fromDefaults(controller().defaults()));
        for (const korvel::SyncGroup& group : groups) {
            const QString name =
                QString::fromStdString(korvel::GroupNaming::appendingOffspeedTag(names.at(group.id), group));
            SCOPED_TRACE(name.toStdString());
            ASSERT_NO_FATAL_FAILURE(open(group));
            const QStringList chips = shownStripNames();
            const QStringList multicamChip = readAllShown(&view(), QStringLiteral("Multicam clip"));
            const auto holding = std::find_if(document.multicams.begin(), document.multicams.end(),
                                              [&](const Document::Multicam& multicam) { return multicam.clips.contains(name); });
            if (holding == document.multicams.end()) {
                EXPECT_EQ(joined(chips), name.toStdString());
                EXPECT_EQ(joined(multicamChip), "");
                continue;
            }
            EXPECT_EQ(joined(chips), joined(holding->clips));
            ASSERT_EQ(headings.count(joined(holding->clips)), 1u) << "no navigator entry of " << joined(holding->clips);
            EXPECT_EQ(joined(multicamChip), headings[joined(holding->clips)].toStdString());
            if (namedAsDocument) {
                EXPECT_EQ(joined(multicamChip), holding->name.toStdString());
            }
        }
    }

    QTemporaryDir folder_;
    fs::path shoot_;
};

const Naming kCustom{"custom", "{scene}-{take}_{camera}{counter:3}"};
const Naming kSceneTake{"sceneTake", "{scene}-{take}"};
const Naming kVideo{"video", "{scene}-{take}"};

// The sheet lists each clip by the name the views and the document give it, in the results
// page's order; what it previews is what the views show and the document holds after "Apply".
// It once counted a pattern's counter in the results page's order among the first rows only
// ("12A-1_B002" for the clip the export calls "12B-1_A002"), and under scene and take listed
// three rows "12A-1 > D1_12A-1" for what the views call "12A-1 Cam A", "12A-1 Cam A (2)" and
// "12A-1 Cam B".
TEST_F(NamesAndAnglesTest, TheRenameSheetPreviewsTheShownNamesAndWhatApplyGives) {
    ASSERT_NO_FATAL_FAILURE(scanShoot());
    for (const Naming& naming : {kCustom, kSceneTake}) {
        SCOPED_TRACE(naming.pattern);
        controller().clearAllManualClipNames();
        setNaming(naming);
        const Document exported = cliExport(naming, std::string("before-") + naming.source);
        ASSERT_EQ(exported.clipNames.size(), static_cast<int>(controller().syncGroups->size()));
        // The results page names the clips as the document does once it has taken the setting.
        QStringList shown;
        EXPECT_TRUE(testing::waitUntil([&] {
            shown = resultsNames();
            return joined(shown, true) == joined(exported.clipNames, true);
        }, 5)) << joined(shown) << " against " << joined(exported.clipNames);
        QStringList before, after;
        ASSERT_NO_FATAL_FAILURE(renameWithPrefix(QStringLiteral("D1_"), before, after, true));
        EXPECT_EQ(joined(before), joined(shown));
        // A clip still named after its camera file keeps that name.
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            EXPECT_TRUE(after[i] == QStringLiteral("D1_") + before[i] ||
                        (after[i] == before[i] && before[i].startsWith(QStringLiteral("A001C003_MOS"))))
                << before[i].toStdString() << " > " << after[i].toStdString();

        // Applied: the results page and the exported document read what the sheet previewed.
        EXPECT_EQ(joined(resultsNames()), joined(after));
        const Document renamed = exportFromTheWindow(std::string("after-") + naming.source);
        EXPECT_EQ(joined(after, true), joined(renamed.clipNames, true));
    }
}

// The navigator lists the multicam clips the document holds, whatever names the clips take: each
// entry's cameras are the document's angles in their order, and the multicam page it opens shows
// those angles under the document's angle names. With "{camera}" in the pattern the navigator
// once listed none on the sample day and, with two A cameras, a page of two angles both called
// "Cam A" that said it would export as one multicam clip, where the document's has three angles
// ("Cam A", "Cam A 2", "Cam B").
TEST_F(NamesAndAnglesTest, TheNavigatorsMulticamEntriesAndPagesAreTheExportedMulticamClips) {
    ASSERT_NO_FATAL_FAILURE(scanShoot());
    for (const Naming& naming : {kCustom, kSceneTake, kVideo}) {
        SCOPED_TRACE(naming.source);
        setNaming(naming);
        const Document exported = cliExport(naming, std::string("multicam-") + naming.source);
        ASSERT_EQ(exported.multicams.size(), 2u);
        EXPECT_EQ(joined(exported.multicams[0].angles), "Cam A | Cam A 2 | Cam B");

        content().select(std::nullopt);
        GroupListModel& model = *navigator().model();
        ASSERT_TRUE(testing::waitUntil([&] { return model.rowCount() > 0; }, 5));
        std::vector<int> headers;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.entry(row).kind == GroupListEntry::Kind::clusterHeader) headers.push_back(row);
        ASSERT_EQ(headers.size(), exported.multicams.size());
        for (std::size_t m = 0; m < headers.size(); ++m) {
            SCOPED_TRACE(m);
            const Document::Multicam& document = exported.multicams[m];
            QStringList members;
            for (int row = headers[m] + 1;
                 row < model.rowCount() && model.entry(row).kind == GroupListEntry::Kind::memberClip; ++row)
                members << model.entry(row).label;
            EXPECT_EQ(joined(members), joined(document.clips));

            // The entry clicked where it shows opens the multicam page of those cameras.
            QListView& list = *navigator().list();
            list.scrollTo(model.index(headers[m]));
            ASSERT_TRUE(testing::click(list.viewport(), list.visualRect(model.index(headers[m])).center()));
            ASSERT_TRUE(testing::waitUntil([&] { return content().router()->currentPage() == Page::multicam; }, 5));
            auto& page = *static_cast<ClusterSplitView*>(content().router()->pageWidget(Page::multicam));
            ASSERT_TRUE(testing::waitUntil([&] { return page.isVisible(); }, 5));
            EXPECT_NE(testing::findShown(&page, QStringLiteral("Will export as a single Multicam clip in Final Cut")),
                      nullptr);
            QStringList cells;
            for (MulticamCell* cell : page.cells())
                for (const testing::DrawnText& text : testing::drawnTexts(cell))
                    if (text.text.startsWith(QStringLiteral("Cam "))) cells << text.text;
            EXPECT_EQ(joined(cells), joined(document.angles));
            ASSERT_TRUE(testing::waitUntil([&] { return page.showsTimeline(); }, 30));
            QStringList lanes;
            for (const testing::DrawnText& text : testing::drawnTexts(page.timeline()))
                if (text.text.startsWith(QStringLiteral("Cam "))) lanes << text.text;
            EXPECT_EQ(joined(lanes), joined(document.angles));
        }
    }
}

// The clip page's "In FCP:" strip is the multicam clip the document writes: under a pattern with
// "{camera}" and a counter it once showed every angle of the first take alone, with no multicam
// chip, and named its multicam chip after the clips' shared naming key where the navigator and
// the document name the multicam clip, which a batch rename then left behind.
TEST_F(NamesAndAnglesTest, TheClipPagesStripIsTheExportedMulticamClip) {
    ASSERT_NO_FATAL_FAILURE(scanShoot());
    for (const Naming& naming : {kCustom, kSceneTake}) {
        SCOPED_TRACE(naming.pattern);
        controller().clearAllManualClipNames();
        setNaming(naming);
        const Document exported = cliExport(naming, std::string("strip-") + naming.source);
        ASSERT_EQ(exported.multicams.size(), 2u);
        ASSERT_NO_FATAL_FAILURE(expectStripsAsExported(exported, std::string(naming.source) == "custom"));

        // After a batch rename the strip reads the new names, as the document written then.
        content().select(std::nullopt);
        QStringList before, after;
        ASSERT_NO_FATAL_FAILURE(renameWithPrefix(QStringLiteral("D2_"), before, after, true));
        const Document renamed = exportFromTheWindow(std::string("strip-renamed-") + naming.source);
        ASSERT_EQ(renamed.multicams.size(), 2u);
        ASSERT_TRUE(renamed.multicams[0].clips.front().startsWith(QStringLiteral("D2_")));
        ASSERT_NO_FATAL_FAILURE(expectStripsAsExported(renamed, std::string(naming.source) == "custom"));
    }
}

// The multicam page plays the multicam clip the document writes from its first angle's start to
// its last angle's end, with its time shown all along. With a camera that rolls on after the
// others have ended, the readout and the playhead under the cameras once stood at the first
// camera's end while that camera played on.
TEST_F(NamesAndAnglesTest, TheMulticamPagePlaysToItsLastAnglesEndWithTheTimeShown) {
    // A camera of the first take that rolls from 10:00:14 to 10:00:18, after the others' ends.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=160x90:rate=24000/1001"), QStringLiteral("-t"),
                        QStringLiteral("4"), QStringLiteral("-timecode"), QStringLiteral("10:00:14:00"),
                        QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                        QStringLiteral("-metadata"), QStringLiteral("creation_time=2024-03-15T10:00:00Z"),
                        QString::fromStdString((shoot_ / "camera" / "C001C001_240315.mov").string())}));
    ASSERT_NO_FATAL_FAILURE(scanShoot());
    setNaming(kSceneTake);
    const Document exported = cliExport(kSceneTake, "span");
    const auto take = std::find_if(exported.multicams.begin(), exported.multicams.end(),
                                   [](const Document::Multicam& multicam) { return multicam.clips.size() == 4; });
    ASSERT_NE(take, exported.multicams.end()) << "no multicam clip of the four cameras";
    // The readout counts frames at the cameras' 23.976 fps.
    const auto framesOf = [](const QString& timecode) {
        const QStringList parts = timecode.split(QRegularExpression(QStringLiteral("[:;]")));
        if (parts.size() != 4) return -1;
        return ((parts[0].toInt() * 60 + parts[1].toInt()) * 60 + parts[2].toInt()) * 24 + parts[3].toInt();
    };
    const int lastFrame = static_cast<int>(std::lround(take->duration * 24000 / 1001));
    ASSERT_GT(lastFrame, 7 * 24) << "the take's cameras roll for 8 s";

    // The navigator's entry of those cameras opens the page.
    content().select(std::nullopt);
    GroupListModel& model = *navigator().model();
    ASSERT_TRUE(testing::waitUntil([&] { return model.rowCount() > 0; }, 5));
    int header = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.entry(row).kind != GroupListEntry::Kind::clusterHeader) continue;
        QStringList members;
        for (int member = row + 1;
             member < model.rowCount() && model.entry(member).kind == GroupListEntry::Kind::memberClip; ++member)
            members << model.entry(member).label;
        if (joined(members) == joined(take->clips)) header = row;
    }
    ASSERT_GE(header, 0) << "no navigator entry of " << joined(take->clips);
    QListView& list = *navigator().list();
    list.scrollTo(model.index(header));
    ASSERT_TRUE(testing::click(list.viewport(), list.visualRect(model.index(header)).center()));
    ASSERT_TRUE(testing::waitUntil([&] { return content().router()->currentPage() == Page::multicam; }, 5));
    auto& page = *static_cast<ClusterSplitView*>(content().router()->pageWidget(Page::multicam));
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            if (page.cells().size() != 4 || !page.showsTimeline()) return false;
            for (MulticamCell* cell : page.cells()) {
                const auto engine = page.engines().existingEngine(cell->member().id);
                if (!engine || !engine->transport.isLoaded.get() || cell->showsPlaceholder()) return false;
            }
            return true;
        },
        30));

    // From the first angle's start, a click at the lanes' left edge, to the last angle's end.
    MulticamTimeline* lanes = page.timeline();
    ASSERT_TRUE(testing::click(lanes, QPoint(MulticamTimeline::inset, MulticamTimeline::inset + 10)));
    ASSERT_TRUE(testing::waitUntil([&] { return testing::shownTimecode(&page) == QStringLiteral("00:00:00:00"); }, 5))
        << testing::shownTimecode(&page).toStdString();
    QWidget* play = testing::findShown(&page, QStringLiteral("Play / Pause all cameras"));
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(testing::click(play));
    EXPECT_EQ(testing::shownPlayPause(&page), QStringLiteral("pause.fill"));
    QString shown;
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            shown = testing::shownTimecode(&page);
            return testing::shownPlayPause(&page) == QStringLiteral("play.fill") &&
                   std::abs(framesOf(shown) - lastFrame) <= 1;
        },
        60))
        << shown.toStdString() << " where the multicam clip ends at frame " << lastFrame << ", "
        << testing::shownPlayPause(&page).toStdString();
    EXPECT_NEAR(lanes->playheadX(), lanes->width() - MulticamTimeline::inset, 2.0);
}

// The screenshot run's multicam picture shows a multicam clip's page under the name the navigator
// draws for that clip's entry. The picture once titled the page after the take's recording
// ("240315_T01_12A-1") where the navigator's entry for the same cameras reads "12A-1".
TEST_F(NamesAndAnglesTest, TheMulticamPictureNamesItsClipAsTheNavigatorDoes) {
    ASSERT_NO_FATAL_FAILURE(scanShoot());
    setNaming(kSceneTake);
    // What the picture shows as it is taken: its page's title (drawn just above the subtitle)
    // and the clips of its camera cells.
    QString title;
    std::set<korvel::Uuid> cameras;
    bool taken = false, finished = false;
    takePlaybackScreenshots(*window_, controller(), [&](QWidget& picture, const char* name) {
        if (std::string(name) != "multicam.png") return;
        taken = true;
        auto* page = qobject_cast<ClusterSplitView*>(&picture);
        if (page == nullptr)
            for (ClusterSplitView* inside : picture.findChildren<ClusterSplitView*>())
                if (inside->isVisible()) page = inside;
        ASSERT_NE(page, nullptr) << "the picture shows no multicam page";
        const QList<testing::DrawnText> drawn = testing::drawnTexts(page);
        for (qsizetype i = 1; i < drawn.size(); ++i)
            if (drawn[i].text == page->subtitleText()) {
                title = drawn[i - 1].text;
                break;
            }
        for (MulticamCell* cell : page->cells()) cameras.insert(cell->member().id);
    }, [&] { finished = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return finished; }, 90));
    ASSERT_TRUE(taken);
    ASSERT_FALSE(title.isEmpty());

    // The navigator's entry of those cameras, as drawn in its row.
    content().select(std::nullopt);
    GroupListModel& model = *navigator().model();
    QListView& list = *navigator().list();
    int header = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        const GroupListEntry& entry = model.entry(row);
        if (entry.kind == GroupListEntry::Kind::clusterHeader &&
            std::set<korvel::Uuid>(entry.dropTargets.begin(), entry.dropTargets.end()) == cameras)
            header = row;
    }
    ASSERT_GE(header, 0) << "no navigator entry holds the pictured cameras";
    list.scrollTo(model.index(header));
    const QRect row = list.visualRect(model.index(header));
    QString label;
    for (const testing::DrawnText& text : testing::drawnTexts(list.viewport()))
        if (label.isEmpty() && row.contains(text.where.center().toPoint())) label = text.text;
    EXPECT_EQ(label.toStdString(), "12A-1");
    EXPECT_EQ(title.toStdString(), label.toStdString());
}

// The clip page's recording chip names the other clips that hold its recording, by the names the
// views and the document give them: it once named the clip itself ("also on A001C001_240315.mov"
// on that clip's own page), counted it ("also on 3 clips" where two others share the recording)
// and, after an attach, named a clip by its camera file where the views call it "12-1".
TEST_F(NamesAndAnglesTest, TheRecordingChipNamesTheOtherClipsAsTheViewsDo) {
    ASSERT_NO_FATAL_FAILURE(scanShoot());
    setNaming(kSceneTake);
    const Document exported = cliExport(kSceneTake, "chip");
    const auto groupOf = [&](const std::string& file) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.video.filename() == file) return group;
        ADD_FAILURE() << "no clip of " << file;
        return controller().syncGroups->front();
    };
    const auto chips = [&](const korvel::SyncGroup& group) {
        EXPECT_NO_FATAL_FAILURE(open(current(group.id)));
        return readAllShown(&view(), QStringLiteral("Recording"));
    };
    // Three cameras on the first take's recording: each page counts the two others.
    const QString take1 = QStringLiteral("240315_T01_12A-1.wav");
    for (const char* file : {"A001C001_240315.mov", "A002C001_240315.mov", "B001C002_240315.mov"})
        EXPECT_EQ(joined(chips(groupOf(file))), joined({take1 + QStringLiteral("  \u00b7  also on 2 clips")})) << file;
    // Two on the second take's: each page names the other as the document does.
    const QString take3 = QStringLiteral("240315_T03_12B-1.wav");
    for (const auto& [file, other] : std::vector<std::pair<const char*, const char*>>{
             {"A001C002_240315.mov", "12B-1 Cam B"}, {"B001C001_240315.mp4", "12B-1 Cam A"}}) {
        EXPECT_TRUE(exported.clipNames.contains(QString::fromLatin1(other))) << exported.clipNames.join(", ").toStdString();
        EXPECT_EQ(joined(chips(groupOf(file))), joined({take3 + QStringLiteral("  \u00b7  also on ") + QString::fromLatin1(other)}))
            << file;
    }

    // The room tone attached to the silent clip, which the views then call by its scene and
    // take, and to a camera of the second take: that camera's page names the silent clip so.
    const auto atmo = std::find_if(controller().wildTracks->begin(), controller().wildTracks->end(),
                                   [](const korvel::WildTrack& track) {
                                       return track.audio().filename().find("ATMO") != std::string::npos;
                                   });
    ASSERT_NE(atmo, controller().wildTracks->end());
    const korvel::MediaAsset roomTone = atmo->audio();
    const korvel::SyncGroup silent = groupOf("A001C003_MOS_240315.mov");
    controller().attachAudioToGroup(silent.id, roomTone);
    controller().attachAudioToGroup(groupOf("A001C002_240315.mov").id, roomTone);
    const Document attached = exportFromTheWindow("attached");
    ASSERT_TRUE(attached.clipNames.contains(QStringLiteral("12-1"))) << attached.clipNames.join(", ").toStdString();
    EXPECT_EQ(joined(chips(groupOf("A001C002_240315.mov"))),
              joined({take3 + QStringLiteral("  \u00b7  also on 12B-1 Cam B"),
                           QString::fromStdString(roomTone.filename()) + QStringLiteral("  \u00b7  also on 12-1")}));
}

}  // namespace
}  // namespace korvel::app::group_detail_testing
