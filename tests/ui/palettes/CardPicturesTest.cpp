#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/palettes/CadenceView.h"
#include "ui/palettes/ChordSourceView.h"
#include "ui/palettes/OutsideView.h"
#include "ui/palettes/PaletteView.h"
#include "ui/look/PictureCache.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace cardpicturestest
{
// Outlined cards (the hand-drawn ones above all) are painted once and copied afterwards; what is copied must look like what
// painting directly draws, and must never be a stale picture of a card that has changed.
namespace
{
constexpr int handDrawnSkin = 1, outlinedSkin = 2, raisedSkin = 9;
constexpr int width = 1120, height = 284;

// A paint of the component into a fresh transparent image at a scale.
juce::Image paintAt (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale), juce::roundToInt ((float) c.getHeight() * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

// Off the message thread no picture is used: this is the card as painting directly draws it.
juce::Image paintDirectly (juce::Component& c, float scale)
{
    juce::Image image;
    std::thread painter ([&]
                         { image = paintAt (c, scale); });
    painter.join();
    return image;
}

struct Difference
{
    int pixels = 0; // pixels where some channel differs by more than the tolerance
    int worst = 0;
};

// Compares premultiplied pixels, so that nearly transparent edges count by what they show.
Difference compare (const juce::Image& a, const juce::Image& b, int tolerance)
{
    Difference d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto* p = pa.getPixelPointer (x, y);
            const auto* q = pb.getPixelPointer (x, y);
            int most = 0;
            for (int k = 0; k < 4; ++k)
                most = std::max (most, std::abs ((int) p[k] - (int) q[k]));
            d.worst = std::max (d.worst, most);
            if (most > tolerance)
                ++d.pixels;
        }
    return d;
}

enum class Which
{
    palette,
    cadences,
    outside
};

std::unique_ptr<chords::ChordSourceView> make (Which w, TonvexProcessor& p)
{
    switch (w)
    {
        case Which::palette: return std::make_unique<chords::PaletteView> (p);
        case Which::cadences: return std::make_unique<chords::CadenceView> (p);
        case Which::outside: return std::make_unique<chords::OutsideView> (p);
    }
    return {};
}

struct LookCase
{
    Which which;
    int skin;
    float scale;
    int w, h;
};

void PrintTo (const LookCase& c, std::ostream* os) { *os << (int) c.which << " in skin " << c.skin << " at " << c.scale << " " << c.w << "x" << c.h; }

class CardPictures : public ::testing::TestWithParam<LookCase>
{
protected:
    void SetUp() override
    {
        look::skinPalette (GetParam().skin);
        chords::dropCardPictures();
        f.key (0, 0).chain ({ testsupport::degreeSlot (0), testsupport::degreeSlot (5), testsupport::degreeSlot (4) }).selection (1);
    }
    void TearDown() override { chords::dropCardPictures(); }

    testsupport::SkinGuard skinGuard;
    testsupport::ProcessorFixture f;
};

TEST_P (CardPictures, LookLikeTheCardsPaintedDirectly)
{
    const auto& c = GetParam();
    auto view = make (c.which, f.processor());
    view->setSize (c.w, c.h);
    view->hoverPoint = { c.w / 2, c.h / 2 };

    const auto direct = paintDirectly (*view, c.scale);
    EXPECT_EQ (chords::cardPictureCount(), 0u);
    const auto firstCopy = paintAt (*view, c.scale);
    ASSERT_GT (chords::cardPictureCount(), 5u);
    const auto laterCopy = paintAt (*view, c.scale);

    // Later paints copy the very same pictures.
    EXPECT_EQ (compare (firstCopy, laterCopy, 0).pixels, 0);

    // Unscaled, a copied card differs from a painted one only by the rounding of the layers it is
    // made of (a few levels of 255); scaled, it also sits up to half a device pixel from where painting
    // would put it, which moves a little of every outline.
    const bool unscaled = c.scale == 1.0f;
    const auto d = compare (direct, firstCopy, unscaled ? 16 : 160);
    const int allowed = unscaled ? 0 : (int) (0.01 * direct.getWidth() * direct.getHeight());
    const auto name = juce::String ("card-pictures-") + juce::String ((int) c.which) + "-" + juce::String (c.scale, 2) + "-" + juce::String (c.w);
    testsupport::savePng (direct, name + "-direct");
    testsupport::savePng (firstCopy, name + "-copied");
    EXPECT_LE (d.pixels, allowed) << "worst channel difference " << d.worst;
}

std::string lookCaseName (const ::testing::TestParamInfo<LookCase>& info)
{
    static const char* const palettes[] { "Palette", "Cadences", "Outside" };
    const auto& c = info.param;
    return std::string (palettes[(int) c.which]) + "_" + testsupport::skinTestName (c.skin) + "_" + std::to_string (juce::roundToInt (c.scale * 100)) + "percent_" + std::to_string (c.w) + "x" + std::to_string (c.h);
}

const LookCase lookCases[] {
    { Which::palette, handDrawnSkin, 1.0f, width, height },
    { Which::palette, handDrawnSkin, 1.0f, 400, 90 },
    { Which::cadences, handDrawnSkin, 1.0f, width, height },
    { Which::outside, handDrawnSkin, 1.0f, width, height },
    { Which::palette, handDrawnSkin, 1.5f, width, height },
    { Which::cadences, handDrawnSkin, 2.0f, 700, height },
    { Which::outside, handDrawnSkin, 0.8f, width, height },
    { Which::cadences, outlinedSkin, 1.0f, width, height },
    { Which::palette, raisedSkin, 1.0f, width, height },
    { Which::outside, raisedSkin, 1.25f, width, height },
};

INSTANTIATE_TEST_SUITE_P (HandDrawn, CardPictures, ::testing::ValuesIn (lookCases), lookCaseName);

// Every change that shows on a card gives it a new picture: a copied paint after the change equals a
// paint with no pictures kept at all.
struct Change
{
    const char* name;
    std::function<void (chords::PaletteView&, testsupport::ProcessorFixture&)> apply;
};

class CardPictureChanges : public ::testing::TestWithParam<Change>
{
protected:
    void SetUp() override
    {
        look::skinPalette (handDrawnSkin);
        chords::dropCardPictures();
    }
    void TearDown() override { chords::dropCardPictures(); }

    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    testsupport::ProcessorFixture f;
};

TEST_P (CardPictureChanges, NeverShowAStalePicture)
{
    chords::PaletteView view (f.processor());
    view.setSize (width, height);
    view.hoverPoint = view.cellBounds (2, 1).getCentre();
    paintAt (view, 1.0f);
    ASSERT_GT (chords::cardPictureCount(), 0u);

    GetParam().apply (view, f);
    const auto copied = paintAt (view, 1.0f);
    chords::dropCardPictures();
    const auto fresh = paintAt (view, 1.0f);
    const auto d = compare (copied, fresh, 0);
    EXPECT_EQ (d.pixels, 0) << "worst channel difference " << d.worst;
}

using Edit = testsupport::ProcessorFixture;
const Change changes[] {
    { "HoverMoves", [] (chords::PaletteView& v, Edit&)
      { v.hoverPoint = v.cellBounds (4, 3).getCentre(); } },
    { "HoverLeaves", [] (chords::PaletteView& v, Edit&)
      { v.hoverPoint = { -1, -1 }; } },
    { "CardColourChanges", [] (chords::PaletteView&, Edit&)
      { look::SkinColours.card = juce::Colour (0xffd8f0d0); } },
    { "PartColourChanges", [] (chords::PaletteView&, Edit&)
      { look::currentSkin.partColours[0] = juce::Colour (0xff20a040); } },
    { "LanguageChanges", [] (chords::PaletteView&, Edit&)
      { i18n::uiLanguage.store (1); } },
    { "ViewIsResized", [] (chords::PaletteView& v, Edit&)
      { v.setSize (width - 97, height - 31); } },
    { "KeyChanges", [] (chords::PaletteView&, Edit& fixture)
      { fixture.key (2, 0); } },
};

void PrintTo (const Change& c, std::ostream* os) { *os << c.name; }

std::string changeName (const ::testing::TestParamInfo<Change>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P (HandDrawn, CardPictureChanges, ::testing::ValuesIn (changes), changeName);

TEST (CardPictureKeeping, FlatCardsAreNotKept)
{
    testsupport::SkinGuard guard;
    testsupport::ProcessorFixture f;
    chords::dropCardPictures();
    chords::PaletteView view (f.processor());
    view.setSize (width, height);
    int flatSkins = 0;
    for (int skin = 0; skin < look::skinCount; ++skin)
    {
        look::skinPalette (skin);
        if (look::currentSkin.strokeWidth > 0.0f || look::currentSkin.handDrawn)
            continue;
        ++flatSkins;
        paintAt (view, 1.0f);
        EXPECT_EQ (chords::cardPictureCount(), 0u) << "skin " << skin;
    }
    EXPECT_GT (flatSkins, 0);
}

TEST (CardPictureKeeping, HoldsNoMoreThanItsCapacity)
{
    testsupport::SkinGuard guard;
    testsupport::ProcessorFixture f;
    look::skinPalette (handDrawnSkin);
    chords::dropCardPictures();
    chords::PaletteView view (f.processor());
    // Every width moves every card: 35 new pictures each time.
    for (int w = 600; w < 1200; w += 50)
    {
        view.setSize (w, height);
        paintAt (view, 1.0f);
        EXPECT_LE (chords::cardPictureCount(), chords::cardPictureCapacity);
    }
    EXPECT_GT (chords::cardPictureCount(), 0u);
    chords::dropCardPictures();
}

TEST (PictureCache, PaintsOncePerKeyAndDirectlyOffTheMessageThread)
{
    look::PictureCache cache (4);
    int paints = 0;
    auto paint = [&paints] (juce::Graphics& g)
    {
        ++paints;
        g.setColour (juce::Colours::red);
        g.fillEllipse (10.5f, 10.5f, 20.0f, 12.0f);
    };
    juce::Image image (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        cache.draw (g, "a", { 8, 8, 30, 30 }, paint);
        cache.draw (g, "a", { 8, 8, 30, 30 }, paint);
    }
    EXPECT_EQ (paints, 1);
    EXPECT_EQ (cache.size(), 1u);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (20, 16), juce::Colours::red));

    std::thread other (
        [&]
        {
            juce::Graphics g (image);
            cache.draw (g, "b", { 8, 8, 30, 30 }, paint);
        });
    other.join();
    EXPECT_EQ (paints, 2);
    EXPECT_EQ (cache.size(), 1u);

    // A key that moves paints anew; past the capacity all pictures go.
    {
        juce::Graphics g (image);
        for (int x = 0; x < 5; ++x)
            cache.draw (g, "a", { x, 8, 30, 30 }, paint);
    }
    EXPECT_EQ (paints, 7);
    EXPECT_LE (cache.size(), 4u);
}
} // namespace
} // namespace cardpicturestest
