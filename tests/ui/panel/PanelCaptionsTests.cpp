/*
 * Drives the panel's captions through its own menu and refresh methods and compares what the
 * buttons then show: the section buttons, the play button and the window-size button. Each test
 * builds its own EditorFixture, whose processor and panel look at the same state. A test either
 * changes the processor directly and then calls the matching update method, or goes through a
 * panel action and expects the caption to follow without that call. Window-size tests that depend
 * on a fit install a simulated display before the editor exists.
 */
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"

#include <gtest/gtest.h>

namespace panelcaptionstests
{
using namespace panel;
using testsupport::degreeSlot;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// What a section button shows: its own text, and the letter and caption it paints over it.
struct Shown
{
    juce::String text, letter, caption;
    // EXPECT_EQ needs this equality, and the stream operator below makes a failure print the three
    // strings.
    bool operator== (const Shown& o) const { return text == o.text && letter == o.letter && caption == o.caption; }
};

std::ostream& operator<< (std::ostream& os, const Shown& s)
{
    return os << "text \"" << s.text << "\" letter \"" << s.letter << "\" caption \"" << s.caption << "\"";
}

// Takes copies, so a result keeps what the button held at the moment of the call. In the expected
// values, text equals the letter while there is no caption and is empty once there is one.
Shown shown (const SectionButton& b)
{
    return { b.getButtonText(), b.letter, b.caption };
}
} // namespace

TEST (SectionCaptionsOnThePanel, AppearOnceTwoSectionsHoldAChainAndGoWhenOneIsLeft)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& p = f.fixture.processor();
    // Only section A gets a chain here, so B and C stay without a key caption.
    f.fixture.key (0, 0).chain ({ degreeSlot (0), degreeSlot (4) });

    panel.updateSectionButtons();
    EXPECT_EQ (shown (panel.sectionButtons[0]), (Shown { "A", "A", "" })) << "one section alone shows no key";

    // Copying A into B through the section menu renews the captions at once.
    const auto state = panel.sectionMenuState (1);
    // The number added to sectionCopyAllItem picks the source, 0 being A, while the first argument
    // is the target, 1 being B. The key and mode passed are those the menu state gave for B before
    // the copy.
    panel.applySectionChoice (1, sectionCopyAllItem + 0, state.key[1], state.mode[1]);
    EXPECT_EQ (shown (panel.sectionButtons[0]), (Shown { "", "A", "C" }));
    EXPECT_EQ (shown (panel.sectionButtons[1]), (Shown { "", "B", "C" }));
    EXPECT_EQ (shown (panel.sectionButtons[2]), (Shown { "C", "C", "" }));

    // A key moved behind the panel's back shows on the next refresh.
    p.setVariantKey (1, 9);
    panel.updateSectionButtons();
    EXPECT_EQ (shown (panel.sectionButtons[1]), (Shown { "", "B", "A" }));

    // Emptying B leaves a single chain, so A must lose its caption too, not just B.
    p.variantSlots[1].reset();
    panel.updateSectionButtons();
    for (int k = 0; k < 3; ++k)
    {
        const auto letter = sectionLetter (k);
        EXPECT_EQ (shown (panel.sectionButtons[(size_t) k]), (Shown { letter, letter, "" })) << letter;
    }
}

// A section in a mode other than major or minor names it in a form its button holds whole.
TEST (SectionCaptionsOnThePanel, NameEveryModeWhole)
{
    struct ModeCase
    {
        // Tonics count semitones from C, so 2 is D and 6 is F#. Three of the four second tonics
        // are sharps, which make the longer captions.
        int tonic, mode, otherTonic;
        const char *caption, *otherCaption;
    };
    for (const auto& c : { ModeCase { 2, 2, 6, "Ddor", "F#dor" }, ModeCase { 7, 5, 1, "Gmix", "C#mix" }, ModeCase { 9, 7, 3, "Ahm", "D#hm" },
                           ModeCase { 4, 8, 11, "Emel", "Bmel" } })
    {
        SCOPED_TRACE (c.caption);
        EditorFixture f;
        auto& panel = *f.editor->getPanel();
        f.fixture.key (c.tonic, c.mode).chain ({ degreeSlot (0), degreeSlot (4) });
        const auto state = panel.sectionMenuState (1);
        panel.applySectionChoice (1, sectionCopyAllItem + 0, state.key[1], state.mode[1]);
        // Moves only the tonic; B keeps the mode it got with the copy, so Ddor in A stands beside
        // F#dor in B.
        f.fixture.processor().setVariantKey (1, c.otherTonic);
        panel.updateSectionButtons();
        EXPECT_EQ (shown (panel.sectionButtons[0]), (Shown { "", "A", c.caption }));
        EXPECT_EQ (shown (panel.sectionButtons[1]), (Shown { "", "B", c.otherCaption }));
        testsupport::paintToImage (panel, logicalWidth, panel.panelHeight);
        EXPECT_TRUE (panel.sectionButtons[0].captionFits());
        EXPECT_TRUE (panel.sectionButtons[1].captionFits());
    }
}

TEST (PlayCaption, FollowsThePanelsOwnPlayback)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const auto play = i18n::translate ("▶  Играть"), stop = i18n::translate ("■  Стоп");
    EXPECT_EQ (panel.playButton.getButtonText(), play) << "the caption stands from the start";

    f.fixture->ownPlaying = true; // started elsewhere: the timer's refresh shows it
    panel.updatePlayButton();
    EXPECT_EQ (panel.playButton.getButtonText(), stop);
    EXPECT_TRUE (panel.playButton.getToggleState());

    // A click while playing stops, and clickPlay renews the caption and toggle state itself, with
    // no updatePlayButton call in between.
    panel.clickPlay();
    EXPECT_EQ (panel.playButton.getButtonText(), play);
    EXPECT_FALSE (panel.playButton.getToggleState());
}

// At the application's first start its window fits the screen, here at 112 %: the header names that
// scale, and the size menu ticks the fit rather than the 110 % beside it.
TEST (WindowSizeButton, AtTheFirstStartTheMenuTicksTheFitTheHeaderNames)
{
    // Declared before the editor, so the display is in place when the window is first sized and
    // outlives the editor at the end of the test.
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (1920, 1172) });
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const float fit = f.editor->fitScale();
    // These bounds keep the fit strictly between two ten-percent steps; on a step, the tick check
    // below could not tell the fit from a fixed size.
    ASSERT_GT (fit, 1.1f);
    ASSERT_LT (fit, 1.2f);
    EXPECT_NEAR (f.fixture->uiScale, fit, 1.0e-3f);
    panel.updateWindowSizeButton();
    EXPECT_EQ (panel.sizeButton.getButtonText(), windowSizeCaption (fit));
    // Collects every ticked id, so a second tick beside the fit fails the test as well as a
    // missing one.
    std::vector<int> ticked;
    for (const auto& e : panel.windowSizeMenuNow())
        if (e.ticked)
            ticked.push_back (e.id);
    EXPECT_EQ (ticked, std::vector<int> { 1 }) << "header " << panel.sizeButton.getButtonText();
}

TEST (WindowSizeButton, ItsMenusIdsSizeTheWindowAndItShowsTheScale)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (1920, 1172) });
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    EXPECT_TRUE (panel.sizeButton.isVisible());
    EXPECT_TRUE (panel.sizeButton.onClick != nullptr) << "a click opens the window-size menu";

    // Ids such as 80 are percentages, while id 1 stands for fitting the display.
    panel.applyWindowSizeChoice (80);
    EXPECT_FLOAT_EQ (f.fixture->uiScale, 0.8f);
    // 1344 is 0.8 of 1680, so one pixel of width is worth about 0.0006 of scale, well inside the
    // 0.002 tolerance used below.
    EXPECT_EQ (f.editor->getWidth(), 1344);
    EXPECT_EQ (panel.sizeButton.getButtonText(), "80%");

    panel.applyWindowSizeChoice (130);
    // The editor keeps the scale its window's width gives, a hair from the one asked for.
    EXPECT_NEAR (f.fixture->uiScale, f.editor->fitScale(), 0.002f) << "no larger than the display allows";
    // Shows that 130 % really exceeds this display, so the check above exercises the limit.
    EXPECT_LT (f.editor->fitScale(), 1.3f);

    // Leaves the fitted scale first, so that choosing the fit next has something to change.
    panel.applyWindowSizeChoice (50);
    EXPECT_EQ (panel.sizeButton.getButtonText(), "50%");
    panel.applyWindowSizeChoice (1);
    EXPECT_NEAR (f.fixture->uiScale, f.editor->fitScale(), 0.002f);
    EXPECT_EQ (panel.sizeButton.getButtonText(), windowSizeCaption (f.fixture->uiScale));
}

TEST (WindowSizeButton, SitsInTheHeaderBetweenTheAppearanceButtonAndTheNext)
{
    for (auto build : { ProcessorFixture::Build::application, ProcessorFixture::Build::plugin })
    {
        EditorFixture f (build);
        auto& panel = *f.editor->getPanel();
        const auto size = panel.sizeButton.getBounds();
        // The cast gives both arms the common base type, so the conditional yields a reference to
        // the button itself.
        auto& next = build == ProcessorFixture::Build::application ? (juce::Component&) panel.settingsButton : panel.helpButton;
        // getRight is x plus width, so the strict comparisons demand at least one pixel between
        // neighbours.
        EXPECT_GT (size.getX(), panel.skinButton.getRight()) << testsupport::buildName (build);
        EXPECT_LT (size.getRight(), next.getX()) << testsupport::buildName (build);
        EXPECT_TRUE (panel.headerArea.contains (size));
    }
}
} // namespace panelcaptionstests
