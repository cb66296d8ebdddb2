// The Output tab: the options that shape the FCPXML export, bound to the keys the export's
// settings builder reads.
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "shell/app_services.h"
#include "shell/controller_bridge.h"
#include "core/utilities/group_naming.h"
#include "core/controllers/import_controller.h"
#include "core/services/export/project_frame_rate_resolver.h"
#include "core/utilities/aspect_ratio.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "naming/naming_pattern_editor.h"
#include "settings/settings_form.h"
#include "settings/settings_tabs.h"

namespace korvel::app {

namespace dk = design_kit;
using settings::Choice;
using settings::makeNote;
using settings::SettingsRow;

QString formattedFPS(double fps) { return QString::fromStdString(korvel::GroupNaming::exactRateText(fps)); }

QString disagreementText(const std::vector<std::string>& clips) {
    if (clips.empty()) return {};
    QStringList names;
    for (std::size_t i = 0; i < clips.size() && i < 5; ++i) names << QString::fromStdString(clips[i]);
    QString text = QStringLiteral("⚠ %1 clip%2 disagree: %3")
                       .arg(clips.size())
                       .arg(clips.size() == 1 ? QString() : QStringLiteral("s"))
                       .arg(names.join(QStringLiteral(", ")));
    if (clips.size() > 5) text += QStringLiteral(", …");
    return text;
}

namespace {

QString spatialConformDescription(const std::string& stored) {
    if (stored == "fill") return QStringLiteral("Video fills container, edges cropped if aspect mismatches");
    if (stored == "fit") return QStringLiteral("Video fits in container, black bars added (letterbox/pillarbox)");
    if (stored == "none") return QStringLiteral("Video shown at native size, no adjustment");
    return {};
}

QWidget* indented(QWidget* widget) {
    widget->setContentsMargins(settings::noteIndent, 0, 8, 0);
    return widget;
}

void addFrameRateSection(QVBoxLayout* page, settings::SettingsForm& form, korvel::ImportController& controller,
                         ControllerBridge& bridge) {
    auto* section = settings::makeSection(QStringLiteral("speedometer"), QStringLiteral("Project Frame Rate"));
    section->addContent(makeNote(QStringLiteral("The timeline/TC rate every clip's position is conformed to on export. "
                                                "Offspeed (slow-motion) clips are always retimed against this rate, "
                                                "regardless of their own sensor rate."),
                                 dk::DS::textDescription(), false));
    const std::vector<Choice> rates = {
        {QStringLiteral("Auto (detect from clips)"), 0.0}, {QString(), nullptr},
        {QStringLiteral("23.976 fps"), 23.976},           {QStringLiteral("24 fps"), 24.0},
        {QStringLiteral("25 fps"), 25.0},                 {QStringLiteral("29.97 fps"), 29.97},
        {QStringLiteral("30 fps"), 30.0},                 {QStringLiteral("50 fps"), 50.0},
        {QStringLiteral("59.94 fps"), 59.94},             {QStringLiteral("60 fps"), 60.0}};
    QComboBox* rate = form.menu("project.targetFrameRate", rates, 0.0, 240);
    rate->setAccessibleName(QStringLiteral("Project frame rate"));
    section->addContent(new SettingsRow(QStringLiteral("Rate"), rate));

    QLabel* resolved = settings::makeText({}, 13, dk::DS::textActive(), true);
    QLabel* disagree = makeNote({}, dk::DS::statusWarning(), false);
    resolved->setObjectName(QStringLiteral("resolvedRate"));
    disagree->setObjectName(QStringLiteral("rateDisagreement"));
    section->addContent(new SettingsRow(QStringLiteral("Resolved"), {resolved, disagree}));
    auto update = [&form, &controller, resolved, disagree] {
        const auto resolution = ProjectFrameRateResolver::resolve(
            *controller.syncGroups, form.defaults().doubleValue("project.targetFrameRate", 0.0));
        resolved->setText(formattedFPS(resolution.fps) + QStringLiteral(" fps — ") +
                          QString::fromStdString(resolution.source));
        disagree->setText(disagreementText(resolution.disagreeingClips));
        settings::setShown(disagree, !resolution.disagreeingClips.empty());
    };
    form.follow(update);
    QObject::connect(&bridge, &ControllerBridge::changed, section, [update](const QString& field) {
        if (field == QLatin1String("syncGroups")) update();
    });
    page->addWidget(section);
}

void addOutputSection(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* section = settings::makeSection(QStringLiteral("doc.text"), QStringLiteral("Output"));
    section->addContent(new SettingsRow(QStringLiteral("Event Name"),
                                        form.textField("eventName", QStringLiteral("Event Name"), "Synced", 200)));
    section->addContent(new SettingsRow(QStringLiteral("FCPXML"),
                                        settings::makeText(QStringLiteral("Version 1.14"), 13, dk::DS::textInactive())));

    QLabel* generateNote = makeNote({}, dk::DS::textDescription(), false);
    generateNote->setObjectName(QStringLiteral("generateNote"));
    section->addContent(new SettingsRow(
        QStringLiteral("Generate"),
        {form.toggle("generateSyncClips", QStringLiteral("Synchronized Clips"), true),
         form.toggle("generateMulticam", QStringLiteral("Multicam Clips (auto-grouped)"), true), generateNote}));
    form.follow([&form, generateNote] {
        const bool sync = form.boolValue("generateSyncClips", true);
        const bool multicam = form.boolValue("generateMulticam", true);
        const bool raw = form.boolValue("export.generateRawMediaEvent", true);
        if (!sync && !multicam && !raw) {
            generateNote->setText(QStringLiteral("⚠ Nothing will be exported — turn on at least one"));
            dk::setForeground(generateNote, dk::DS::statusWarning());
        } else if (!sync && multicam) {
            generateNote->setText(QStringLiteral("Multicam-only mode: cameras with the same scene/take will be merged "
                                                 "into multicams; standalone cams won't appear"));
            dk::setForeground(generateNote, dk::DS::textDescription());
        } else {
            generateNote->clear();
        }
        settings::setShown(generateNote, !generateNote->text().isEmpty());
    });

    QWidget* rawName = settings::row(
        {settings::makeText(QStringLiteral("Event name"), 11, dk::DS::textDescription()),
         form.textField("export.rawMediaEventName", QStringLiteral("Source Media"), "Source Media", 200), nullptr});
    form.showWhen(rawName, [&form] { return form.boolValue("export.generateRawMediaEvent", true); });
    section->addContent(new SettingsRow(
        QStringLiteral("Source Media"),
        {form.toggle("export.generateRawMediaEvent", QStringLiteral("Also generate a raw Source Media event"), true),
         rawName,
         makeNote(QStringLiteral("ON (default): every scanned video and audio file — matched, unmatched, and MOS alike "
                                 "— also lands in this separate, unprocessed event, exactly as FCP would show it if "
                                 "the source folders were dragged in directly. Saves having to import the same "
                                 "folders into FCP a second time."),
                  dk::DS::textDescription(), false)}));

    QWidget* pattern = settings::row(
        {settings::makeText(QStringLiteral("Pattern"), 11, dk::DS::textDescription()),
         form.textField("export.eventNamePattern", QStringLiteral("{eventName} {scene:3}"), "{eventName} {scene:3}",
                        200),
         nullptr});
    form.showWhen(pattern, [&form] { return form.boolValue("export.splitEventsByScene", false); });
    QLabel* eventsNote = makeNote({}, dk::DS::textDescription(), false);
    form.follow([&form, eventsNote] {
        if (form.boolValue("export.splitEventsByScene", false)) {
            eventsNote->setText(
                QStringLiteral("FCP shows one event per scene. Tokens: {eventName}, {scene}, {scene:3} (numeric "
                               "scenes zero-pad to 3 digits, e.g. 12 → 012; \"12A\" stays). Clips without scene "
                               "metadata, atmo and wild tracks go into one shared \"%1\" event.")
                    .arg(QString::fromStdString(form.stringValue("eventName", "Synced"))));
        } else {
            eventsNote->setText(QStringLiteral("OFF: all clips go into a single event named by Event Name above "
                                               "(default). ON: split into one event per scene."));
        }
    });
    section->addContent(new SettingsRow(
        QStringLiteral("Events"),
        {form.toggle("export.splitEventsByScene", QStringLiteral("One Event per Scene"), false), pattern, eventsNote}));
    section->addContent(new SettingsRow(
        QStringLiteral("MOS Clips"),
        {form.toggle("export.wrapMOSInSyncClip", QStringLiteral("Wrap MOS clips in sync-clip container"), true),
         makeNote(QStringLiteral("ON (default): each MOS shot is emitted as a video-only sync-clip so it lands in the "
                                 "FCPXML and the editor can adjust aspect ratio / spatial conform from FCP's Inspector "
                                 "without first creating a Compound Clip. OFF: MOS shots are skipped from the FCPXML "
                                 "entirely. Individual clips can still be dropped via the clip's “Exclude from "
                                 "export” button."),
                  dk::DS::textDescription(), false)}));
    page->addWidget(section);
}

void addContainerSection(QVBoxLayout* page, settings::SettingsForm& form, korvel::ImportController& controller) {
    auto* section = settings::makeSection(QStringLiteral("rectangle.3.offgrid"), QStringLiteral("Container & Format"));
    auto alternate = [&form] { return form.stringValue("videoResolution", "video") == "alternate"; };
    auto custom = [&form] { return form.stringValue("container.aspectRatio", "16:9") == "custom"; };
    section->addContent(new SettingsRow(
        QStringLiteral("Video Resolution"),
        form.segmented("videoResolution",
                       {{QStringLiteral("Native (per-clip)"), "video"}, {QStringLiteral("Wrap in container"), "alternate"}},
                       "video", 320)));
    QLabel* wrapNote =
        makeNote(QStringLiteral("Wrap clips in a container with this aspect ratio. Original videos keep their native "
                                "resolution and are embedded inside the container; the container width is anchored to "
                                "the source width and the height is computed from the ratio."),
                 dk::DS::textDescription());
    form.showWhen(wrapNote, alternate);
    section->addContent(wrapNote);
    auto* ratio = new SettingsRow(
        QStringLiteral("Aspect Ratio"),
        form.menu("container.aspectRatio",
                  {{QStringLiteral("16:9 (HD / UHD)"), "16:9"},
                   {QStringLiteral("1.85:1 (Cinema flat)"), "1.85:1"},
                   {QStringLiteral("2:1 (Univisium)"), "2:1"},
                   {QStringLiteral("2.35:1 (Cinemascope)"), "2.35:1"},
                   {QStringLiteral("2.39:1 (DCI scope)"), "2.39:1"},
                   {QStringLiteral("4:3 (TV classic)"), "4:3"},
                   {QStringLiteral("1:1 (Square)"), "1:1"},
                   {QStringLiteral("9:16 (Vertical / Social)"), "9:16"},
                   {QString(), nullptr},
                   {QStringLiteral("Custom pixels…"), "custom"}},
                  "16:9", 280));
    form.showWhen(ratio, alternate);
    section->addContent(ratio);
    auto* size = new SettingsRow(
        QStringLiteral("Container Size"),
        settings::row({form.integerField("alternateWidth", QStringLiteral("Width"), 1920, 80),
                       settings::makeText(QStringLiteral("×"), 13, dk::DS::textInactive()),
                       form.integerField("alternateHeight", QStringLiteral("Height"), 1080, 80),
                       settings::makeText(QStringLiteral("px"), 13, dk::DS::textInactive()), nullptr}));
    form.showWhen(size, [alternate, custom] { return alternate() && custom(); });
    section->addContent(size);
    QLabel* resulting = settings::makeText({}, 13, dk::DS::textActive(), true);
    QLabel* basis = settings::makeText({}, 11, dk::DS::textDescription());
    auto* resultingRow = new SettingsRow(QStringLiteral("Resulting"), settings::row({resulting, basis, nullptr}));
    form.showWhen(resultingRow, [alternate, custom] { return alternate() && !custom(); });
    form.follow([&form, &controller, resulting, basis] {
        const auto& groups = *controller.syncGroups;
        int64_t width = 1920;
        if (!groups.empty() && groups.front().video.width) width = *groups.front().video.width;
        const int64_t height =
            AspectRatioHelper::heightFromWidth(width, form.stringValue("container.aspectRatio", "16:9"));
        resulting->setText(QStringLiteral("%1 × %2 px").arg(width).arg(height));
        basis->setText(QStringLiteral("(based on %1 source width %2)")
                           .arg(groups.empty() ? QStringLiteral("default") : QStringLiteral("first scanned"))
                           .arg(width));
    });
    section->addContent(resultingRow);
    section->addContent(new SettingsRow(
        QStringLiteral("Spatial Conform"),
        form.segmented("spatialConform",
                       {{QStringLiteral("Fill"), "fill"}, {QStringLiteral("Fit"), "fit"}, {QStringLiteral("None"), "none"}},
                       "fill", 320)));
    auto* info = new QLabel;
    info->setPixmap(dk::symbolPixmap(QStringLiteral("info.circle"), 10, dk::DS::textDescription(), 2));
    QLabel* description = settings::makeText({}, 11, dk::DS::textDescription());
    form.follow([&form, description] {
        description->setText(spatialConformDescription(form.stringValue("spatialConform", "fill")));
    });
    section->addContent(indented(settings::row({info, description, nullptr}, 4)));
    section->addContent(new SettingsRow(
        QStringLiteral("Anamorphic"),
        form.toggle("overrideAnamorphic", QStringLiteral("Override anamorphic detection (PAR squeeze)"), false)));
    section->addContent(makeNote(QStringLiteral("Not yet active — the PAR squeeze is not written to the FCPXML output "
                                                "yet. Placeholder for a planned anamorphic export option."),
                                 dk::DS::textDescription()));
    section->addContent(new SettingsRow(
        QStringLiteral("Trim Mode"),
        form.segmented("trimMode",
                       {{QStringLiteral("Common"), "common"}, {QStringLiteral("Video"), "video"},
                        {QStringLiteral("No trim"), "none"}},
                       "common", 320)));
    page->addWidget(section);
}

void addNamingSections(QVBoxLayout* page, settings::SettingsForm& form, AppServices& services) {
    auto* naming = settings::makeSection(QStringLiteral("textformat"), QStringLiteral("Clip Naming"));
    naming->addContent(makeNote(QStringLiteral("Names appear in the sidebar, the group header, and become the FCP clip "
                                               "names on export. \"Cam A/B/C\" is appended automatically when the "
                                               "camera letter is detectable from the filename."),
                                dk::DS::textDescription(), false));
    naming->addContent(new SettingsRow(
        QStringLiteral("Name Source"),
        form.segmented("clipNamingSource",
                       {{QStringLiteral("Video Filename"), "video"}, {QStringLiteral("Audio Filename"), "audio"},
                        {QStringLiteral("Scene-Take"), "sceneTake"}, {QStringLiteral("Custom"), "custom"}},
                       "sceneTake", 360)));
    auto source = [&form] { return form.stringValue("clipNamingSource", "sceneTake"); };
    // The pattern with its tokens, live preview and counter; it stores every edit itself.
    auto* pattern = new SettingsRow(QStringLiteral("Pattern"),
                                    new NamingPatternEditor(services.controller(), services.controllerBridge(),
                                                            services.defaults()));
    form.showWhen(pattern, [source] { return source() == "custom"; });
    naming->addContent(pattern);
    auto* separator = new SettingsRow(
        QStringLiteral("Separator"),
        form.segmented("namingSeparator",
                       {{QStringLiteral("Hyphen   ( - )"), "-"}, {QStringLiteral("Underscore  ( _ )"), "_"},
                        {QStringLiteral("Dot   ( . )"), "."}, {QStringLiteral("Space   (   )"), " "}},
                       "-", 360));
    form.showWhen(separator, [source] { return source() == "sceneTake" || source() == "custom"; });
    naming->addContent(separator);
    page->addWidget(naming);

    auto* notes = settings::makeSection(QStringLiteral("text.bubble"), QStringLiteral("Notes Field (FCP Inspector)"));
    notes->addContent(makeNote(QStringLiteral("What gets written into the synced clip's Notes field in Final Cut. "
                                              "Prefixes help the editor distinguish video- from audio-source metadata."),
                               dk::DS::textDescription(), false));
    notes->addContent(new SettingsRow(
        QStringLiteral("Source"),
        form.segmented("notes.source",
                       {{QStringLiteral("Video only"), "video"}, {QStringLiteral("Audio only"), "audio"},
                        {QStringLiteral("Video + Audio"), "both"}, {QStringLiteral("None"), "none"}},
                       "both", 360)));
    auto notesSource = [&form] { return form.stringValue("notes.source", "both"); };
    auto* videoPrefix =
        new SettingsRow(QStringLiteral("Video prefix"), form.textField("notes.videoPrefix", QStringLiteral("V:"), "V:", 80));
    auto* audioPrefix =
        new SettingsRow(QStringLiteral("Audio prefix"), form.textField("notes.audioPrefix", QStringLiteral("A:"), "A:", 80));
    form.showWhen(videoPrefix, [notesSource] { return notesSource() == "video" || notesSource() == "both"; });
    form.showWhen(audioPrefix, [notesSource] { return notesSource() == "audio" || notesSource() == "both"; });
    notes->addContent(videoPrefix);
    notes->addContent(audioPrefix);
    page->addWidget(notes);

    auto* codec = settings::makeSection(QStringLiteral("rectangle.stack"), QStringLiteral("Multicam Render Codec"));
    codec->addContent(makeNote(QStringLiteral("Codec Final Cut should use when rendering the multicam clip. Auto detects "
                                              "the source clip's codec and matches it (ProRes LT fallback when unknown)."),
                               dk::DS::textDescription(), false));
    codec->addContent(new SettingsRow(
        QStringLiteral("Codec"),
        form.menu("multicam.codec",
                  {{QStringLiteral("Auto (from source, fallback ProRes LT)"), "auto"},
                   {QString(), nullptr},
                   {QStringLiteral("Apple ProRes 4444"), "Apple ProRes 4444"},
                   {QStringLiteral("Apple ProRes 422 HQ"), "Apple ProRes 422 HQ"},
                   {QStringLiteral("Apple ProRes 422"), "Apple ProRes 422"},
                   {QStringLiteral("Apple ProRes 422 LT"), "Apple ProRes 422 LT"},
                   {QStringLiteral("Apple ProRes 422 Proxy"), "Apple ProRes 422 Proxy"},
                   {QStringLiteral("H.264"), "H.264"}},
                  "auto", 320)));
    page->addWidget(codec);
}

void addOffspeedSection(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* section = settings::makeSection(QStringLiteral("tortoise"), QStringLiteral("Offspeed Handling"));
    section->addContent(makeNote(QStringLiteral("How to handle clips shot at a different sensor frame rate (slow-motion "
                                                "source material)"),
                                 dk::DS::textDescription(), false));
    auto* always = new QCheckBox(QStringLiteral("Synced clips (slow-motion)"));
    always->setChecked(true);
    always->setEnabled(false);
    always->setAccessibleName(always->text());
    section->addContent(new SettingsRow(
        QStringLiteral("Generate"),
        {always,
         makeNote(QStringLiteral("True slow-motion sources (sensor rate ≠ project rate, needing an explicit retime) "
                                 "export video-only — real-time audio can't follow a retimed picture without drifting. "
                                 "Turn on \"project-rate clips\" below for a normal-speed duplicate with audio. Sources "
                                 "already conformed to project speed keep their audio here as-is."),
                  dk::DS::textDescription(), false),
         form.toggle("offspeed.generateNativeMOS", QStringLiteral("Also generate native MOS clips for offspeed material"),
                     false),
         form.toggle("offspeed.generateProjectRate",
                     QStringLiteral("Also generate project-rate clips for offspeed material"), false)}));
    section->addContent(new SettingsRow(
        QStringLiteral("Keywords"),
        {form.toggle("offspeed.autoKeyword", QStringLiteral("Auto-tag offspeed clips with FCP keywords"), true),
         makeNote(QStringLiteral("ON (default): adds \"Offspeed\", \"Offspeed Nfps\" and a per-variant keyword (\"Slow "
                                 "Motion\" / \"Project Rate\" / \"Native MOS\") to every offspeed clip's export, so the "
                                 "editor can find/filter them in the FCP Browser."),
                  dk::DS::textDescription(), false)}));

    auto nativeMOS = [&form] { return form.boolValue("offspeed.generateNativeMOS", false); };
    auto projectRate = [&form] { return form.boolValue("offspeed.generateProjectRate", false); };
    auto addEventRow = [&](const QString& label, const std::string& toggleKey, const QString& toggleText,
                           const std::string& nameKey, const std::string& nameDefault, auto shown) {
        QLineEdit* name = form.textField(nameKey, QStringLiteral("Event name"), nameDefault, 200);
        form.showWhen(name, [&form, toggleKey] { return form.boolValue(toggleKey, false); });
        auto* eventRow = new SettingsRow(label, {form.toggle(toggleKey, toggleText, false), name});
        form.showWhen(eventRow, shown);
        return eventRow;
    };
    auto* suffix = new SettingsRow(
        QStringLiteral("Suffix"),
        {form.textField("offspeed.suffix", QStringLiteral("Suffix template"), "[{fps} FPS]", 240),
         makeNote(QStringLiteral("Use {fps} as placeholder — resolves to the clip's SENSOR rate. Example: \"[{fps} "
                                 "FPS]\" → \"[48 FPS]\""),
                  dk::DS::textDescription(), false)});
    form.showWhen(suffix, nativeMOS);
    section->addContent(suffix);
    section->addContent(addEventRow(QStringLiteral("Separate Event"), "offspeed.separateEvent",
                                    QStringLiteral("Put native MOS clips in a separate event"), "offspeed.eventName",
                                    "Native MOS", nativeMOS));
    auto* container = new SettingsRow(
        QStringLiteral("Container"),
        {form.toggle("offspeed.wrapNativeMOSInSyncClip", QStringLiteral("Wrap Native MOS clips in sync-clip container"),
                     false),
         makeNote(QStringLiteral("OFF (default): today's bare asset-clip, unchanged. ON: wraps the native MOS clip in a "
                                 "video-only sync-clip container, same as \"Wrap MOS clips in sync-clip container\" "
                                 "above, so the editor can also reach FCP's spatial-conform / aspect-ratio inspector "
                                 "for it."),
                  dk::DS::textDescription(), false)});
    form.showWhen(container, nativeMOS);
    section->addContent(container);
    auto* rateSuffix = new SettingsRow(
        QStringLiteral("Rate Suffix"),
        {form.textField("offspeed.projectRateSuffix", QStringLiteral("Suffix template"), "{fps}fps", 240),
         makeNote(QStringLiteral("Use {fps} as placeholder — resolves to the PROJECT rate here (unlike the Native MOS "
                                 "suffix above, which resolves to the SENSOR rate). Example: \"{fps}fps\" → \"24fps\""),
                  dk::DS::textDescription(), false)});
    form.showWhen(rateSuffix, projectRate);
    section->addContent(rateSuffix);
    section->addContent(addEventRow(QStringLiteral("Rate Event"), "offspeed.projectRateSeparateEvent",
                                    QStringLiteral("Put project-rate clips in a separate event"),
                                    "offspeed.projectRateEventName", "Project Rate", projectRate));
    page->addWidget(section);
}

}  // namespace

QWidget* makeOutputTab(AppServices& services) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("OutputTab"));
    auto* form = new settings::SettingsForm(services.defaults(), tab);
    auto* page = new QVBoxLayout(tab);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    korvel::ImportController& controller = services.controller();
    addFrameRateSection(page, *form, controller, services.controllerBridge());
    addOutputSection(page, *form);
    addContainerSection(page, *form, controller);
    addNamingSections(page, *form, services);
    addOffspeedSection(page, *form);
    page->addStretch(1);
    return tab;
}

}  // namespace korvel::app
