// The Audio tab: roles and subroles of the recorder tracks, the global audio offset, LTC
// reading, the loudness target and preset, the Smart Audio section and, in developer mode, the
// routing and stem-separation options.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "shell/app_services.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/utilities/app_storage_helper.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tooltip.h"
#include "settings/settings_form.h"
#include "settings/settings_tabs.h"

#include <QDesktopServices>
#include <QUrl>

namespace korvel::app {

namespace dk = design_kit;
using settings::Choice;
using settings::makeNote;
using settings::SettingsRow;

namespace {

// The slots the tab offers: the most channels (or iXML channel indices) of any recording,
// at most 8; 4 when nothing is known.
int detectedTrackCount(const std::vector<korvel::SyncGroup>& groups) {
    int64_t most = 0;
    for (const auto& group : groups)
        for (const auto& match : group.audioMatches) {
            most = std::max(most, match.audio.channelCount.value_or(0));
            if (match.audio.ixmlData)
                for (const auto& track : match.audio.ixmlData->tracks) most = std::max(most, track.channelIndex);
        }
    return most >= 1 ? static_cast<int>(std::min<int64_t>(most, 8)) : 4;
}

QString ixmlSampleName(const std::vector<korvel::SyncGroup>& groups, int track) {
    for (const auto& group : groups)
        for (const auto& match : group.audioMatches) {
            if (!match.audio.ixmlData) continue;
            const auto& tracks = match.audio.ixmlData->tracks;
            const auto found = std::find_if(tracks.begin(), tracks.end(),
                                            [track](const auto& t) { return t.channelIndex == track; });
            if (found != tracks.end() && !found->name.empty()) return QString::fromStdString(found->name);
        }
    return {};
}

// A value label with − and + beside it, stepping an integer key within a range.
QWidget* stepper(settings::SettingsForm& form, const std::string& key, int64_t low, int64_t high, int64_t declared,
                 const QString& name, std::function<void(QLabel*, int64_t)> show, int labelWidth) {
    QLabel* value = settings::makeText({}, 13, dk::DS::textActive(), true);
    value->setMinimumWidth(labelWidth);
    auto* down = new QPushButton(QStringLiteral("−"));
    auto* up = new QPushButton(QStringLiteral("+"));
    down->setAccessibleName(name + QStringLiteral(" down"));
    up->setAccessibleName(name + QStringLiteral(" up"));
    for (QPushButton* button : {down, up}) button->setFixedWidth(26);
    auto step = [&form, key, low, high, declared](int64_t by) {
        const int64_t now = form.defaults().intValue(key, declared);
        form.defaults().set(key, std::clamp(now + by, low, high));
    };
    QObject::connect(down, &QPushButton::clicked, value, [step] { step(-1); });
    QObject::connect(up, &QPushButton::clicked, value, [step] { step(1); });
    form.follow([&form, key, declared, value, show] { show(value, form.defaults().intValue(key, declared)); });
    return settings::row({value, down, up, nullptr}, 4);
}

QString offsetText(int64_t frames) {
    return QStringLiteral("%1%2 frame%3")
        .arg(frames >= 1 ? QStringLiteral("+") : QString())
        .arg(frames)
        .arg(std::abs(frames) == 1 ? QString() : QStringLiteral("s"));
}

void addSubroleSection(QVBoxLayout* page, settings::SettingsForm& form, korvel::ImportController& controller,
                       ControllerBridge& bridge) {
    auto* section = settings::makeSection(QStringLiteral("waveform"), QStringLiteral("Audio Subroles"));
    QLabel* description = makeNote({}, dk::DS::textDescription(), false);
    description->setObjectName(QStringLiteral("subroleDescription"));
    section->addContent(description);
    section->addContent(new SettingsRow(QStringLiteral("Base Role"),
                                        form.textField("audioBaseRole", QStringLiteral("Base Role"), "dialogue", 200)));
    section->addContent(new SettingsRow(
        QStringLiteral("iXML Names"),
        form.toggle("useIXMLTrackNames", QStringLiteral("Prefer track names from iXML metadata"), true)));
    static const char* const slotDefaults[] = {"Mix", "Boom", "Lav 1", "Lav 2", "Lav 3", "Lav 4", "Lav 5", "Lav 6"};
    std::vector<QWidget*> lines;
    std::vector<QLabel*> ixmlNames;
    for (int slot = 1; slot <= 8; ++slot) {
        QLabel* tag = settings::makeText(QStringLiteral("A%1:").arg(slot), 12, dk::DS::textDescription(), true);
        tag->setFixedWidth(32);
        tag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLineEdit* field = form.textField("defaultSubrole" + std::to_string(slot), QStringLiteral("Subrole"),
                                          slotDefaults[slot - 1], 140);
        field->setAccessibleName(QStringLiteral("Subrole A%1").arg(slot));
        QLabel* ixml = settings::makeText({}, 11, dk::DS::textDescription());
        ixmlNames.push_back(ixml);
        lines.push_back(settings::row({tag, field, ixml, nullptr}));
    }
    section->addContent(new SettingsRow(QStringLiteral("Slots"), settings::column(lines)));
    auto update = [&controller, description, lines, ixmlNames] {
        const auto& groups = *controller.syncGroups;
        const int count = detectedTrackCount(groups);
        description->setText(QStringLiteral("%1 track%2 detected from scanned audio. Override the default name per "
                                            "slot if needed; iXML names take priority when enabled below.")
                                 .arg(count)
                                 .arg(count == 1 ? QString() : QStringLiteral("s")));
        for (int slot = 1; slot <= 8; ++slot) {
            settings::setShown(lines[static_cast<std::size_t>(slot - 1)], slot <= count);
            const QString name = ixmlSampleName(groups, slot);
            QLabel* label = ixmlNames[static_cast<std::size_t>(slot - 1)];
            label->setText(name.isEmpty() ? QString() : QStringLiteral("iXML: ") + name);
            settings::setShown(label, !name.isEmpty());
        }
    };
    update();
    QObject::connect(&bridge, &ControllerBridge::changed, section, [update](const QString& field) {
        if (field == QLatin1String("syncGroups")) update();
    });
    page->addWidget(section);
}

void addOffsetAndLtcSections(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* offset = settings::makeSection(QStringLiteral("timer"), QStringLiteral("Global Audio Offset"));
    offset->addContent(makeNote(QStringLiteral("Apply a constant N-frame offset to all audio across the project. Useful "
                                               "when a recorder is consistently a known amount off (rare with TC-locked "
                                               "setups)."),
                                dk::DS::textDescription(), false));
    offset->addContent(new SettingsRow(
        QStringLiteral("Offset"),
        stepper(
            form, "globalAudioOffset.frames", -240, 240, 0, QStringLiteral("Offset"),
            [](QLabel* label, int64_t frames) {
                label->setText(offsetText(frames));
                dk::setForeground(label, frames != 0 ? dk::DS::accent() : dk::DS::textInactive());
            },
            80)));
    offset->addContent(new SettingsRow(
        QStringLiteral("Apply to"),
        form.segmented("globalAudioOffset.startMode",
                       {{QStringLiteral("All clips"), "all"},
                        {QStringLiteral("From clip filename..."), "fromFilename"},
                        {QStringLiteral("From timecode..."), "fromTC"}},
                       "all", 360)));
    auto* startClip = new SettingsRow(
        QStringLiteral("Start clip"),
        form.textField("globalAudioOffset.startFromFilename", QStringLiteral("e.g. A079C012_250925_RQ41.mov"), "", 280));
    auto* startTC = new SettingsRow(
        QStringLiteral("Start TC"),
        form.textField("globalAudioOffset.startFromTC", QStringLiteral("HH:MM:SS:FF"), "", 140));
    form.showWhen(startClip,
                  [&form] { return form.stringValue("globalAudioOffset.startMode", "all") == "fromFilename"; });
    form.showWhen(startTC, [&form] { return form.stringValue("globalAudioOffset.startMode", "all") == "fromTC"; });
    offset->addContent(startClip);
    offset->addContent(startTC);
    page->addWidget(offset);

    auto* ltc = settings::makeSection(QStringLiteral("waveform.path"), QStringLiteral("LTC (Linear Timecode)"));
    ltc->addContent(makeNote(QStringLiteral("If your video files have no embedded timecode but the audio recorder writes "
                                            "LTC onto a dedicated channel (common: channel 8 of a multitrack WAV), "
                                            "enable this so KorvelSync decodes the start TC from that channel."),
                             dk::DS::textDescription(), false));
    ltc->addContent(new SettingsRow(
        QStringLiteral("Decode"), form.toggle("ltc.enabled", QStringLiteral("Read timecode from LTC audio channel"), false)));
    auto* channel = new SettingsRow(
        QStringLiteral("Channel"),
        stepper(
            form, "ltc.channelIndex", 0, 31, korvel::LtcSettings::kDefaultChannelIndex, QStringLiteral("Channel"),
            [](QLabel* label, int64_t index) { label->setText(QStringLiteral("Channel %1").arg(index + 1)); }, 100));
    form.showWhen(channel, [&form] { return form.boolValue("ltc.enabled", false); });
    ltc->addContent(channel);
    page->addWidget(ltc);
}

void addLoudnessSection(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* section = settings::makeSection(QStringLiteral("speaker.wave.3.fill"), QStringLiteral("Loudness & Preset"));
    section->addContent(makeNote(QStringLiteral("Sets the project's target integrated loudness (LUFS) and the "
                                                "Voice-Iso/Loud/Uniformity preset that the per-clip Smart Audio analyser "
                                                "builds its recommendations on. Match the target to your delivery spec; "
                                                "pick a preset that matches the genre."),
                                 dk::DS::textDescription(), false));
    section->addContent(new SettingsRow(
        QStringLiteral("Target"),
        form.menu("smartAudio.targetLUFS",
                  {{QStringLiteral("-27 LUFS · Netflix / Apple TV+"), -27.0},
                   {QStringLiteral("-23 LUFS · EBU R128 (TV)"), -23.0},
                   {QStringLiteral("-24 LUFS · US Broadcast"), -24.0},
                   {QStringLiteral("-16 LUFS · YouTube / Web"), -16.0}},
                  -27.0, 280)));
    section->addContent(new SettingsRow(
        QStringLiteral("Preset"),
        form.menu("smartAudio.preset",
                  {{QStringLiteral("Cinematic · VI 40, L 15, U 10"), "Cinematic"},
                   {QStringLiteral("Drama · VI 40, L 25, U 25"), "Drama"},
                   {QStringLiteral("Documentary · VI 50, L 35, U 50"), "Documentary"}},
                  "Drama", 280)));
    section->addContent(makeNote(QStringLiteral("Cinematic = minimal compression, natural dynamics. Drama (default) = "
                                                "balanced leveling, take-to-take consistency. Documentary = aggressive "
                                                "leveling for talk-heavy content."),
                                 dk::DS::textInactive()));
    page->addWidget(section);
}

// One slider line of the Smart Audio section over a 0 … range key.
QWidget* sliderLine(settings::SettingsForm& form, const QString& label, const std::string& key, double declared,
                    double range, const QString& format, double multiplier, std::function<bool()> disabled,
                    const QString& recommendation, const QString& help) {
    QLabel* name = settings::makeText(label, 13, dk::DS::textInactive());
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* helpSymbol = new QLabel;
    helpSymbol->setPixmap(dk::symbolPixmap(QStringLiteral("info.circle"), 9, dk::DS::textDescription(), 2));
    if (!help.isEmpty()) dk::Tooltip::install(helpSymbol, help);
    QWidget* labelGroup = settings::row({nullptr, name, helpSymbol}, 4);
    labelGroup->setFixedWidth(160);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 1000);
    slider->setFixedWidth(200);
    slider->setAccessibleName(label.trimmed());
    QLabel* value = settings::makeText({}, 12, dk::DS::textActive(), true);
    value->setFixedWidth(60);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* recommended = makeNote(QStringLiteral("Recommended: ") + recommendation, dk::DS::textDescription(), false);
    recommended->setContentsMargins(168, 0, 8, 0);
    QObject::connect(slider, &QSlider::valueChanged, value, [&form, key, range](int position) {
        form.defaults().set(key, position / 1000.0 * range);
    });
    form.follow([&form, key, declared, range, format, multiplier, disabled, slider, value, name, helpSymbol,
                 recommended, recommendation, help] {
        const double stored = form.defaults().doubleValue(key, declared);
        const bool custom = form.stringValue("smartAudioMode", "custom") == "custom";
        const bool off = disabled();
        {
            const QSignalBlocker block(slider);
            slider->setValue(static_cast<int>(std::lround(stored / range * 1000)));
        }
        slider->setEnabled(!off);
        value->setText(QString::asprintf(format.toUtf8().constData(), stored * multiplier));
        dk::setForeground(value, custom ? dk::DS::textActive() : dk::DS::textDescription());
        dk::setForeground(name, off ? dk::DS::textDescription() : dk::DS::textInactive());
        settings::setShown(helpSymbol, !help.isEmpty() && !off);
        settings::setShown(recommended, custom && !recommendation.isEmpty());
    });
    return settings::column({settings::row({labelGroup, slider, value, nullptr}), recommended}, 2);
}

void addSmartAudioSection(QVBoxLayout* page, settings::SettingsForm& form) {
    auto* section = settings::makeSection(QStringLiteral("wand.and.stars"), QStringLiteral("Smart Audio"));
    auto mode = [&form] { return form.stringValue("smartAudioMode", "custom"); };
    auto custom = [mode] { return mode() == "custom"; };
    section->addContent(new SettingsRow(
        QStringLiteral("Mode"),
        form.segmented("smartAudioMode",
                       {{QStringLiteral("Off"), "off"},
                        {QStringLiteral("Standard"), "standard"},
                        {QStringLiteral("Studio"), "studio"},
                        {QStringLiteral("Cinematic"), "cinematic"},
                        {QStringLiteral("Custom"), "custom"}},
                       "custom", 360)));
    // A preset mode copies its amounts into the parameter keys, so the sliders show what it does.
    form.onChange("smartAudioMode", [&form, mode](const std::string&) {
        const auto picked = korvel::smartAudioModeFromRaw(mode() == "standard"    ? "Standard"
                                                           : mode() == "studio"    ? "Studio"
                                                           : mode() == "cinematic" ? "Cinematic"
                                                                                   : "");
        if (!picked) return;
        const korvel::SmartAudioConfig preset = korvel::SmartAudioConfig::preset(*picked);
        form.defaults().setValues({{"smartAudio.voiceIso", static_cast<double>(preset.voiceIsolationAmount)},
                                   {"smartAudio.voiceIsoSNR", static_cast<double>(preset.voiceIsolationSNRThreshold)},
                                   {"smartAudio.loudness", static_cast<double>(preset.loudnessAmount)},
                                   {"smartAudio.loudnessUniformity", static_cast<double>(preset.loudnessUniformity)},
                                   {"smartAudio.humFreq", preset.humFrequency},
                                   {"smartAudio.autoHum", preset.autoHumReduction}});
    });
    auto* info = new QLabel;
    info->setPixmap(dk::symbolPixmap(QStringLiteral("info.circle"), 10, dk::DS::textDescription(), 2));
    QLabel* description = settings::makeText({}, 11, dk::DS::textDescription());
    description->setObjectName(QStringLiteral("smartAudioModeDescription"));
    form.follow([mode, description] {
        const std::string m = mode();
        description->setText(m == "standard"    ? QStringLiteral("Best-source routing, light Voice Isolation on noisy tracks")
                             : m == "studio"    ? QStringLiteral("Voice Isolation + Loudness targeting (-23 LUFS)")
                             : m == "cinematic" ? QStringLiteral("Aggressive background reduction + full enhancement")
                             : m == "custom"    ? QStringLiteral("Use the sliders below to define your own values")
                                                : QStringLiteral("No audio adjustments applied"));
    });
    QWidget* modeLine = settings::row({info, description, nullptr}, 4);
    modeLine->setContentsMargins(settings::noteIndent, 0, 0, 0);
    section->addContent(modeLine);

    auto notCustom = [custom] { return !custom(); };
    QWidget* snr = sliderLine(form, QStringLiteral("  applied if SNR <"), "smartAudio.voiceIsoSNR", 20.0, 40.0,
                              QStringLiteral("%.0f dB"), 1, [] { return true; }, {}, {});
    form.showWhen(snr, notCustom);
    QWidget* hum = new SettingsRow(
        QStringLiteral("Hum Frequency"),
        form.segmented("smartAudio.humFreq", {{QStringLiteral("50 Hz (Europe)"), 50}, {QStringLiteral("60 Hz (US)"), 60}},
                       50, 240));
    QCheckBox* autoHum =
        form.toggle("smartAudio.autoHum", QStringLiteral("Apply hum reduction when 50/60 Hz detected"), true);
    form.follow([hum, autoHum, custom] {
        hum->setEnabled(custom());
        autoHum->setEnabled(custom());
    });
    QWidget* parameters = settings::column(
        {settings::makeDivider(),
         sliderLine(form, QStringLiteral("Voice Isolation"), "smartAudio.voiceIso", 0.5, 1.0, QStringLiteral("%.0f%%"),
                    100, notCustom, QStringLiteral("50% — clear speech without artifacts"),
                    QStringLiteral("Apple's Neural Engine separates voice from background. 0% = off, 100% = aggressive "
                                   "(may sound processed). Sweet spot for boom/lav: 40-60%.")),
         snr, settings::makeDivider(0.5),
         sliderLine(form, QStringLiteral("Loudness"), "smartAudio.loudness", 0.5, 1.0, QStringLiteral("%.0f%%"), 100,
                    notCustom, QStringLiteral("40-60% — adaptive compression, gentle dynamic control"),
                    QStringLiteral("FCP's adaptive compression — makes quiet parts louder and loud parts quieter. "
                                   "Higher = more even, less dynamic.")),
         sliderLine(form, QStringLiteral("Loudness Uniformity"), "smartAudio.loudnessUniformity", 0.5, 1.0,
                    QStringLiteral("%.0f%%"), 100, notCustom,
                    QStringLiteral("30-50% — subtle, preserves natural dynamics"),
                    QStringLiteral("How tightly the loudness is held. 100% = ratio limiter (squashed). 0% = no limiting.")),
         settings::makeDivider(0.5), hum, new SettingsRow(QStringLiteral("Auto Hum"), autoHum)},
        4);
    form.showWhen(parameters, [mode] { return mode() != "off"; });
    section->addContent(parameters);
    QLabel* accentNote = makeNote(QStringLiteral("Voice Isolation already includes background reduction internally — no "
                                                 "separate noise reduction needed. All values applied as FCP <adjust-*> "
                                                 "elements (non-destructive, editable in FCP Audio Inspector)."),
                                  dk::DS::accent(), false);
    accentNote->setTextFormat(Qt::PlainText);
    section->addContent(accentNote);
    section->addContent(settings::makeDivider());
    section->addContent(new SettingsRow(
        QStringLiteral("Hear in App"),
        form.toggle("playback.applySmartAudio", QStringLiteral("Apply Voice Iso + Loudness to playback"), true)));
    section->addContent(makeNote(QStringLiteral("ON: the player previews the audio with the same settings FCP will apply "
                                                "— the master level you hear matches the export. OFF: raw audio for an "
                                                "unprocessed reference. Toggle live in the detail-view player toolbar "
                                                "(headphones icon)."),
                                 dk::DS::textDescription()));
    page->addWidget(section);
}

// The row that tells whether the stem-separation model package has been put in place.
QWidget* stemModelRow() {
    const std::filesystem::path folder = korvel::AppStorageHelper::applicationSupportDirectory();
    auto* symbol = new QLabel;
    QLabel* text = settings::makeText({}, 12, dk::DS::textActive());
    auto refresh = [folder, symbol, text] {
        std::error_code error;
        const bool present = std::filesystem::exists(folder / "BanditV2.mlpackage", error);
        symbol->setPixmap(dk::symbolPixmap(present ? QStringLiteral("checkmark.circle.fill")
                                                   : QStringLiteral("exclamationmark.circle"),
                                           12, present ? dk::DS::statusOK() : dk::DS::statusWarning(), 2));
        text->setText(present ? QStringLiteral("BanditV2.mlpackage installed")
                              : QStringLiteral("BanditV2.mlpackage not installed"));
    };
    auto* open = new QPushButton(QStringLiteral("Open Folder"));
    open->setAccessibleName(open->text());
    QObject::connect(open, &QPushButton::clicked, open, [folder] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    });
    auto* check = new QPushButton(QStringLiteral("Refresh"));
    check->setAccessibleName(check->text());
    QObject::connect(check, &QPushButton::clicked, check, refresh);
    refresh();
    QWidget* widget = settings::column(
        {settings::row({symbol, text, nullptr, open, check}),
         settings::makeText(QStringLiteral("Install: convert the model via Bandit_Conversion/convert.py and copy "
                                           "BanditV2.mlpackage into the folder above. Restart + toggle Bandit on."),
                            11, dk::DS::textDescription())},
        4);
    widget->setContentsMargins(settings::noteIndent, 0, 0, 0);
    return widget;
}

void addDeveloperSections(QVBoxLayout* page, settings::SettingsForm& form) {
    auto developer = [&form] { return form.boolValue("developerMode", false); };
    auto* routing = settings::makeSection(QStringLiteral("speaker.wave.3"), QStringLiteral("Audio Routing (Dev)"));
    routing->addContent(new SettingsRow(
        QStringLiteral("Mode"),
        form.segmented("bestChannelMode",
                       {{QStringLiteral("Off"), "off"},
                        {QStringLiteral("Per Clip"), "perClip"},
                        {QStringLiteral("Per Window"), "perWindow"},
                        {QStringLiteral("Manual"), "manual"}},
                       "perWindow", 360)));
    QLabel* modeText = settings::makeText({}, 11, dk::DS::textDescription());
    QLabel* howItWorks = makeNote({}, dk::DS::textInactive());
    form.follow([&form, modeText, howItWorks] {
        const std::string mode = form.stringValue("bestChannelMode", "perWindow");
        struct Texts {
            const char* mode;
            const char* line;
            const char* how;
        };
        static const Texts texts[] = {
            {"off", "All audio tracks remain active in FCP — no automatic routing",
             "FCP will mix all audio tracks together. Use this if you want full manual control in FCP."},
            {"perClip", "App picks one best track for each entire clip",
             "After Smart Audio analysis, the app calculates a score per track (speech activity × signal-to-noise "
             "ratio) and picks the single best track for each clip. The other tracks are still in the FCPXML but muted "
             "(active=\"0\"). You can unmute them in FCP anytime."},
            {"perWindow", "Volume keyframes fade between tracks where each is cleanest (recommended)",
             "The app analyzes each clip in 250ms windows and picks the best track per window. Volume keyframes are "
             "written into the FCPXML so the active track switches smoothly (100ms cross-fade) where one track becomes "
             "cleaner than another. Avoids \"flickering\" via 500ms minimum segment length."},
            {"manual", "Choose which tracks are active per clip in the detail view",
             "No automatic routing. In the Detail View for each clip, check or uncheck individual tracks. The selection "
             "is written into the FCPXML."}};
        modeText->clear();
        howItWorks->clear();
        for (const Texts& entry : texts)
            if (mode == entry.mode) {
                modeText->setText(QString::fromUtf8(entry.line));
                howItWorks->setText(QString::fromUtf8(entry.how));
            }
    });
    auto* info = new QLabel;
    info->setPixmap(dk::symbolPixmap(QStringLiteral("info.circle"), 10, dk::DS::textDescription(), 2));
    QWidget* modeLine = settings::row({info, modeText, nullptr}, 4);
    modeLine->setContentsMargins(settings::noteIndent, 0, 0, 0);
    routing->addContent(modeLine);
    routing->addContent(howItWorks);

    auto* block = settings::makeSection(QStringLiteral("wand.and.rays"), QStringLiteral("Block Routing (Dev)"));
    block->addContent(new SettingsRow(
        QStringLiteral("Aggressiveness"),
        form.segmented("smartAudio.aggressiveness",
                       {{QStringLiteral("Conservative"), "conservative"},
                        {QStringLiteral("Balanced"), "balanced"},
                        {QStringLiteral("Inclusive"), "inclusive"}},
                       "balanced", 360)));
    block->addContent(makeNote(QStringLiteral("Conservative = only deutlich beste Channels. Inclusive = permissive. "
                                              "Balanced is the drama-post default."),
                               dk::DS::textDescription()));
    block->addContent(new SettingsRow(
        QStringLiteral("Block Granularity"),
        form.segmented("smartAudio.blockMode",
                       {{QStringLiteral("Auto"), "adaptive"},
                        {QStringLiteral("Fine 1s"), "fine"},
                        {QStringLiteral("Standard 2s"), "standard"},
                        {QStringLiteral("Coarse 4s"), "coarse"}},
                       "adaptive", 360)));
    block->addContent(makeNote(QStringLiteral("Auto picks based on speech density + speaker-change rate — fast comedy "
                                              "gets 1 s, interview gets 4 s."),
                               dk::DS::textDescription()));

    auto* bandit = settings::makeSection(QStringLiteral("wand.and.stars.inverse"),
                                         QStringLiteral("Bandit v2 Stem Separation (Experimental)"));
    bandit->addContent(new SettingsRow(
        QStringLiteral("Enable"),
        form.toggle("smartAudio.banditEnabled", QStringLiteral("Use Bandit cinematic source separator"), false)));
    bandit->addContent(stemModelRow());
    bandit->addContent(makeNote(QStringLiteral("Off (default): fast routing using only RMS + simple VAD — already works "
                                               "well.\nOn: routes via Bandit's isolated dialog/music/effects stems. Better "
                                               "music detection + dialog-peak loudness, BUT ~1× realtime on M1 Max (5× "
                                               "slower than off). 744 MB model download, multi-minute first compile, "
                                               "cached after. Restart the app after toggling."),
                                dk::DS::textDescription()));

    auto* target = settings::makeSection(QStringLiteral("speaker.wave.2.bubble"),
                                         QStringLiteral("Dialog Loudness Target (Dev)"));
    target->addContent(new SettingsRow(
        QStringLiteral("Target Peak"),
        form.menu("smartAudio.loudnessTargetDB",
                  {{QStringLiteral("Off (no targeting)"), 0.0},
                   {QStringLiteral("-6 dB (loud)"), -6.0},
                   {QStringLiteral("-8 dB (drama default)"), -8.0},
                   {QStringLiteral("-10 dB (conservative)"), -10.0},
                   {QStringLiteral("-12 dB (very conservative)"), -12.0}},
                  -8.0, 240)));
    target->addContent(makeNote(QStringLiteral("Per-block peak normalisation: each block's chosen track is gained UP to "
                                               "the target. Never pulls loud blocks down (broadcast convention). Max "
                                               "boost +12 dB; clipping protection at -1 dBTP. The Dialog Editor gets a "
                                               "coherent Pre-Mix where Boom and Lav cuts are level-matched."),
                                dk::DS::textDescription()));
    for (QWidget* section : {static_cast<QWidget*>(routing), static_cast<QWidget*>(block),
                             static_cast<QWidget*>(bandit), static_cast<QWidget*>(target)}) {
        form.showWhen(section, developer);
        page->addWidget(section);
    }
}

}  // namespace

QWidget* makeAudioTab(AppServices& services) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("AudioTab"));
    auto* form = new settings::SettingsForm(services.defaults(), tab);
    auto* page = new QVBoxLayout(tab);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    addSubroleSection(page, *form, services.controller(), services.controllerBridge());
    addOffsetAndLtcSections(page, *form);
    addLoudnessSection(page, *form);
    addSmartAudioSection(page, *form);
    addDeveloperSections(page, *form);
    page->addStretch(1);
    return tab;
}

}  // namespace korvel::app
