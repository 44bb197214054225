/*
 * Checks what the side-chain display says, what a click on it does in each state, and how it is
 * painted. Texts and clicks come from plain functions of the status, so those tests need no
 * processor or editor. The painting test draws into an image and samples single pixels.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/Snapshot.h"
#include "ui/look/Skin.h"
#include "ui/panel/SideChainStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sidechainstatustests
{
using namespace panel;
using testsupport::utf8;

namespace
{
struct TextCase
{
    const char* name;
    int state, bar, bars;
    float level;
    const char* expected;
};

class SideChainTexts : public ::testing::TestWithParam<TextCase>
{
protected:
    // The guard member already exists when SetUp runs, so it is in place before the language
    // changes.
    void SetUp() override { i18n::uiLanguage.store (i18n::russian); }
    testsupport::LanguageGuard language;
};
} // namespace

TEST_P (SideChainTexts, TellTheBarHeardAndAMissingSignal)
{
    const auto& c = GetParam();
    EXPECT_EQ (sideChainText ({ c.state, c.bar, c.bars, c.level }), utf8 (c.expected));
}

// Bars count from 0 and are shown from 1, so bar 2 reads as 3 of 8, while bar 8 is held at 8. A
// level of 0.0005 adds the warning in state 2 and 0.001 does not; state 3 shows none even at 0.
INSTANTIATE_TEST_SUITE_P (
    States, SideChainTexts,
    ::testing::Values (TextCase { "Waiting", 1, 0, 8, 0.0f, "Сайдчейн: запусти воспроизведение в DAW — начну слушать с ближайшего такта" },
                       TextCase { "ThirdBar", 2, 2, 8, 0.5f, "Слушаю сайдчейн: такт 3 из 8" },
                       TextCase { "NeverPastTheLastBar", 3, 8, 8, 0.5f, "Слушаю сайдчейн: такт 8 из 8" },
                       TextCase { "SilentWhileRecording", 2, 0, 8, 0.0005f,
                                  "Слушаю сайдчейн: такт 1 из 8\nсигнала нет — проверь, что дорожка отправлена в сайдчейн Quellory" },
                       TextCase { "JustAudible", 2, 0, 8, 0.001f, "Слушаю сайдчейн: такт 1 из 8" },
                       TextCase { "SilenceOnlyMattersWhileRecording", 3, 4, 8, 0.0f, "Слушаю сайдчейн: такт 5 из 8" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (SideChainButton, StopsARecordingCancelsAWaitAndLeavesTheRest)
{
    EXPECT_EQ (sideChainClick (SideChainStatus::recording), SideChainClick::stopRecording);
    EXPECT_EQ (sideChainClick (SideChainStatus::waiting), SideChainClick::cancelWaiting);
    EXPECT_EQ (sideChainClick (SideChainStatus::complete), SideChainClick::nothing);
    EXPECT_EQ (sideChainClick (SideChainStatus::idle), SideChainClick::nothing);
}

TEST (SideChainOverlay, PaintsAPanelWithAnAccentOutline)
{
    juce::Image image (juce::Image::ARGB, 400, 160, true);
    {
        // The inner scope ends the graphics context before the pixels are read, so pending drawing
        // is complete.
        juce::Graphics g (image);
        paintSideChain (g, { 0, 0, 400, 160 }, { SideChainStatus::recording, 2, 8, 0.5f });
    }
    EXPECT_EQ (image.getPixelAt (1, 80).getAlpha(), 0) << "outside the panel";
    auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    const auto inside = image.getPixelAt (12, 140);
    EXPECT_LE (distance (inside, look::SkinColours.panel), 6) << "inside it";
    // 0xe6 is 230 of 255, about 90 percent opaque, so the panel lets a little of what lies behind
    // it through.
    EXPECT_NEAR (inside.getAlpha(), 0xe6, 2);
    // Smoothing can blend the outline with its surroundings, so the edge only has to be nearer the
    // accent colour than the inside is.
    const auto edge = image.getPixelAt (3, 80);
    EXPECT_LT (distance (edge, look::SkinColours.accent), distance (inside, look::SkinColours.accent)) << "on the outline";
}
} // namespace sidechainstatustests
