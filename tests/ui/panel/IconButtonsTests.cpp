#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/Skin.h"

#include <cmath>

namespace iconbuttonstests
{
using namespace panel;
using testsupport::EditorFixture;

namespace
{
// Draws no face, so a test sees the symbol alone.
struct BareLook : juce::LookAndFeel_V4
{
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
};

template <typename SymbolButton>
juce::Image symbolOf (SymbolButton& button, bool highlighted)
{
    BareLook look;
    button.setLookAndFeel (&look);
    button.setSize (40, 40);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        button.paintButton (g, highlighted, false);
    }
    button.setLookAndFeel (nullptr);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

// The palette's outline is a 22 × 18 ellipse centred on the button: on a 40 × 40 button it runs
// from x 9 to 31 and from y 11 to 29, and nothing of it lies beyond.
TEST (SkinButtonSymbol, ThePalettesOutlineSpansItsEllipseAndNoMore)
{
    look::skinPalette (0);
    MainPanel::SkinButton button;
    EXPECT_EQ (button.getName(), "skin");
    const auto image = symbolOf (button, false);
    testsupport::savePng (image, "skin-button");

    EXPECT_EQ (alphaAt (image, 7, 20), 0);
    EXPECT_GT (alphaAt (image, 9, 20), 100);
    EXPECT_GT (alphaAt (image, 30, 20), 100);
    EXPECT_EQ (alphaAt (image, 32, 20), 0);
    EXPECT_EQ (alphaAt (image, 20, 9), 0);
    EXPECT_GT (alphaAt (image, 20, 11), 100);
    EXPECT_GT (alphaAt (image, 20, 28), 100);
    EXPECT_EQ (alphaAt (image, 20, 30), 0);
    EXPECT_EQ (alphaAt (image, 36, 36), 0);
}

// The four dots take the skin's part colours, a custom skin's included, and follow a change of it.
TEST (SkinButtonSymbol, TheDotsTakeTheCustomSkinsPartColours)
{
    const juce::Point<int> dots[] = { { 14, 16 }, { 20, 14 }, { 25, 16 }, { 14, 22 } };
    for (auto text : { juce::Colour (0xfff0f0f0), juce::Colour (0xff202020) })
    {
        look::setCustomSkinColour (3, text);
        look::skinPalette (look::customSkinIndex);
        MainPanel::SkinButton button;
        const auto image = symbolOf (button, false);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (image.getPixelAt (dots[k].x, dots[k].y), look::currentSkin.partColours[k]) << k << " on text " << text.toString();
    }
    look::skinPalette (0);
}

TEST (GearButtonSymbol, IsSofterWithoutHoverAndHasAHoleAndEightTeeth)
{
    look::skinPalette (0);
    MainPanel::GearButton button;
    EXPECT_EQ (button.getName(), "settings");
    const auto resting = symbolOf (button, false);
    const auto hovered = symbolOf (button, true);
    testsupport::savePng (resting, "gear-button");

    // Inside the body the gear is the text colour, at alpha 217 without hover and opaque with it.
    const auto text = look::SkinColours.text;
    const auto body = resting.getPixelAt (19, 12);
    EXPECT_EQ (body.getAlpha(), 217);
    EXPECT_LE (std::abs (body.getRed() - text.getRed()) + std::abs (body.getGreen() - text.getGreen()) + std::abs (body.getBlue() - text.getBlue()), 6);
    EXPECT_EQ (hovered.getPixelAt (19, 12), text);
    EXPECT_EQ (alphaAt (resting, 19, 19), 0) << "the hole";

    // At radius 9 the teeth stand and the gaps between them are empty, all the way round.
    for (int k = 0; k < 16; ++k)
    {
        const double angle = k * juce::MathConstants<double>::pi / 8.0;
        const int x = (int) std::floor (20.0 + 9.0 * std::sin (angle));
        const int y = (int) std::floor (20.0 - 9.0 * std::cos (angle));
        if (k % 2 == 0)
            EXPECT_GT (alphaAt (resting, x, y), 150) << "tooth " << k / 2;
        else
            EXPECT_LT (alphaAt (resting, x, y), 60) << "gap " << k / 2;
    }
}

// In the panel the two symbols sit in the header, 40 × 40, and follow the skin.
TEST (IconButtonsInThePanel, StandInTheHeaderOfTheirBuilds)
{
    {
        EditorFixture f (testsupport::ProcessorFixture::Build::application);
        auto& panel = *f.editor->getPanel();
        EXPECT_EQ (panel.settingsButton.getParentComponent(), &panel);
        EXPECT_EQ (panel.settingsButton.getBounds(), juce::Rectangle<int> (1566, 26, 40, 40));
        EXPECT_EQ (panel.skinButton.getBounds(), juce::Rectangle<int> (1470, 26, 40, 40));
        EXPECT_FALSE (panel.settingsButton.getWantsKeyboardFocus());
    }
    {
        EditorFixture f;
        auto& panel = *f.editor->getPanel();
        EXPECT_EQ (panel.settingsButton.getParentComponent(), nullptr);
        EXPECT_EQ (panel.skinButton.getBounds(), juce::Rectangle<int> (1518, 26, 40, 40));
    }
}
} // namespace
} // namespace iconbuttonstests
