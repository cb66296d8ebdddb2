#include "core/shortcuts/binding_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/platform/user_defaults.h"
#include "sessions/session_test_support.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::ScopedTempFolder;
using testing::writeText;
using M = Shortcut::ModifierSet;

// The factory bindings as the first start must write them: catalogue order, compact.
const std::string kFactoryFile =
    "["
    R"("playPause",{"key":"space","modifiers":0},)"
    R"("shuttleForward",{"key":"l","modifiers":0},)"
    R"("shuttleReverse",{"key":"j","modifiers":0},)"
    R"("shuttleStop",{"key":"k","modifiers":0},)"
    R"("stepForward",{"key":"arrowRight","modifiers":0},)"
    R"("stepBackward",{"key":"arrowLeft","modifiers":0},)"
    R"("stepForward5",{"key":"arrowRight","modifiers":2},)"
    R"("stepBackward5",{"key":"arrowLeft","modifiers":2},)"
    R"("slowMoForward",{"key":"kHeldL","modifiers":0},)"
    R"("slowMoReverse",{"key":"kHeldJ","modifiers":0},)"
    R"("jumpPrevEdit",{"key":"arrowUp","modifiers":0},)"
    R"("jumpNextEdit",{"key":"arrowDown","modifiers":0},)"
    R"("audioOffsetPlus",{"key":"","modifiers":0},)"
    R"("audioOffsetMinus",{"key":"","modifiers":0},)"
    R"("audioOffsetPlus5",{"key":"","modifiers":0},)"
    R"("audioOffsetMinus5",{"key":"","modifiers":0},)"
    R"("nudgeCommaMinus",{"key":",","modifiers":0},)"
    R"("nudgePeriodPlus",{"key":".","modifiers":0},)"
    R"("nudgeCommaMinus10",{"key":",","modifiers":2},)"
    R"("nudgePeriodPlus10",{"key":".","modifiers":2},)"
    R"("nextGroup",{"key":"]","modifiers":0},)"
    R"("prevGroup",{"key":"[","modifiers":0},)"
    R"("toggleApproved",{"key":"return","modifiers":0},)"
    R"("clearLoop",{"key":"escape","modifiers":0},)"
    R"("toggleAudioExpand",{"key":"a","modifiers":0},)"
    R"("toggleFullscreen",{"key":"f","modifiers":0},)"
    R"("zoomIn",{"key":"plus","modifiers":0},)"
    R"("zoomOut",{"key":"minus","modifiers":0},)"
    R"("zoomFit",{"key":"0","modifiers":0},)"
    R"("clapCheck",{"key":"c","modifiers":0},)"
    R"("updateClapPoint",{"key":"c","modifiers":2},)"
    R"("lockCurrent",{"key":"l","modifiers":1},)"
    R"("lockAllInCluster",{"key":"l","modifiers":3},)"
    R"("undo",{"key":"z","modifiers":1},)"
    R"("redo",{"key":"z","modifiers":3},)"
    R"("openProject",{"key":"o","modifiers":1},)"
    R"("saveProject",{"key":"s","modifiers":1})"
    "]";

// Every regular file below a folder, relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

class BindingStoreTest : public ::testing::Test {
  protected:
    fs::path support() const { return folder_ / "support"; }
    fs::path bindingsFile() const { return support() / "keyboard-bindings.json"; }
    UserDefaults& defaults() { return defaults_; }
    // A store as a later start (the factory bindings were set up before) finds it.
    void markSetUp() { defaults_.set(BindingStore::kSchemaVersionKey, 1); }

    ScopedTempFolder folder_;
    UserDefaults defaults_{folder_ / "defaults.json"};
};

TEST_F(BindingStoreTest, FirstStartWritesTheFactoryBindingsAsTheCompactPairArray) {
    BindingStore store(support(), defaults());
    EXPECT_EQ(readText(bindingsFile()), kFactoryFile);
    EXPECT_EQ(nlohmann::json::parse(kFactoryFile).size(), 74u);
    EXPECT_EQ(defaults().intValue(BindingStore::kSchemaVersionKey), 1);
    EXPECT_EQ(store.binding(ShortcutAction::playPause), Shortcut("space", M()));
    EXPECT_TRUE(store.binding(ShortcutAction::audioOffsetPlus5).isUnbound());
    EXPECT_FALSE(store.startProblem());
    EXPECT_EQ(filesBelow(support()), (std::set<std::string>{"keyboard-bindings.json"}));

    // The second start reads the file and leaves it as it is.
    store.setBinding(ShortcutAction::zoomFit, Shortcut("z", M(M::option)));
    BindingStore again(support(), defaults());
    EXPECT_EQ(again.binding(ShortcutAction::zoomFit), Shortcut("z", M(M::option)));
    EXPECT_FALSE(again.startProblem());
}

TEST_F(BindingStoreTest, AFirstStartKeepsAFileThatWasAlreadyThereAside) {
    writeText(bindingsFile(), R"(["zoomIn",{"key":"i","modifiers":0}])");
    BindingStore store(support(), defaults());
    EXPECT_EQ(readText(bindingsFile()), kFactoryFile);
    EXPECT_EQ(readText(support() / "keyboard-bindings.json.unreadable"),
              R"(["zoomIn",{"key":"i","modifiers":0}])");
    EXPECT_TRUE(store.startProblem());
}

TEST_F(BindingStoreTest, DamagedSettingsCostNoIntactBindings) {
    // The settings file is damaged after a start had set the bindings up and one was changed.
    {
        BindingStore store(support(), defaults());
        store.setBinding(ShortcutAction::zoomFit, Shortcut("z", M(M::option)));
    }
    const std::string custom = readText(bindingsFile());
    for (const std::string& damage : {std::string("{\"shortcuts.defaultsSchemaVersion\": 1,"), std::string("[]")}) {
        SCOPED_TRACE(damage);
        writeText(folder_ / "defaults.json", damage);
        UserDefaults damaged(folder_ / "defaults.json");
        ASSERT_TRUE(damaged.loadProblem());
        BindingStore store(support(), damaged);
        EXPECT_FALSE(store.startProblem());
        EXPECT_EQ(store.binding(ShortcutAction::zoomFit), Shortcut("z", M(M::option)));
        EXPECT_EQ(readText(bindingsFile()), custom);
        EXPECT_EQ(filesBelow(support()), (std::set<std::string>{"keyboard-bindings.json"}));
        fs::remove(folder_ / "defaults.json.corrupt");
    }
}

TEST_F(BindingStoreTest, AnUnknownActionIsSkippedAndEveryOtherCustomBindingKept) {
    markSetUp();
    const std::string original =
        R"(["zoomIn",{"modifiers":1,"key":"i","extra":true},"teleport",{"key":"t","modifiers":0},)"
        R"("playPause",{"key":"p","modifiers":2},"zoomOut",{"key":"o"},)"
        R"("clapCheck",{"key":"q","modifiers":0},"clapCheck",{"key":"w","modifiers":0}])";
    writeText(bindingsFile(), original);
    // An earlier aside copy is not overwritten.
    writeText(support() / "keyboard-bindings.json.unreadable", "older");

    BindingStore store(support(), defaults());
    const BindingSet expected{{ShortcutAction::zoomIn, Shortcut("i", M(M::command))},
                              {ShortcutAction::playPause, Shortcut("p", M(M::shift))},
                              {ShortcutAction::clapCheck, Shortcut("w", M())}};
    EXPECT_EQ(store.bindings(), expected);
    ASSERT_TRUE(store.startProblem());
    EXPECT_NE(store.startProblem()->find("teleport"), std::string::npos);
    EXPECT_NE(store.startProblem()->find("zoomOut (shortcut unreadable)"), std::string::npos);
    EXPECT_EQ(readText(support() / "keyboard-bindings.json.unreadable"), "older");
    EXPECT_EQ(readText(support() / "keyboard-bindings.json.unreadable-2"), original);

    // After a restart the kept bindings are still there, and nothing is set aside again.
    BindingStore restarted(support(), defaults());
    EXPECT_EQ(restarted.bindings(), expected);
    EXPECT_FALSE(restarted.startProblem());
    EXPECT_FALSE(fs::exists(support() / "keyboard-bindings.json.unreadable-3"));
}

TEST_F(BindingStoreTest, AFileWithoutABindingSetIsKeptAsideAndTheDefaultsUsed) {
    markSetUp();
    for (const std::string& text :
         std::vector<std::string>{"{\"playPause\":{\"key\":\"p\",\"modifiers\":0}}", "[1,"}) {
        writeText(bindingsFile(), text);
        BindingStore store(support(), defaults());
        EXPECT_EQ(store.bindings(), ShortcutCatalogue::defaultBindings());
        EXPECT_TRUE(store.startProblem());
        EXPECT_EQ(readText(bindingsFile()), kFactoryFile);
        fs::path aside = support() / "keyboard-bindings.json.unreadable";
        if (text == "[1,") aside += "-2";
        EXPECT_EQ(readText(aside), text);
    }
}

TEST_F(BindingStoreTest, ASharedKeyRunsTheFirstActionInCatalogueOrder) {
    BindingStore store(support(), defaults());
    EXPECT_EQ(store.action("l", M()), ShortcutAction::shuttleForward);
    EXPECT_EQ(store.action("l", M(M::command)), ShortcutAction::lockCurrent);
    EXPECT_EQ(store.action("l", M(M::command | M::shift)), ShortcutAction::lockAllInCluster);
    EXPECT_EQ(store.action("l", M(M::shift)), std::nullopt);
    EXPECT_EQ(store.action("", M()), std::nullopt);

    // zoomFit (late in the catalogue) and nextGroup both take Space: playPause still wins,
    // and once it gives Space up, nextGroup (before zoomFit) does, whatever the binding order.
    store.setBinding(ShortcutAction::zoomFit, Shortcut("space", M()));
    store.setBinding(ShortcutAction::nextGroup, Shortcut("space", M()));
    EXPECT_EQ(store.action("space", M()), ShortcutAction::playPause);
    EXPECT_EQ(store.conflicts(Shortcut("space", M()), ShortcutAction::zoomFit),
              (std::vector<ShortcutAction>{
                  ShortcutAction::playPause,
                  ShortcutAction::nextGroup,
              }));
    store.setBinding(ShortcutAction::playPause, Shortcut("", M(M::shift)));
    EXPECT_EQ(store.binding(ShortcutAction::playPause), Shortcut::unbound());
    EXPECT_EQ(store.action("space", M()), ShortcutAction::nextGroup);
    EXPECT_TRUE(store.conflicts(Shortcut::unbound(), ShortcutAction::zoomIn).empty());
    EXPECT_TRUE(store.conflicts(Shortcut("q", M()), ShortcutAction::zoomIn).empty());
}

TEST_F(BindingStoreTest, TheFilterLooksAtLabelsHelpTextsAndKeys) {
    BindingStore store(support(), defaults());
    using A = ShortcutAction;
    const auto audioOffset = [](const std::vector<ShortcutAction>& actions) {
        return std::all_of(actions.begin(), actions.end(), [](ShortcutAction action) {
            return ShortcutCatalogue::info(action).category == ShortcutCategory::audioOffset;
        });
    };
    EXPECT_EQ(store.filteredActions(" \t").size(), 37u);
    const auto nudges = store.filteredActions(" NUDGE\t");
    EXPECT_EQ(nudges.size(), 8u);
    EXPECT_TRUE(audioOffset(nudges));
    // updateClapPoint through its help text ("⌘⌥-clicking").
    EXPECT_EQ(store.filteredActions("\u2318"),
              (std::vector<ShortcutAction>{A::updateClapPoint, A::lockCurrent, A::lockAllInCluster,
                                           A::undo, A::redo, A::openProject, A::saveProject}));
    EXPECT_EQ(store.filteredActions("\u21E7").size(), 7u);
    EXPECT_TRUE(store.filteredActions("no such words").empty());
    store.setBinding(A::zoomFit, Shortcut("space", M(M::option)));
    EXPECT_EQ(store.filteredActions("spac"),
              (std::vector<ShortcutAction>{A::playPause, A::zoomFit}));
}

TEST_F(BindingStoreTest, AProfileNameMustBeOneSafeFileName) {
    BindingStore store(support(), defaults());
    const std::set<std::string> before = filesBelow(folder_.path());
    for (const std::string& name :
         std::vector<std::string>{"../x", "../keyboard-bindings", "a/b", "..", ".hidden",
                                  "back\\slash", "line\nbreak", "bad\xC3", std::string(251, 'n')}) {
        EXPECT_THROW(store.saveProfile(name), BindingStoreError) << name;
        EXPECT_THROW(store.loadProfile(name), BindingStoreError) << name;
        EXPECT_THROW(store.deleteProfile(name), BindingStoreError) << name;
        EXPECT_TRUE(BindingStore::profileNameProblem(name)) << name;
    }
    EXPECT_EQ(filesBelow(folder_.path()), before);
    EXPECT_FALSE(store.currentProfileName());
    EXPECT_FALSE(defaults().hasStoredValue(BindingStore::kCurrentProfileKey));

    for (const std::string& name :
         std::vector<std::string>{"Drama", "Doc cut (v2)", "Schnitt \u00FC", "a..b", "x.json"}) {
        EXPECT_FALSE(BindingStore::profileNameProblem(name)) << name;
    }
}

TEST_F(BindingStoreTest, ProfilesSaveLoadAndDelete) {
    BindingStore store(support(), defaults());
    int changes = 0;
    store.setChangeHandler([&changes] { ++changes; });
    store.saveProfile("  Drama\t ");
    EXPECT_EQ(readText(support() / "keyboard-profiles" / "Drama.json"), kFactoryFile);
    EXPECT_EQ(store.currentProfileName(), "Drama");
    EXPECT_EQ(defaults().stringValue(BindingStore::kCurrentProfileKey), "Drama");
    store.saveProfile("   ");  // blank: nothing
    EXPECT_EQ(store.availableProfiles(), std::vector<std::string>{"Drama"});

    store.setBinding(ShortcutAction::playPause, Shortcut("p", M()));
    store.saveProfile("Doc");
    EXPECT_EQ(store.loadProfile("Drama"), std::vector<std::string>{});
    EXPECT_EQ(store.binding(ShortcutAction::playPause), Shortcut("space", M()));
    EXPECT_EQ(readText(bindingsFile()), kFactoryFile);
    EXPECT_EQ(store.currentProfileName(), "Drama");
    EXPECT_THROW(store.loadProfile("Missing"), BindingStoreError);
    EXPECT_EQ(store.currentProfileName(), "Drama");

    store.deleteProfile("Drama");
    EXPECT_FALSE(store.currentProfileName());
    EXPECT_FALSE(defaults().hasStoredValue(BindingStore::kCurrentProfileKey));
    EXPECT_EQ(store.availableProfiles(), std::vector<std::string>{"Doc"});
    EXPECT_EQ(store.binding(ShortcutAction::playPause), Shortcut("space", M()));
    EXPECT_NO_THROW(store.deleteProfile("Drama"));
    EXPECT_GT(changes, 5);

    // The current profile survives a restart; a stored unsafe name does not.
    store.loadProfile("Doc");
    EXPECT_EQ(BindingStore(support(), defaults()).currentProfileName(), "Doc");
    defaults().set(BindingStore::kCurrentProfileKey, "../Doc");
    EXPECT_FALSE(BindingStore(support(), defaults()).currentProfileName());
}

TEST_F(BindingStoreTest, TheProfileListTakesJsonFilesWithSafeNamesInByteOrder) {
    const fs::path profiles = support() / "keyboard-profiles";
    for (const char* name : {"b.json", "A.json", "a.json", "Notes.JSON", ".hidden.json", "c.txt"}) {
        writeText(profiles / name, "[]");
    }
    fs::create_directories(profiles / "folder.json");
    EXPECT_EQ(BindingStore::scanProfiles(profiles),
              (std::vector<std::string>{"A", "a", "b", "folder"}));
    EXPECT_TRUE(BindingStore::scanProfiles(support() / "missing").empty());
}

TEST_F(BindingStoreTest, FailedSavesAreReported) {
    BindingStore store(support(), defaults());
    // A folder where the active file belongs makes every write of it fail.
    fs::remove(bindingsFile());
    fs::create_directories(bindingsFile());
    EXPECT_THROW(store.setBinding(ShortcutAction::zoomIn, Shortcut("i", M())), BindingStoreError);
    EXPECT_EQ(store.binding(ShortcutAction::zoomIn), Shortcut("i", M()));  // in force this run

    // A file where the profiles folder belongs makes a profile save fail.
    writeText(support() / "keyboard-profiles", "not a folder");
    EXPECT_THROW(store.saveProfile("Drama"), BindingStoreError);
    EXPECT_FALSE(store.currentProfileName());
    EXPECT_TRUE(store.availableProfiles().empty());
}

TEST_F(BindingStoreTest, ImportReplacesTheSetAndExportWritesItPrettyPrinted) {
    BindingStore store(support(), defaults());
    const fs::path exported = folder_ / "exported.json";
    store.setBinding(ShortcutAction::zoomIn, Shortcut("i", M(M::option)));
    writeText(exported, store.exportText());
    EXPECT_NE(store.exportText().find("\n  {\n    \"key\": \"space\",\n    \"modifiers\": 0\n  }"),
              std::string::npos);
    store.resetToDefaults();
    EXPECT_EQ(readText(bindingsFile()), kFactoryFile);

    EXPECT_TRUE(store.importFile(exported).empty());
    EXPECT_EQ(store.binding(ShortcutAction::zoomIn), Shortcut("i", M(M::option)));

    const fs::path keyed = folder_ / "keyed.json";
    writeText(keyed, R"({"zoomIn":{"key":"x","modifiers":0}})");
    try {
        store.importFile(keyed);
        FAIL() << "a keyed object is not a binding set";
    } catch (const BindingStoreError& error) {
        EXPECT_STREQ(error.what(), "Could not parse the file as a keyboard binding set.");
    }
    EXPECT_EQ(store.binding(ShortcutAction::zoomIn), Shortcut("i", M(M::option)));
}

// Every file below a folder with its contents, by relative path.
std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& file : filesBelow(folder)) contents[file] = readText(folder / file);
    return contents;
}

// A start that leaves its writes for later ends with the same files on disk as one that writes
// at once: when the later call comes, and when a change comes first.
TEST(BindingStoreStartWrites, ADeferredStartEndsWithTheFilesOfAnImmediateOne) {
    const std::string custom = R"(["zoomIn",{"key":"i","modifiers":1}])";
    struct Setting {
        const char* name;
        std::function<void(const fs::path& root)> prepare;
    };
    const auto setUp = [](const fs::path& root) {
        writeText(root / "defaults.json", "{\"shortcuts.defaultsSchemaVersion\": 1}");
    };
    const std::vector<Setting> settings{
        {"first start", [](const fs::path&) {}},
        {"first start over an old file",
         [&](const fs::path& root) { writeText(root / "support/keyboard-bindings.json", custom); }},
        {"later start",
         [&](const fs::path& root) {
             setUp(root);
             writeText(root / "support/keyboard-bindings.json", custom);
         }},
        {"later start, file gone", setUp},
        {"later start, unknown entry",
         [&](const fs::path& root) {
             setUp(root);
             writeText(
                 root / "support/keyboard-bindings.json",
                 R"(["teleport",{"key":"t","modifiers":0},"zoomIn",{"key":"i","modifiers":0}])");
         }},
        {"later start, no binding set",
         [&](const fs::path& root) {
             setUp(root);
             writeText(root / "support/keyboard-bindings.json", "[1,");
         }},
        {"damaged settings",
         [&](const fs::path& root) {
             writeText(root / "defaults.json", "[]");
             writeText(root / "support/keyboard-bindings.json", custom);
         }},
        {"saved profile",
         [&](const fs::path& root) {
             writeText(root / "defaults.json",
                       "{\"shortcuts.defaultsSchemaVersion\": 1, \"shortcuts.currentProfile\": "
                       "\"Drama\"}");
             writeText(root / "support/keyboard-profiles/Drama.json", custom);
         }},
    };
    struct Step {
        const char* name;
        std::function<void(BindingStore&)> run;
    };
    const std::vector<Step> steps{
        {"nothing", [](BindingStore&) {}},
        {"a binding set",
         [](BindingStore& store) {
             store.setBinding(ShortcutAction::zoomFit, Shortcut("z", M(M::option)));
         }},
        {"a profile saved", [](BindingStore& store) { store.saveProfile("Documentary"); }},
        {"the profile let go", [](BindingStore& store) { store.detachProfile(); }},
        {"the defaults back", [](BindingStore& store) { store.resetToDefaults(); }},
    };
    for (const Setting& setting : settings) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(setting.name) + ", then " + step.name);
            ScopedTempFolder plainRoot, deferredRoot;
            setting.prepare(plainRoot.path());
            setting.prepare(deferredRoot.path());
            const std::map<std::string, std::string> before = contentsBelow(deferredRoot.path());

            UserDefaults plainDefaults(plainRoot / "defaults.json");
            BindingStore plain(plainRoot / "support", plainDefaults);
            EXPECT_FALSE(plain.hasStartWritesPending());
            const BindingSet started = plain.bindings();
            step.run(plain);
            const std::map<std::string, std::string> expected = contentsBelow(plainRoot.path());

            UserDefaults deferredDefaults(deferredRoot / "defaults.json");
            BindingStore deferred(deferredRoot / "support", deferredDefaults,
                                  BindingStore::StartWrites::deferred);
            EXPECT_TRUE(deferred.bindings() == started);
            EXPECT_EQ(deferred.startProblem().has_value(), plain.startProblem().has_value());
            // Until then the start has written nothing: each file there is one that was there
            // before, perhaps moved aside.
            for (const auto& [file, text] : contentsBelow(deferredRoot.path())) {
                const bool kept = before.contains(file) && before.at(file) == text;
                const bool movedAside = file.find(".unreadable") != std::string::npos ||
                                        file.find(".corrupt") != std::string::npos;
                EXPECT_TRUE(kept || movedAside) << file;
            }
            step.run(deferred);
            if (std::string(step.name) != "nothing") {
                EXPECT_FALSE(deferred.hasStartWritesPending());
                EXPECT_EQ(contentsBelow(deferredRoot.path()), expected);
            }
            deferred.finishStartWrites();
            EXPECT_FALSE(deferred.hasStartWritesPending());
            EXPECT_EQ(contentsBelow(deferredRoot.path()), expected);

            // And the next start reads the same in both.
            UserDefaults plainAgain(plainRoot / "defaults.json"),
                deferredAgain(deferredRoot / "defaults.json");
            BindingStore plainNext(plainRoot / "support", plainAgain),
                deferredNext(deferredRoot / "support", deferredAgain);
            EXPECT_TRUE(deferredNext.bindings() == plainNext.bindings());
            EXPECT_EQ(deferredNext.startProblem().has_value(),
                      plainNext.startProblem().has_value());
        }
    }
}

}  // namespace
}  // namespace korvel
