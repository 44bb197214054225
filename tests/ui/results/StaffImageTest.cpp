// Whole systems engraved into images without a display: saved as PNG for a person to look at, and
// probed at the noteheads the engraving says it placed.

#include "tests/ui/results/StaffTestSupport.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace staffimagetest
{
namespace
{
using namespace stafftest;
using score::ScoreChord;
using score::ScoreEvent;

// Black noteheads are filled at their centre; half and whole noteheads are hollow there but inked
// around it.
void expectNoteheadsInked (const juce::Image& image, const Layout& layout, const std::vector<ScoreEvent>& events)
{
    ASSERT_EQ (layout.geometry.events.size(), events.size());
    const float w = layout.context.noteheadWidth;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& placed = layout.geometry.events[i];
        if (placed.isRest)
        {
            EXPECT_TRUE (inked (image, placed.restCentreX, placed.restY + 0.2f * sp) || inked (image, placed.restCentreX, placed.restY - 0.2f * sp) || inked (image, placed.restCentreX, placed.restY))
                << "rest " << i;
            continue;
        }
        const bool hollow = events[i].value->kind <= 1;
        for (const auto& head : placed.heads)
        {
            if (!hollow)
            {
                EXPECT_TRUE (inked (image, head.centreX, head.y)) << "event " << i << " step " << head.step;
                continue;
            }
            // A hollow notehead is empty inside, unless a staff or ledger line (on an even step, in both
            // clefs) runs through it.
            if (score::floorMod (head.step, 2) != 0)
            {
                EXPECT_FALSE (inked (image, head.centreX, head.y)) << "hollow event " << i << " step " << head.step;
            }
            EXPECT_TRUE (inked (image, head.x + 0.08f * w, head.y) || inked (image, head.x + 0.15f * w, head.y))
                << "rim of event " << i << " step " << head.step;
        }
        if (placed.hasStem)
        {
            EXPECT_TRUE (inked (image, placed.stemX, (placed.stemBaseY + placed.stemTipY) * 0.5f)) << "stem " << i;
        }
    }
}

std::vector<ScoreEvent> eventsOf (const std::vector<ScoreChord>& chords, int bars, std::optional<int32_t> play = {})
{
    return score::buildVoiceEvents (chords, { 96, 24, false, 96 * bars }, play);
}

TEST (StaffImage, TrebleSystemOfChordsAndMelody)
{
    const std::vector<ScoreChord> chords {
        { 0, 24, { 60, 64, 67 } }, // C major quarter
        { 24, 48, { 66, 69, 73 } }, // F# A C#: three sharps in columns
        { 48, 60, { 72 } },
        { 60, 66, { 74 } },
        { 66, 72, { 76 } }, // eighth and two sixteenths
        { 72, 90, { 77 } },
        { 90, 96, { 79 } }, // dotted eighth and sixteenth
        { 96, 104, { 72 } },
        { 104, 112, { 71 } },
        { 112, 120, { 69 } }, // eighth triplets
        { 120, 168, { 65, 69, 72, 74 } }, // F A C D: a second, tied over the half-bar as two values
        { 168, 192, { 84, 88 } }, // high ledger lines
        { 192, 264, { 62, 65 } }, // a dotted half chord
        { 300, 312, { 70 } }, // B flat after an eighth rest
    };
    const auto events = eventsOf (chords, 4, 130);
    auto layout = layOut (events, 4);
    // Spelled by the chords sounding: F# major on the second beat, B flat major in the last bar.
    std::vector<score::ChordSpan> spans (2);
    spans[0].start = 24;
    spans[0].end = 48;
    spans[0].chord.root = 6;
    spans[0].chord.count = 3;
    spans[0].chord.intervals = { 0, 4, 7 };
    spans[0].rootLetter = 3;
    spans[1] = spans[0];
    spans[1].start = 288;
    spans[1].end = 384;
    spans[1].chord.root = 10;
    spans[1].rootLetter = 6;
    layout.context.chordSpans = &spans;
    testsupport::savePng (engrave (layout, events, true, 0, 0.0f, 2.0f), "staff-treble-chords-and-melody-zoomed");
    const auto image = engrave (layout, events);
    testsupport::savePng (image, "staff-treble-chords-and-melody");
    expectNoteheadsInked (image, layout, events);
    EXPECT_EQ (layout.geometry.beams.size(), 3u);
    EXPECT_EQ (layout.geometry.tuplets.size(), 1u);
    // The sounding chord is drawn in the highlight colour.
    bool sawSounding = false;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].sounding)
        {
            sawSounding = true;
            const auto& head = layout.geometry.events[i].heads.front();
            const auto colour = image.getPixelAt (juce::roundToInt (head.centreX), juce::roundToInt (head.y));
            EXPECT_GT (colour.getGreen(), colour.getRed() + 40) << "event " << i;
        }
    EXPECT_TRUE (sawSounding);
}

TEST (StaffImage, BassSystemWithRestsAndLedgerLines)
{
    const std::vector<ScoreChord> chords {
        { 0, 36, { 36 } },
        { 36, 48, { 43 } },
        { 48, 96, { 40 } }, // C2 dotted quarter, G2 eighth, E2 half
        { 192, 216, { 60 } },
        { 216, 228, { 59 } },
        { 228, 240, { 57 } },
        { 240, 288, { 55 } },
    };
    const auto events = eventsOf (chords, 3);
    auto layout = layOut (events, 3);
    layout.context.bassTopY = layout.context.trebleTopY;
    layout.context.bassBottomY = layout.context.trebleBottomY;
    testsupport::savePng (engrave (layout, events, false, 0, 0.0f, 2.0f), "staff-bass-rests-and-ledgers-zoomed");
    const auto image = engrave (layout, events, false);
    testsupport::savePng (image, "staff-bass-rests-and-ledgers");
    expectNoteheadsInked (image, layout, events);
    // C2 (step 14) hangs below two ledger lines; middle C (step 28) sits on one above the bass staff.
    EXPECT_EQ (layout.geometry.events[0].ledgerYs.size(), 2u);
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].start == 192)
        {
            EXPECT_EQ (layout.geometry.events[i].ledgerYs.size(), 1u);
        }
    // The empty second bar is one whole-bar rest in its middle.
    bool sawBarRest = false;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].wholeBarRest)
        {
            sawBarRest = true;
            EXPECT_NEAR (layout.geometry.events[i].restCentreX, (layout.system.barXs[1] + layout.system.barXs[2]) * 0.5f, 1.0e-3f);
        }
    EXPECT_TRUE (sawBarRest);
}

TEST (StaffImage, TwoVoicesOnOneStaff)
{
    const std::vector<ScoreEvent> upper = eventsOf ({ { 0, 24, { 76 } }, { 24, 36, { 74 } }, { 36, 48, { 72 } }, { 72, 96, { 79 } } }, 1);
    const std::vector<ScoreEvent> lower = eventsOf ({ { 0, 48, { 60, 64 } }, { 48, 72, { 62 } }, { 72, 96, { 55 } } }, 1);
    std::vector<ScoreEvent> all = upper;
    all.insert (all.end(), lower.begin(), lower.end());
    auto layout = layOut (all, 1);
    auto image = engrave (layout, upper, true, 1, -2.0f * sp);
    const auto upperGeometry = layout.geometry;
    {
        juce::Graphics g (image);
        score::drawStaffSystem (layout.context, g, lower, true, -1, 2.0f * sp);
    }
    testsupport::savePng (image, "staff-two-voices");
    for (const auto& e : upperGeometry.events)
        EXPECT_TRUE (e.isRest || e.stemUp);
    for (const auto& e : layout.geometry.events)
        EXPECT_TRUE (e.isRest || !e.stemUp);
    expectNoteheadsInked (image, layout, lower);
}

} // namespace
} // namespace staffimagetest
