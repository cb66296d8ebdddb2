// The audio adjustments: volume, voice isolation, loudness, noise and hum reduction, EQ and
// match EQ, panner.
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "zephrane/model/adjust/adjust_audio_enhanced.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

TEST(AdjustVolumeTest, MasterGainGivesAVolumeOnlyAboveOneHundredthOfADecibel) {
    struct Case {
        double gain;
        const char* written;  // "" for no adjustment
    };
    for (const Case& c : std::vector<Case>{{0.015, R"(<adjust-volume amount="0.02dB"/>)"},
                                           {-0.015, R"(<adjust-volume amount="-0.02dB"/>)"},
                                           {0.01, ""},
                                           {-0.01, ""},
                                           {0.0, ""},
                                           {0.011, R"(<adjust-volume amount="0.01dB"/>)"},
                                           {-6.125, R"(<adjust-volume amount="-6.13dB"/>)"},
                                           {3.14159, R"(<adjust-volume amount="3.14dB"/>)"}}) {
        std::optional<AdjustVolume> volume = AdjustVolume::forMasterGain(c.gain);
        EXPECT_EQ(volume ? writeXML(*volume) : std::string(), c.written) << c.gain;
    }
    EXPECT_EQ(roundedToHundredths(0.125), 0.13);
    EXPECT_EQ(roundedToHundredths(0.124), 0.12);
}

TEST(AdjustVolumeTest, AmountFallsBackToZeroDecibels) {
    EXPECT_EQ(writeXML(AdjustVolume(Decibels{0}, {})), "<adjust-volume/>");
    EXPECT_EQ(readXML<AdjustVolume>(R"(<adjust-volume amount="0dB"/>)"),
              readXML<AdjustVolume>("<adjust-volume/>"));
    // A bare number is no decibel text: reading it fails with the attribute error.
    EXPECT_EQ(readError<AdjustVolume>(R"(<adjust-volume amount="3"/>)").kind(), FCPXMLError::Kind::invalidAttribute);
    const char* withParams =
        R"(<adjust-volume amount="-3dB"><param name="b" value="2"/><param name="a"/></adjust-volume>)";
    EXPECT_EQ(writeXML(readXML<AdjustVolume>(withParams)), withParams);
}

TEST(AdjustVoiceIsolationTest, AmountIsRequiredAndWrittenAsANumber) {
    EXPECT_EQ(writeXML(AdjustVoiceIsolation(50)), R"(<adjust-voiceIsolation amount="50"/>)");
    EXPECT_EQ(writeXML(AdjustVoiceIsolation(0)), R"(<adjust-voiceIsolation amount="0"/>)");
    EXPECT_EQ(writeXML(AdjustVoiceIsolation(12.5)), R"(<adjust-voiceIsolation amount="12.5"/>)");
    EXPECT_EQ(readError<AdjustVoiceIsolation>("<adjust-voiceIsolation/>").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<AdjustVoiceIsolation>(R"(<adjust-voiceIsolation amount="x"/>)").kind(), FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(AdjustVoiceIsolation().debugDescription(), "adjust-voiceIsolation");
}

TEST(AudioEnhancementsTest, WriteTheirAttributesInOrder) {
    EXPECT_EQ(writeXML(AdjustLoudness(0.3, 0.25)),
              R"(<adjust-loudness amount="0.3" uniformity="0.25"/>)");
    EXPECT_EQ(writeXML(AdjustLoudness(-12, 1000)),
              R"(<adjust-loudness amount="-12" uniformity="1000"/>)");
    EXPECT_EQ(readError<AdjustNoiseReduction>("<adjust-noiseReduction/>").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(AdjustNoiseReduction().debugDescription(), "adjust-noiseReduction");
    EXPECT_EQ(readXML<AdjustHumReduction>(R"(<adjust-humReduction frequency="60"/>)").frequency.get(),
              HumFrequency::sixtyHz);
    EXPECT_EQ(writeXML(AdjustHumReduction(HumFrequency::fiftyHz)),
              R"(<adjust-humReduction frequency="50"/>)");
    FCPXMLError notAFrequency = readError<AdjustHumReduction>(R"(<adjust-humReduction frequency="55"/>)");
    EXPECT_EQ(notAFrequency.kind(), FCPXMLError::Kind::invalidAttribute);
    EXPECT_NE(std::string(notAFrequency.what()).find("Zephrane.AdjustHumReduction.Frequency"),
              std::string::npos)
        << notAFrequency.what();
    FCPXMLError notAnInteger = readError<AdjustHumReduction>(R"(<adjust-humReduction frequency="5x"/>)");
    EXPECT_NE(std::string(notAnInteger.what()).find("Swift.Int"), std::string::npos)
        << notAnInteger.what();
}

TEST(AdjustEQTest, ModesReadExactlyAndParamsKeepTheirOrder) {
    const char* text =
        R"(<adjust-EQ mode="voice_enhance"><param name="1" value="a"/><param name="2" value="b"/></adjust-EQ>)";
    AdjustEQ eq = readXML<AdjustEQ>(text);
    EXPECT_EQ(eq.mode.get(), EQMode::voiceEnhance);
    ASSERT_EQ(eq.params->size(), 2U);
    EXPECT_EQ(eq.params.get()[1].name.get(), "2");
    EXPECT_EQ(writeXML(eq), text);
    EXPECT_EQ(writeXML(AdjustEQ(EQMode::trebleReduce, {})), R"(<adjust-EQ mode="treble_reduce"/>)");
    for (const char* mode : {"Voice_enhance", "voiceEnhance", "loud"}) {
        FCPXMLError error = readError<AdjustEQ>(std::string(R"(<adjust-EQ mode=")") + mode + "\"/>");
        EXPECT_NE(std::string(error.what()).find("it is not a recognised value for Zephrane.AdjustEQ.Mode"),
                  std::string::npos)
            << error.what();
    }
}

TEST(AdjustEQTest, MatchEQNeedsItsDataAndKeepsItsKey) {
    const char* text = R"(<adjust-matchEQ><data key="k">a &amp; b</data></adjust-matchEQ>)";
    AdjustMatchEQ match = readXML<AdjustMatchEQ>(text);
    EXPECT_EQ(match.data->value, "a & b");
    EXPECT_EQ(writeXML(match), text);
    EXPECT_EQ(readError<AdjustMatchEQ>("<adjust-matchEQ/>").kind(),
              FCPXMLError::Kind::minimumChildren);
}

TEST(AdjustAudioEQTest, ChoosesByElementName) {
    EXPECT_TRUE(readXML<AdjustAudioEQ>(R"(<adjust-EQ mode="flat"/>)").holds<AdjustEQ>());
    EXPECT_TRUE(
        readXML<AdjustAudioEQ>(R"(<adjust-matchEQ><data>x</data></adjust-matchEQ>)").holds<AdjustMatchEQ>());
    EXPECT_FALSE(AdjustAudioEQ::wrapping(AdjustVolume()).has_value());
    FCPXMLError error = readError<AdjustAudioEQ>("<adjust-volume/>");
    EXPECT_EQ(error.kind(), FCPXMLError::Kind::unmatchedElement);
    EXPECT_EQ(AdjustAudioEQ::wrappedTypeNames(), (std::vector<std::string>{"AdjustEQ", "AdjustMatchEQ"}));
    EXPECT_NE(AdjustAudioEQ(AdjustEQ(EQMode::flat, {})), AdjustAudioEQ(AdjustMatchEQ(Data{std::nullopt, "x"})));
}

TEST(AdjustPannerTest, ModeTextsReadByTheirNumber) {
    struct Case {
        const char* text;
        std::optional<PannerMode> mode;
    };
    for (const Case& c : std::vector<Case>{{"3 (Dialogue)", PannerMode::dialogue},
                                           {"3", PannerMode::dialogue},
                                           {"3 (Music)", PannerMode::dialogue},
                                           {"03", PannerMode::dialogue},
                                           {"0 (Default)", PannerMode::defaultMode},
                                           {"10 (x)", PannerMode::rightSurroundToLeftFront},
                                           {"Dialogue", std::nullopt},
                                           {"11", std::nullopt},
                                           {"-3", std::nullopt},
                                           {" 3", std::nullopt},
                                           {"3(Dialogue)", std::nullopt},
                                           {"3 ()", std::nullopt},
                                           {"3 (Dia)logue)", std::nullopt},
                                           {"3  (Dialogue)", std::nullopt},
                                           {"99999999999999999999", std::nullopt}}) {
        const std::string xml = std::string(R"(<adjust-panner mode=")") + c.text + "\"/>";
        if (!c.mode) {  // a mode text that names no mode is an attribute error
            EXPECT_EQ(readError<AdjustPanner>(xml).kind(), FCPXMLError::Kind::invalidAttribute) << c.text;
            continue;
        }
        AdjustPanner panner = readXML<AdjustPanner>(xml);
        EXPECT_EQ(panner.mode.get(), c.mode) << c.text;
        EXPECT_EQ(writeXML(panner), c.mode ? R"(<adjust-panner mode=")" + modeText(*c.mode) + "\"/>"
                                           : std::string("<adjust-panner/>"))
            << c.text;
    }
    EXPECT_EQ(modeText(PannerMode::dialogue), "3 (Dialogue)");
    EXPECT_EQ(modeText(PannerMode::stereoLeftRight), "1 (Stereo Left/Right)");
    EXPECT_EQ(modeText(PannerMode::rightSurroundToLeftFront), "10 (Right Surround to Left Front)");
}

TEST(AdjustPannerTest, WritesTheFormatsAttributeNamesInOrder) {
    AdjustPanner panner(PannerMode::music, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, {Param("p", "1")});
    EXPECT_EQ(writeXML(panner),
              R"~(<adjust-panner mode="4 (Music)" amount="0" original_decoded_mix="1" )~"
              R"(ambient_direct_mix="2" surround_width="3" left_right_mix="4" front_back_mix="5" )"
              R"(LFE_balance="6" rotation="7" stereo_spread="8" attenuate_collapse_mix="9" )"
              R"(center_balance="10"><param name="p" value="1"/></adjust-panner>)");
    EXPECT_EQ(readXML<AdjustPanner>(writeXML(panner)), panner);
    // "amount" is written whenever it is stored, its default included.
    EXPECT_EQ(writeXML(AdjustPanner(std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, {})),
              R"(<adjust-panner amount="0"/>)");
    EXPECT_EQ(writeXML(AdjustPanner()), "<adjust-panner/>");
    EXPECT_EQ(AdjustPanner().amount.get(), 0);
}

}  // namespace
}  // namespace zephrane
