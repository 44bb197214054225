/*
 * Paints the panel, and in the last test the whole editor, into images and judges them by their
 * pixels: where ink lies, how many pixels have a colour, or how many differ between two states.
 * The tests write the skin and settings they rely on first and build EditorFixture afterwards, so
 * that the editor starts with them. Tests of changing states then set the panel's or processor's
 * fields directly and paint again, comparing only the area that should or should not change. Many
 * pictures are also saved as PNG files for viewing, which takes no part in the result.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"
#include "ui/panel/PanelPaint.h"

namespace panelpainttests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// The index of the skin, which is also its place in the name table of everySkinInBothBuilds(). It
// is not the background style, though the notebook's style happens to be 1 too.
constexpr int notebookSkin = 1;

juce::Image backgroundOf (MainPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    // Calls the background painter alone, so no card, caption or child component can add dark
    // pixels that would be taken for the doodle.
    panel.paintBackground (g);
    return image;
}

// The notebook's ink (the doodle's clef, notes and lines): near-black, unlike the paper, its squares
// and the faint scattered stars.
bool isInk (juce::Colour c)
{
    // Each channel must be below 80 of 255. Alpha is not looked at, so the picture has to be
    // painted all over: a transparent black pixel would count as ink.
    return c.getRed() < 0x50 && c.getGreen() < 0x50 && c.getBlue() < 0x50;
}

// Finds the smallest rectangle around all ink pixels in the given area, or an empty one if there
// are none. The area must lie inside the image, because JUCE reports pixels outside it as
// transparent black, which isInk() accepts.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> within)
{
    juce::Rectangle<int> found;
    bool any = false;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first ink pixel starts the box and each later one widens it just enough to
                // take it in.
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }
    return found;
}

// One layout and the doodle expected in it. The square is in panel coordinates and holds only for
// the given panel height, which is why the test checks that height first.
struct DoodleCase
{
    const char* name;
    ProcessorFixture::Build build;
    bool advanced;
    int folded;
    int panelHeight;
    juce::Rectangle<int> square; // empty: no doodle
};

// Lets GoogleTest print a failing row by its name instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const DoodleCase& c) { return os << c.name; }

class NotebookDoodle : public ::testing::TestWithParam<DoodleCase>
{
};

// The expected square ends 8 pixels above the panel's lower edge: 682 + 170 = 852 of 860, and 500
// + 170 = 670 of 678 with the keyboard folded. The advanced layout leaves too little room, so its
// square is empty.
INSTANTIATE_TEST_SUITE_P (
    BuildsAndModes, NotebookDoodle,
    ::testing::Values (DoodleCase { "ApplicationBasic", ProcessorFixture::Build::application, false, 0, 860, { 1166, 682, 500, 170 } },
                       DoodleCase { "ApplicationAdvancedKeyboardFolded", ProcessorFixture::Build::application, true, 8, 812, {} },
                       DoodleCase { "PluginBasic", ProcessorFixture::Build::plugin, false, 0, 860, { 1166, 682, 500, 170 } },
                       DoodleCase { "PluginBasicKeyboardFolded", ProcessorFixture::Build::plugin, false, 8, 678, { 1166, 500, 500, 170 } }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// The music doodle fills the free square under the right-hand column, at most 170 high, and is left
// out where the room is under 70.
TEST_P (NotebookDoodle, FillsTheFreeSquareUnderTheRightColumn)
{
    const auto& c = GetParam();
    // The skin and the settings have to be saved before the fixture is built, since the height
    // checked below results from the layout the editor starts with.
    look::saveSkinIndex (notebookSkin);
    prefs::setAndSave ("advanced", c.advanced);
    prefs::setAndSave ("folded", c.folded);
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    // Without these two checks a skin or layout that did not take effect would show up only as a
    // puzzling difference in the ink.
    ASSERT_EQ (look::currentSkin.backgroundStyle, 1);
    ASSERT_EQ (panel.getHeight(), c.panelHeight);

    const auto image = backgroundOf (panel);
    testsupport::savePng (image, juce::String ("panel-notebook-background-") + c.name);
    // The right-hand column ends with the melody card, or with the sound card in layouts where the
    // melody area is empty.
    const int below = (panel.melodyArea.isEmpty() ? panel.soundArea : panel.melodyArea).getBottom();
    // The search starts one pixel under the last card and 40 pixels left of the column, and runs
    // to the panel's lower right corner. It is wider than the square, so ink that strays to the
    // left is noticed.
    const auto free = juce::Rectangle<int>::leftTopRightBottom (panel.soundArea.getX() - 40, below + 1, panel.getWidth(), panel.getHeight());
    const auto ink = inkBounds (image, free);
    if (c.square.isEmpty())
    {
        EXPECT_TRUE (ink.isEmpty()) << "no room for the doodle, yet ink at " << ink.toString();
        return;
    }
    // The strokes' round ends and the star's outline reach a pixel or two past the square, the clef's
    // scroll a few pixels above it.
    EXPECT_TRUE (c.square.expanded (3, 8).contains (ink)) << ink.toString();
    // The check above sets only an outer limit, which a single dot would also meet. These lower
    // limits demand more than 375 of the 500 pixels across and more than 127 of the 170 down.
    EXPECT_GT (ink.getWidth(), c.square.getWidth() * 3 / 4) << "the doodle spans the column";
    EXPECT_GT (ink.getHeight(), c.square.getHeight() * 3 / 4);
}

// The doodles come from fixed seeds: a partial repaint draws exactly what the whole one did.
TEST (NotebookBackground, EveryRepaintDrawsTheSamePicture)
{
    look::saveSkinIndex (notebookSkin);
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    const auto first = backgroundOf (panel);
    const auto second = backgroundOf (panel);
    // Every third pixel in both directions is compared, about a ninth of the picture, which keeps
    // the test short; a doodle that moved would still cross many of these points.
    int differing = 0;
    for (int y = 0; y < first.getHeight(); y += 3)
        for (int x = 0; x < first.getWidth(); x += 3)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

//==============================================================================
// The whole panel per skin and build

struct SkinCase
{
    // A std::string because the name is put together at run time; the DoodleCase rows can point to
    // literals.
    std::string name;
    ProcessorFixture::Build build;
    int skin;
};

std::ostream& operator<< (std::ostream& os, const SkinCase& c) { return os << c.name; }

class PanelSurface : public ::testing::TestWithParam<SkinCase>
{
};

std::vector<SkinCase> everySkinInBothBuilds()
{
    // Indexed by skin number, so it must follow the order of the skins and have at least
    // look::skinCount entries; a new skin needs its name here or the loop reads past the end.
    static const char* const names[] = { "Graphite", "Notebook", "Studio", "Crimson", "Yams", "Sakura", "DeepOcean",
                                         "Obsidian", "OldSchool", "Universal", "Metalic", "Glass", "Custom" };
    std::vector<SkinCase> cases;
    for (int skin = 0; skin < look::skinCount; ++skin)
    {
        // Each skin gives two rows, for example "ApplicationNotebook" and "PluginNotebook" for
        // skin 1. The prefix keeps the test names unique.
        cases.push_back ({ std::string ("Application") + names[skin], ProcessorFixture::Build::application, skin });
        cases.push_back ({ std::string ("Plugin") + names[skin], ProcessorFixture::Build::plugin, skin });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EverySkin, PanelSurface, ::testing::ValuesIn (everySkinInBothBuilds()),
                          [] (const auto& row)
                          { return row.param.name; });

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The three channel differences are added up, so the tolerance covers all of them
            // together: with 60, a pixel off by 20 in each channel still counts, and one off by 61
            // in a single channel does not.
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

TEST_P (PanelSurface, PaintsTheSkinsBackgroundCardsAndCaptions)
{
    const auto& c = GetParam();
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    // The expectations below read the current skin's style and colours, so they would test the
    // wrong skin if the saved index had not been taken up.
    ASSERT_EQ (look::currentSkin.index, c.skin);

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        // The inner block ends the Graphics object before the image is saved and its pixels are
        // read.
        juce::Graphics g (image);
        panel.paint (g);
    }
    testsupport::savePng (image, juce::String ("panel-surface-") + c.name.c_str());

    // Background by style: the wood skin's sides are wood, the glass skin is blue at the top, the
    // others are their background colour where no decoration lies.
    const auto corner = image.getPixelAt (2, 400);
    switch (look::currentSkin.backgroundStyle)
    {
        // Wood is recognised by the order of its channels, red over green over blue, and not by an
        // exact colour.
        case 2: EXPECT_TRUE (corner.getRed() > corner.getGreen() && corner.getGreen() > corner.getBlue()) << corner.toDisplayString (false); break;
        case 3: EXPECT_GT (corner.getBlue(), corner.getRed()); break;
        case 1: break; // paper under squares and doodles
        // Both colours are made opaque first, so that only red, green and blue are compared.
        default: EXPECT_EQ (corner.withAlpha ((juce::uint8) 0xff), look::SkinColours.background.withAlpha ((juce::uint8) 0xff));
    }

    // Every card is painted over the background, and the chain card's caption is written in the
    // caption colour.
    const auto inside = panel.chainArea.getCentre().withY (panel.chainArea.getY() + 60);
    EXPECT_NE (image.getPixelAt (inside.x, inside.y), image.getPixelAt (panel.chainArea.getX() - 4, inside.y));
    // Header styles 0 and 1 write the caption in the accent colour and the others in the text
    // colour, so the pixel count has to look for the right one.
    const auto captionColour = look::currentSkin.headerStyle < 2 ? look::SkinColours.accent : look::SkinColours.text;
    const juce::Rectangle<int> captionRow (panel.chainArea.getX() + 16, panel.chainArea.getY() + 10, 160, 22);
    // Smoothed letter edges blend with the card, so the count accepts colours near the caption's
    // and asks for more than 15 of them instead of matching a shape.
    EXPECT_GT (countNear (image, captionRow, captionColour, 60), 15) << "the caption \"" << i18n::translate ("Цепочка") << "\"";
}

//==============================================================================
// Status lines and notices

juce::Image panelImage (MainPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paint (g);
    panel.paintOverChildren (g);
    return image;
}

using testsupport::countDifferingPixels;

// The plug-in's keyboard card says that notes are going to the host only while they are, and says
// nothing at all with the card folded.
TEST (PanelKeyboardStatus, ThePluginShowsTheRecordIntoHostLineWhileNotesGo)
{
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // The strip of the keyboard card where the status is written: from 12 pixels right of the
    // toggle to 16 before the card's right edge, and 34 pixels high. Measuring only here keeps
    // other changes out of the count.
    const auto line = juce::Rectangle<int>::leftTopRightBottom (panel.whiteChordsAddToggle.getRight() + 12, panel.keyboardArea.getY() + 3,
                                                                panel.keyboardArea.getRight() - 16, panel.keyboardArea.getY() + 37);
    const auto quiet = panelImage (panel);
    // The flags are set directly on the processor, so no notes or host are needed; the next
    // painting picks them up.
    panel.processor.portLive.store (true);
    const auto sending = panelImage (panel);
    // portLive stays set, so this picture has both flags on and must differ from the one with
    // sending alone.
    panel.processor.hostRecording.store (true);
    const auto recording = panelImage (panel);
    testsupport::savePng (recording, "panel-plugin-recording-into-host");
    EXPECT_GT (countDifferingPixels (quiet, sending, line), 50);
    EXPECT_GT (countDifferingPixels (sending, recording, line), 50) << "recording says so in its own words and colour";

    panel.folded = 8;
    // Setting the field alone does not lay the panel out again, so this has to follow before the
    // next picture is painted.
    panel.applyPanelHeight();
    const auto folded = panelImage (panel);
    // Only portLive changes between the two folded pictures; hostRecording stays on in both. Both
    // are taken after the fold, so they have the same size and a count of zero means that the card
    // shows no status.
    panel.processor.portLive.store (false);
    EXPECT_EQ (countDifferingPixels (folded, panelImage (panel), panel.keyboardArea), 0);
}

TEST (PanelNotices, AnAnalysisKeepsItsNoticeOverTheChainWhileAFileIsDragged)
{
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const auto plain = panelImage (panel);
    // The states are switched one at a time: file hover alone, then hover with an analysis, then
    // the analysis alone. Each picture so differs from the one before by a single cause.
    panel.fileHover = true;
    const auto hover = panelImage (panel);
    panel.analysisBusyName = "song.wav";
    const auto listening = panelImage (panel);
    panel.fileHover = false;
    const auto listeningOnly = panelImage (panel);
    testsupport::savePng (hover, "panel-notice-drop");
    testsupport::savePng (listening, "panel-notice-listening");

    // A notice laid over the card changes a large area, hence 1000 pixels, while going from one
    // notice to the other changes mainly the text, hence 50. The last two pictures must be equal:
    // with an analysis running, the hover adds nothing.
    EXPECT_GT (countDifferingPixels (plain, hover, panel.chainArea), 1000);
    EXPECT_GT (countDifferingPixels (hover, listening, panel.chainArea), 50) << "a different text";
    EXPECT_EQ (countDifferingPixels (listening, listeningOnly, panel.chainArea), 0) << "the analysis notice wins";
    EXPECT_EQ (countDifferingPixels (plain, hover, panel.headerArea), 0) << "only the chain card";
}
} // namespace

namespace
{
// The application's window is taller than its panel; an overlay dims the strip below the panel just
// as it dims the panel's own edge, so the window reads as one dimmed surface.
TEST (EditorOverlayShade, AnOverlayDimsTheWholeApplicationWindow)
{
    look::saveSkinIndex (0);
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f (ProcessorFixture::Build::application);
    auto& editor = *f.editor;
    editor.setSize (1680, 892);
    auto& panel = *editor.getPanel();
    // The panel's bounds are converted to editor coordinates, because the pictures below are of
    // the editor and the panel may be placed or scaled within it.
    const auto panelArea = editor.getLocalArea (&panel, panel.getLocalBounds());
    ASSERT_LT (panelArea.getBottom(), editor.getHeight() - 4) << "a strip lies below the panel";
    // One sample lies halfway down the strip and the other on the panel's last row, in the same
    // column. If the panel ended at 860 in the window of 892, they would be at 876 and 859.
    const int below = (panelArea.getBottom() + editor.getHeight()) / 2, edge = panelArea.getBottom() - 1, x = 800;

    // Taken before the overlay is shown, as the brightness to compare with; at this point the
    // panel must report a fully transparent shade.
    const auto plain = testsupport::paintToImage (editor, editor.getWidth(), editor.getHeight());
    EXPECT_EQ (panel.overlayShade(), juce::Colours::transparentBlack);

    panel.helpOverlay.setVisible (true);
    // Brings the overlay above the other children; false means that it does not take the keyboard
    // focus.
    panel.helpOverlay.toFront (false);
    const auto dimmed = testsupport::paintToImage (editor, editor.getWidth(), editor.getHeight());
    testsupport::savePng (dimmed, "editor-help-overlay-dims-the-window");
    // The margin of 0.02 makes sure that the strip is really dimmed and not just changed by
    // rounding.
    EXPECT_LT (dimmed.getPixelAt (x, below).getBrightness(), plain.getPixelAt (x, below).getBrightness() - 0.02f);
    const auto strip = dimmed.getPixelAt (x, below), panelEdge = dimmed.getPixelAt (x, edge);
    // The strip and the panel's edge are painted separately, so each channel may differ by up to 3
    // levels of 255, too little to show as a seam.
    EXPECT_NEAR (strip.getRed(), panelEdge.getRed(), 3);
    EXPECT_NEAR (strip.getGreen(), panelEdge.getGreen(), 3);
    EXPECT_NEAR (strip.getBlue(), panelEdge.getBlue(), 3);
}
} // namespace
} // namespace panelpainttests
