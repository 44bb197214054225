/*
 * Paints the five palettes off screen and judges the pixels. One suite draws each palette in three
 * skins and two languages, saves the picture and asks only that enough of it differs from the
 * panel. The other probes single pixels, placed from the views' own bounds or from known geometry,
 * for colours that carry meaning: chord category, sounding chord, notes outside the scale and the
 * suggested dominant. Skin and language are global, so each test sets them before it builds a
 * view, under guards created beforehand.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/palettes/CadenceView.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/CircleView.h"
#include "ui/palettes/ExploreView.h"
#include "ui/palettes/OutsideView.h"
#include "ui/palettes/PaletteView.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace palettepaintingtest
{
using namespace palettetest;
using testsupport::degreeSlot;

namespace
{
// The size of the palette itself. The backdrop test adds 16 to each side length for the margin of
// 8 that Backdrop leaves all round.
constexpr int paletteWidth = 1120, paletteHeight = 284;

enum class Which
{
    circle,
    palette,
    cadences,
    outside,
    explore
};

// The names end up in test names as well as file names, so they must stay plain letters.
const char* nameOf (Which w)
{
    switch (w)
    {
        case Which::circle: return "Circle";
        case Which::palette: return "Palette";
        case Which::cadences: return "Cadences";
        case Which::outside: return "Outside";
        case Which::explore: return "Explore";
    }
    return "";
}

// Builds the chosen view and passes ownership to the caller. The cadence view is the one that
// needs a further call, to bring its key buttons up to date before it is painted.
std::unique_ptr<chords::ChordSourceView> make (Which w, TonvexProcessor& p)
{
    switch (w)
    {
        case Which::circle: return std::make_unique<chords::CircleView> (p);
        case Which::palette: return std::make_unique<chords::PaletteView> (p);
        case Which::cadences:
        {
            auto view = std::make_unique<chords::CadenceView> (p);
            view->updateKeyButtons();
            return view;
        }
        case Which::outside: return std::make_unique<chords::OutsideView> (p);
        case Which::explore: return std::make_unique<chords::ExploreView> (p);
    }
    return {};
}

// The palette on the panel it sits on in the editor, with the look-and-feel of the skin.
struct Backdrop : juce::Component
{
    explicit Backdrop (std::unique_ptr<chords::ChordSourceView> v) : view (std::move (v))
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (*view);
    }
    // Lets go of the look-and-feel before the member is destroyed, since JUCE components must not
    // keep pointing to a deleted one.
    ~Backdrop() override { setLookAndFeel (nullptr); }
    // The plain panel colour is the baseline against which the paint test counts changed pixels.
    void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.panel); }
    void resized() override { view->setBounds (getLocalBounds().reduced (8)); }

    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the child view finds its look-and-feel through this parent.
    look::TNLookAndFeel lookAndFeel;
    std::unique_ptr<chords::ChordSourceView> view;
};

struct PaintCase
{
    Which which;
    int skin;
    int language;
};

inline void PrintTo (const PaintCase& c, std::ostream* os) { *os << nameOf (c.which) << ", skin " << c.skin << ", language " << c.language; }

class PaletteLooks : public ::testing::TestWithParam<PaintCase>
{
};

TEST_P (PaletteLooks, PaintsInTheSkinAndLanguage)
{
    const auto& c = GetParam();
    // The guards come before the two changes below, so that what they hold is the state from
    // before this test.
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    i18n::uiLanguage.store (c.language);
    look::skinPalette (c.skin);

    testsupport::ProcessorFixture f;
    f.key (0, 0).chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) }).selection (0);
    Backdrop backdrop (make (c.which, f.processor()));
    // Only the circle gets its selected degree set by hand, matching the first slot selected in
    // the chain.
    if (auto* circle = dynamic_cast<chords::CircleView*> (backdrop.view.get()))
        circle->selectedDegree = 0;
    // The image is 1136 by 300, or 340800 pixels, so the check at the end needs more than 34080
    // that differ from the panel.
    const auto image = testsupport::paintToImage (backdrop, paletteWidth + 16, paletteHeight + 16);
    testsupport::savePng (image, juce::String ("palette-") + nameOf (c.which) + "-" + testsupport::skinTestName (c.skin) + "-" + (c.language == 0 ? "ru" : "en"));
    // Something beyond the panel colour is drawn over most of the width.
    EXPECT_GT (testsupport::countPixelsDifferentFrom (image, look::SkinColours.panel), image.getWidth() * image.getHeight() / 10);
}

// Five palettes, three skins and two languages make 30 cases.
std::vector<PaintCase> paintCases()
{
    std::vector<PaintCase> cases;
    for (auto which : { Which::circle, Which::palette, Which::cadences, Which::outside, Which::explore })
        for (int skin : { 0, 2, 1 })
            for (int language : { 0, 1 })
                cases.push_back ({ which, skin, language });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Palettes, PaletteLooks, ::testing::ValuesIn (paintCases()),
                          [] (const auto& c)
                          {
                              // The language suffix keeps the names unique, as each palette and
                              // skin comes up twice.
                              return std::string (nameOf (c.param.which)) + "_" + testsupport::skinTestName (c.param.skin) + (c.param.language == 0 ? "_Russian" : "_English");
                          });

class PaletteColours : public ::testing::TestWithParam<int>
{
protected:
    // SetUp runs after the members are built, so the guard exists before the skin changes, and
    // each test body then creates its view with the skin in force.
    void SetUp() override { look::skinPalette (GetParam()); }
    testsupport::SkinGuard guard;
    testsupport::ProcessorFixture f;
};

TEST_P (PaletteColours, CardsCarryTheirCategorysPartColour)
{
    chords::PaletteView view (f.processor());
    view.setSize (paletteWidth, paletteHeight);
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    const auto& skin = look::currentSkin;
    // Flat skins draw a bar 4 px below the top; outlined skins a band under the outline.
    const int bandY = skin.strokeWidth <= 0.0f ? 5 : (skin.handDrawn ? 3 : 2);
    // In C major, degree 0 is a major chord, degree 1 minor and degree 6 diminished, so three
    // categories are probed in one row. The category is also the index into the skin's part
    // colours.
    const std::vector<std::pair<int, int>> cards { { 0, chords::majorCategory }, { 1, chords::minorCategory }, { 6, chords::diminishedCategory } };
    for (const auto& [degree, category] : cards)
    {
        const auto cell = view.cellBounds (degree, 1);
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (cell.getCentreX(), cell.getY() + bandY), skin.partColours[(size_t) category], 48))
            << "degree " << degree;
    }
    const auto sus = view.cellBounds (1, 0); // Dsus2
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (sus.getCentreX(), sus.getY() + bandY), skin.partColours[chords::suspendedCategory], 48));
}

TEST_P (PaletteColours, TheSoundingSectorIsOutlinedInTheAccent)
{
    chords::CircleView view (f.processor());
    view.setSize (paletteWidth, paletteHeight);
    const int cx = (paletteWidth - 130) / 2; // the top of the outer ring: (495, 4)
    // Takes a new snapshot at each call, so a changed field shows without asking for a repaint.
    auto rim = [&]
    { return view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f).getPixelAt (cx, 4); };
    // Checked first without a sounding chord, so that the match below can only come from
    // soundingDegree.
    EXPECT_FALSE (testsupport::coloursNear (rim(), look::SkinColours.accent, 24));
    view.soundingDegree = 0;
    EXPECT_TRUE (testsupport::coloursNear (rim(), look::SkinColours.accent, 24));
    // Cleared so that the accent outline does not hide the suggestion outline tested next.
    view.soundingDegree = -1;
    view.selectedDegree = 4; // C follows G: its sector gets a suggestion outline instead
    // The colour is made opaque for the comparison, as the suggestion colour may carry
    // transparency.
    EXPECT_TRUE (testsupport::coloursNear (rim(), chords::suggestionColour().withAlpha ((juce::uint8) 255), 48));
}

TEST_P (PaletteColours, ADotMarksChordsOutsideTheScale)
{
    chords::CadenceView view (f.processor());
    view.setSize (paletteWidth, paletteHeight);
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // Reads the place of the dot, 7 pixels in from the card's right edge and 6 below its top.
    auto dotPixel = [&] (int turn, int chord)
    {
        const auto card = view.cardBounds (turn, chord);
        return image.getPixelAt (card.getRight() - 7, card.getY() + 6);
    };
    const auto dot = look::SkinColours.highlight;
    // A flat is not in C major and its card must carry the dot; F belongs to the scale and must
    // not.
    EXPECT_TRUE (testsupport::coloursNear (dotPixel (11, 0), dot, 80)); // Ab
    EXPECT_FALSE (testsupport::coloursNear (dotPixel (0, 0), dot, 30)); // F
}

TEST_P (PaletteColours, ExploreNodesShowHowManyNotesLeaveTheScale)
{
    chords::ExploreView view (f.processor());
    view.setSize (paletteWidth, 420);
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // Samples the node near its left edge at half height, where the body colour shows beside the
    // name.
    auto body = [&] (int node)
    {
        const auto box = view.nodeBox (node);
        return image.getPixelAt ((int) box.getX() + 9, (int) box.getCentreY());
    };
    EXPECT_TRUE (testsupport::coloursNear (body (0), juce::Colour (chords::ExploreView::inScaleColour)));
    // E7 has one note outside C major, G sharp. A flat major seventh has two, A flat and E flat,
    // so it takes the next colour.
    EXPECT_TRUE (testsupport::coloursNear (body (9), juce::Colour (chords::ExploreView::oneOutsideColour))); // E7
    EXPECT_TRUE (testsupport::coloursNear (body (13), juce::Colour (chords::ExploreView::moreOutsideColour))); // Abmaj7
}

TEST_P (PaletteColours, TheDominantOfTheNextChordIsOutlined)
{
    // The first slot is selected, so the next chord is A minor with root 9. Its dominant stands 7
    // higher, at 16, which is V7/vi, the fifth card.
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) }).selection (0);
    chords::OutsideView view (f.processor());
    view.setSize (paletteWidth, paletteHeight);
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    const auto highlight = look::SkinColours.highlight;
    auto leftEdge = [&] (int index)
    {
        // Five is the number of secondary dominants in major; the card bounds are right only if it
        // matches the row that is drawn.
        const auto card = view.cardBounds (0, index, 5);
        return image.getPixelAt (card.getX(), card.getCentreY());
    };
    EXPECT_TRUE (testsupport::coloursNear (leftEdge (4), highlight, 60)); // V7/vi leads to Am
    EXPECT_FALSE (testsupport::coloursNear (leftEdge (0), highlight, 20));
}

// The same three skins as in the paint test, here with one view or state per test instead of every
// palette.
INSTANTIATE_TEST_SUITE_P (Palettes, PaletteColours, ::testing::Values (0, 2, 1),
                          [] (const auto& c)
                          { return testsupport::skinTestName (c.param); });
} // namespace
} // namespace palettepaintingtest
