/*
 * Drives the palette in a real window with real mouse input, to check what direct calls to its
 * mouse methods cannot: a drag that ends in a drop on another component, and a double click as the
 * desktop delivers it. The fixture shows a harness holding the palette and a drop target, xdotool
 * moves and clicks the pointer, and the message loop runs in between so that the events arrive.
 * Outcomes are read from the target's list of drops and the processor's chain.
 */
#include "tests/support/DisplayLock.h"
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/palettes/PaletteView.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

namespace palettewindowtest
{
using namespace palettetest;
using testsupport::xdotool;

namespace
{
// Takes "chord:" drags, as the chain editor does.
struct DropTarget : juce::Component, juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails& details) override { return details.description.toString().startsWith ("chord:"); }
    void itemDropped (const SourceDetails& details) override { dropped.add (details.description.toString()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    juce::StringArray dropped;
};

// A window like the editor: the container of drags, a palette and a drop target; a double click
// appends the chord to the processor's chain as the add-slot action does.
struct Harness : juce::Component, juce::DragAndDropContainer
{
    explicit Harness (TonvexProcessor& p) : processor (p), palette (p)
    {
        setLookAndFeel (&lookAndFeel);
        palette.onChord = [this] (const theory::Slot& slot)
        {
            // The slot and the count change under one lock, so a reader holding it does not see a
            // count without its slot. A full chain takes no more chords and is left as it is.
            const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
            auto& chain = processor.progression;
            if (chain.count < theory::maxSlots)
                chain.slots[(size_t) chain.count++] = slot;
        };
        addAndMakeVisible (palette);
        addAndMakeVisible (target);
        palette.setBounds (0, 0, 760, 300);
        target.setBounds (0, 320, 760, 120);
        setSize (760, 440);
    }
    // The look and feel is a member and goes before the Component base does, so the base must let
    // go of it here.
    ~Harness() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.panel); }

    TonvexProcessor& processor;
    look::TNLookAndFeel lookAndFeel;
    chords::PaletteView palette;
    DropTarget target;
};

class PaletteInAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once, but TearDown still runs, with both pointers empty.
        if (const char* missing = testsupport::missingForRealInput())
            GTEST_SKIP() << missing;
        displayLock = std::make_unique<testsupport::DisplayLock>();
        harness = std::make_unique<Harness> (f.processor());
        testsupport::showAsWindow (*harness, testsupport::windowPlaceOfThisProcess (500));
    }

    void TearDown() override
    {
        // The window closes before the display is given up, the reverse of SetUp, so another
        // holder of the lock does not meet this window.
        testsupport::closeWindow (harness);
        displayLock.reset();
    }

    juce::String screen (juce::Point<int> local) const { return testsupport::xdotoolPoint (harness->localPointToGlobal (local)); }

    juce::String focus() const { return testsupport::focusCommand (*harness); }

    // Declared first and so destroyed last: the harness keeps a reference to this processor.
    testsupport::ProcessorFixture f;
    std::unique_ptr<Harness> harness;
    std::unique_ptr<testsupport::DisplayLock> displayLock;
};

TEST_F (PaletteInAWindow, ACardDraggedOntoTheTargetArrivesAsAChordDescription)
{
    const int chainBefore = chords::copyOfChain (f.processor()).count;
    // The palette sits at the harness's origin, so its cell coordinates also serve as harness
    // coordinates.
    const auto from = harness->palette.cellBounds (4, 3).getCentre().translated (-20, 8); // G7, away from its "+"
    const auto to = harness->target.getBounds().getCentre();
    xdotool (focus() + "mousemove " + screen (from) + " mousedown 1");
    testsupport::runMessageLoop (150);
    for (int step = 1; step <= 8; ++step)
    {
        // Multiplying before the integer division makes step 8 land exactly on the target. For a
        // distance of 100, step 3 gives 37 and step 8 gives 100; dividing first would stop at 96.
        const auto p = from + (to - from) * step / 8;
        xdotool ("mousemove " + screen (p));
        testsupport::runMessageLoop (60);
    }
    xdotool ("mouseup 1");
    testsupport::runMessageLoop (400);
    testsupport::runMessageLoopUntil ([this]
                                      { return !harness->target.dropped.isEmpty(); });

    ASSERT_EQ (harness->target.dropped.size(), 1);
    EXPECT_EQ (harness->target.dropped[0], "chord:0,4,3,0,0,-1,0");
    EXPECT_EQ (heard (f.processor()), std::vector<Choice> { diatonic (4, 3) });
    EXPECT_EQ (chords::copyOfChain (f.processor()).count, chainBefore); // a drag adds nothing by itself
}

TEST_F (PaletteInAWindow, ADoubleClickAddsTheChordThroughOnChord)
{
    const int chainBefore = chords::copyOfChain (f.processor()).count;
    const auto card = harness->palette.cellBounds (5, 1).getCentre().translated (-20, 8); // Am
    xdotool (focus() + "mousemove " + screen (card) + " click --repeat 2 --delay 60 1");
    // This fixed wait comes before the conditional one so that a surplus second chord has time to
    // arrive and fail the count below.
    testsupport::runMessageLoop (400);
    testsupport::runMessageLoopUntil ([this, chainBefore]
                                      { return chords::copyOfChain (f.processor()).count > chainBefore; });

    const auto chain = chords::copyOfChain (f.processor());
    ASSERT_EQ (chain.count, chainBefore + 1);
    EXPECT_EQ (Choice::of (chain.slots[(size_t) chainBefore]), diatonic (5, 0));
    EXPECT_TRUE (harness->target.dropped.isEmpty());
}
} // namespace
} // namespace palettewindowtest
