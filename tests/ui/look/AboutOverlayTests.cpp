/*
 * Checks the about panel and its logo by reading back positions, link addresses, credit text and
 * painted pixels. The logo tests draw into a bare image, while the overlay tests build an
 * AboutOverlay at a fixed size and call its mouse handler directly, so most need no window. Skin
 * and language are global state: a test sets them before it builds or paints the overlay, and the
 * fixture's guards span the test body. The last test opens a real window and is skipped where
 * there is no display.
 */
#include "i18n/Translate.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/AboutOverlay.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/UpdateCheck.h"

#include <gtest/gtest.h>

namespace aboutoverlaytests
{
using look::AboutOverlay;

namespace
{
const juce::Colour logoYellow (0xfff5c542), logoRed (0xffe0463c), logoInk (0xff141518);

// The image starts cleared, so a pixel the logo leaves alone keeps alpha 0. The tests use that to
// find the rounded corner and the lower edge of the square. The image is larger than the box so
// that there are pixels outside it to read.
juce::Image logoImage (int w, int h, float boxW, float boxH)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    look::drawLogo (g, { 0, 0, boxW, boxH });
    return image;
}

class AboutOverlayTest : public ::testing::Test
{
protected:
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
};
} // namespace

TEST (Logo, ScalesWithTheWidthOfItsBox)
{
    // 72 px: u = 72 / 46. The ring passes through (23, 8) in units; the slash through (23, 23);
    // a corner of the square is rounded away.
    const auto big = logoImage (80, 80, 72, 72);
    const float u = 72.0f / 46.0f;
    // With u at about 1.565, unit point (23, 8) becomes pixel (36, 12) after truncation. Points on
    // thin strokes get a wide tolerance because smoothed edges blend with the yellow; the flat
    // background gets 4.
    EXPECT_TRUE (testsupport::coloursNear (big.getPixelAt ((int) (23 * u), (int) (8 * u)), logoRed, 40));
    EXPECT_TRUE (testsupport::coloursNear (big.getPixelAt ((int) (23 * u), (int) (23 * u)), logoRed, 40));
    EXPECT_TRUE (testsupport::coloursNear (big.getPixelAt ((int) (5 * u), (int) (40 * u)), logoYellow, 4));
    EXPECT_EQ (big.getPixelAt (0, 0).getAlpha(), 0);
    // The stem of the note, left of the slash.
    EXPECT_TRUE (testsupport::coloursNear (big.getPixelAt ((int) (23.5f * u), (int) (14 * u)), logoInk, 40));

    // 46 × 30: unit scale, and the background square is only 30 px high.
    const auto small = logoImage (50, 50, 46, 30);
    EXPECT_TRUE (testsupport::coloursNear (small.getPixelAt (23, 8), logoRed, 60));
    EXPECT_TRUE (testsupport::coloursNear (small.getPixelAt (40, 20), logoYellow, 4));
    EXPECT_EQ (small.getPixelAt (40, 34).getAlpha(), 0);
}

TEST_F (AboutOverlayTest, PanelIsCentredAndOnlyAClickOutsideCloses)
{
    AboutOverlay about;
    about.setSize (1680, 860);
    about.setVisible (true);
    // The 600 by 440 panel is centred: (1680 - 600) / 2 = 540 and (860 - 440) / 2 = 210. The child
    // bounds below are in overlay coordinates, not relative to the panel.
    EXPECT_EQ (about.panelBounds(), juce::Rectangle<int> (540, 210, 600, 440));
    EXPECT_EQ (about.closeButtonComponent().getBounds(), juce::Rectangle<int> (1002, 594, 110, 32));
    EXPECT_EQ (about.siteLinkComponent().getBounds(), juce::Rectangle<int> (664, 352, 300, 22));

    // The panel covers x 540 to 1139 and y 210 to 649. The presses take its first column, its last
    // pixel, then one pixel left of it and one row below it, so an edge that is off by one shows
    // up.
    about.mouseDown (testsupport::mouseAt (about, 540, 300));
    EXPECT_TRUE (about.isVisible());
    about.mouseDown (testsupport::mouseAt (about, 1139, 649));
    EXPECT_TRUE (about.isVisible());
    about.mouseDown (testsupport::mouseAt (about, 539, 300));
    EXPECT_FALSE (about.isVisible());
    about.setVisible (true);
    about.mouseDown (testsupport::mouseAt (about, 800, 650));
    EXPECT_FALSE (about.isVisible());
    about.setVisible (true);
    about.closeButtonComponent().triggerClick();
    // triggerClick posts its click as a message, so the overlay is still visible until the loop
    // has run.
    testsupport::runMessageLoop (50);
    EXPECT_FALSE (about.isVisible());
}

TEST_F (AboutOverlayTest, LinksGoToTheBuiltInAddresses)
{
    AboutOverlay about;
    EXPECT_EQ (about.siteLinkComponent().getURL().toString (false), updatecheck::siteUrl());
    EXPECT_FALSE (about.siteLinkComponent().getButtonText().contains ("://"));
    // The caption has to be the tail of the address with the scheme left off, so the visible text
    // and the target cannot drift apart.
    EXPECT_TRUE (updatecheck::siteUrl().endsWith (about.siteLinkComponent().getButtonText()));
    EXPECT_TRUE (about.authorLinkComponent().getURL().toString (false).startsWith ("https://"));
}

TEST_F (AboutOverlayTest, CreditsNameWhatShipsInEveryLanguage)
{
    // The loop relies on the language values being consecutive from russian to chinese. A language
    // placed outside that span would not be covered here.
    for (int language = i18n::russian; language <= i18n::chinese; ++language)
    {
        i18n::languageOverride = language;
        const auto credits = AboutOverlay::soundCredits();
        EXPECT_EQ (juce::StringArray::fromLines (credits).size(), 4) << language;
        EXPECT_TRUE (credits.contains ("FluidR3_GM")) << language;
        EXPECT_TRUE (credits.contains ("MIT")) << language;
        EXPECT_TRUE (credits.contains ("Bravura")) << language;
        EXPECT_TRUE (credits.contains ("SIL Open Font License")) << language;
        EXPECT_TRUE (credits.contains ("Quellory")) << language;
        EXPECT_FALSE (credits.contains ("CC0")) << language;
    }
}

TEST_F (AboutOverlayTest, PaintsLogoAndPanelInSeveralSkins)
{
    const std::pair<int, int> cases[] = { { 0, i18n::russian }, { 1, i18n::english }, { 8, i18n::french }, { 11, i18n::chinese } };
    for (const auto& [skin, language] : cases)
    {
        SCOPED_TRACE (skin);
        look::skinPalette (skin);
        i18n::languageOverride = language;
        AboutOverlay about;
        about.setSize (1680, 860);
        look::TNLookAndFeel lookAndFeel;
        about.setLookAndFeel (&lookAndFeel);
        const auto image = testsupport::paintToImage (about, 1680, 860);
        // The look-and-feel is declared after the overlay and so is destroyed first. It must be
        // detached before that, because a component may not outlive the look-and-feel it uses.
        about.setLookAndFeel (nullptr);
        testsupport::savePng (image, juce::String ("about-overlay-") + testsupport::skinTestName (skin) + "-" + i18n::languageCode (language));
        const auto dim = juce::Colours::black.withAlpha ((juce::uint8) 0x99);
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (100, 100), dim));
        // The panel colour is laid over the dimming layer because a skin's panel may be
        // translucent. This point, (840, 360), is within the site link's bounds, so it shows the
        // bare panel only while the link text stays clear of it.
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (540 + 300, 210 + 150), dim.overlaidWith (look::SkinColours.panel), 4));
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (540 + 32, 210 + 80), logoYellow, 4));
        // The credits are painted.
        EXPECT_GT (testsupport::countPixelsDifferentFrom (image.getClippedImage ({ 568, 404, 544, 80 }), dim.overlaidWith (look::SkinColours.panel)), 800);
    }
}

TEST_F (AboutOverlayTest, ShowsInARealWindow)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";
    look::skinPalette (1);
    AboutOverlay about;
    const auto shot = testsupport::screenshotInWindow (about, 900, 600, "about-overlay-window");
    ASSERT_TRUE (shot.isValid());
    // In a 900 by 600 window the panel starts at (150, 80), and the same logo offset of (32, 80)
    // must again be yellow.
    EXPECT_TRUE (testsupport::coloursNear (shot.getPixelAt (150 + 32, 80 + 80), logoYellow, 6));
}
} // namespace aboutoverlaytests
