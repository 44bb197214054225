/*
 * Paints the tab staff and the fretboard strip into images and checks the pixels at places worked
 * out from the score geometry functions. Notes are built already placed on string and fret, so no
 * solver takes part. paintWith runs a drawing lambda on score paper; near and countNear then judge
 * the colour at a point or across an area. The tests for fret count, markers and shown slot call
 * those helpers directly, without painting.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/results/FrettedTestSupport.h"
#include "i18n/Translate.h"
#include "ui/look/Skin.h"
#include "ui/results/TabStrip.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabstriptest
{
namespace
{
using guitartab::TabNote;
namespace colours = score::tabcolours;

// The pitch follows from the place: string 1, fret 3 gives 45 + 3 = 48.
TabNote placedNote (int32_t start, int32_t end, int32_t string, int32_t fret)
{
    TabNote n;
    n.start = start;
    n.end = end;
    n.string = string;
    n.fret = fret;
    n.pitch = guitar::guitarTuning[(size_t) string] + fret;
    return n;
}

/** Paints on score paper whatever the test hands it. */
struct Canvas : juce::Component
{
    // Must be set before painting, since calling an empty std::function throws.
    std::function<void (juce::Graphics&)> draw;
    void paint (juce::Graphics& g) override
    {
        g.fillAll (colours::paper);
        draw (g);
    }
};

juce::Image paintWith (int width, int height, std::function<void (juce::Graphics&)> draw)
{
    // The canvas and its lambda die on return, so the lambda may capture the caller's locals by
    // reference.
    Canvas canvas;
    canvas.draw = std::move (draw);
    return testsupport::paintToImage (canvas, width, height);
}

// Adds up the differences in red, green and blue and ignores alpha. The tolerance is for the sum:
// 10 + 10 + 20 still passes at 40, and so does 40 in one channel.
bool near (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Counts the pixels near the colour or, with unlike set, those that are not. The area is clipped
// to the image first, so one lying wholly outside gives 0.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40, bool unlike = false)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) != unlike ? 1 : 0;
    return count;
}

// A system of one bar with onsets every quarter, 60 pixels apart from x = 100.
score::ScoreSystem oneBar()
{
    score::ScoreSystem system;
    system.firstBar = 0;
    system.endBar = 1;
    system.startX = 90.0f;
    system.endX = 360.0f;
    system.barXs = { 90.0f, 360.0f };
    for (int q = 0; q < 4; ++q)
    {
        system.onsetXs.push_back ({ q * 24, 100.0f + 60.0f * (float) q });
        system.onsetXMap[q * 24] = 100.0f + 60.0f * (float) q;
    }
    // The bar's end has a place in onsetXs only; onsetXMap keeps just the four onsets.
    system.onsetXs.push_back ({ 96, 360.0f });
    return system;
}

constexpr float sp = 8.0f, tabTop = 40.0f;

TEST (TabStaff, DrawsLinesLettersAndMaskedFretNumbers)
{
    // The cursor at 30 falls in the second note (24 to 48). The third starts at 96, just where the
    // drawn range ends, so it must stay out although tick 96 has an x of its own.
    const std::vector<TabNote> notes { placedNote (0, 24, 1, 3), placedNote (24, 48, 4, 12), placedNote (96, 120, 2, 5) };
    const auto system = oneBar();
    const auto image = paintWith (400, 120, [&] (juce::Graphics& g)
                                  {
        // Lines go first: each fret number covers the line beneath it with a patch of paper, and
        // lines drawn later would cross the digits.
        score::drawTabLines (g, tabTop, sp, 370.0f);
        score::drawTabLetters (g, 20.0f, tabTop, sp);
        score::drawTabFrets (g, notes, system, 0, 96, tabTop, sp, 30); });
    testsupport::savePng (image, "tab-staff");

    const float ts = score::tabLineSpacing (sp);
    for (int s = 0; s < 6; ++s)
        EXPECT_FALSE (near (image.getPixelAt (300, (int) score::tabStringY (tabTop, sp, s)), colours::paper, 40)) << "line of string " << s;

    // The one-digit mask is narrow, the two-digit one wide: the line shows just outside each.
    const int y1 = (int) score::tabStringY (tabTop, sp, 1), y4 = (int) score::tabStringY (tabTop, sp, 4);
    EXPECT_TRUE (near (image.getPixelAt (96, y1), colours::paper, 6)) << "masked under the 3";
    EXPECT_FALSE (near (image.getPixelAt ((int) (100.0f - 0.85f * ts), y1), colours::paper, 6)) << "the line goes on";
    EXPECT_TRUE (near (image.getPixelAt (153, y4), colours::paper, 6)) << "masked under the 12";
    EXPECT_FALSE (near (image.getPixelAt ((int) (160.0f - 1.45f * ts), y4), colours::paper, 6));

    // The fret sounding at the cursor is green, the other one ink; a note of the next system is not drawn.
    const auto box = [&] (float x, int string)
    {
        return juce::Rectangle<float> (x - ts, score::tabStringY (tabTop, sp, string) - 0.7f * ts, 2.0f * ts, 1.4f * ts).toNearestInt();
    };
    EXPECT_GT (countNear (image, box (160.0f, 4), colours::highlight), 3);
    EXPECT_EQ (countNear (image, box (100.0f, 1), colours::highlight), 0);
    EXPECT_GT (countNear (image, box (100.0f, 1), colours::ink, 60), 3);
    EXPECT_EQ (countNear (image, box (360.0f, 2), colours::ink, 60), 0);

    // "T A B" after the clef.
    EXPECT_GT (countNear (image, juce::Rectangle<float> (20.0f, tabTop, 2.4f * sp, 5.0f * ts).toNearestInt(), colours::ink, 60), 20);
}

// A highest fret of 13 leaves one spare, giving 14, while 15 gets none and stays at 15.
TEST (Fretboard, ShowsTwelveFretsUntilAHigherFretIsPlayed)
{
    EXPECT_EQ (score::fretboardFretCount ({}), 12);
    EXPECT_EQ (score::fretboardFretCount ({ placedNote (0, 24, 0, 11) }), 12);
    EXPECT_EQ (score::fretboardFretCount ({ placedNote (0, 24, 0, 13) }), 14);
    EXPECT_EQ (score::fretboardFretCount ({ placedNote (0, 24, 0, 15) }), 15);
}

TEST (Fretboard, MarksEveryPlaceOfTheShownSlotOnce)
{
    const std::vector<TabNote> notes { placedNote (96, 120, 3, 0), placedNote (96, 120, 1, 3), placedNote (120, 144, 1, 3),
                                       placedNote (0, 24, 5, 7) };
    // The range 96 to 192 drops the note at fret 7. The two notes at string 1, fret 3 share one
    // marker, which sounds because the first of them (96 to 120) holds the cursor at 100. Markers
    // come out by string, not in input order.
    const auto markers = score::fretboardMarkers (notes, 96, 192, 100);
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0].string, 1);
    EXPECT_EQ (markers[0].fret, 3);
    EXPECT_TRUE (markers[0].sounding);
    EXPECT_EQ (markers[1].string, 3);
    EXPECT_TRUE (markers[1].sounding);
    EXPECT_FALSE (score::fretboardMarkers (notes, 96, 192, std::nullopt)[0].sounding) << "no cursor, nothing sounds";

    std::vector<score::GuitarSlot> slots (3);
    slots[0].rest = true;
    EXPECT_EQ (score::fretboardSlot (slots, -1), 1) << "stopped: the first slot that sounds";
    EXPECT_EQ (score::fretboardSlot (slots, 2), 2);
    for (auto& s : slots)
        s.rest = true;
    EXPECT_EQ (score::fretboardSlot (slots, -1), -1);
}

struct StripCase
{
    const char* name;
    // No value means stopped; otherwise a tick that must fall in playingSlot: 100 in slot 1 (96 to
    // 192), 200 in slot 2 (192 to 288).
    std::optional<int32_t> cursor;
    int playingSlot;
};

void PrintTo (const StripCase& c, std::ostream* os) { *os << c.name; }

class FretboardStrip : public ::testing::TestWithParam<StripCase>
{
};

TEST_P (FretboardStrip, MarksTheSlotsNotesOnTheNeck)
{
    const auto& c = GetParam();
    constexpr float width = 900.0f, height = 200.0f;
    // Slot 0 is a rest; slot 1 plays an open C (open strings marked left of the nut), slot 2 a high barre.
    std::vector<score::GuitarSlot> slots (3);
    slots[0] = { 0, 96, true, {}, {} };
    slots[1] = { 96, 192, false, frettedtest::chordOf (0, ""), {} };
    slots[2] = { 192, 288, false, frettedtest::chordOf (0, ""), {} };
    std::vector<TabNote> notes { placedNote (96, 144, 1, 3), placedNote (96, 144, 3, 0), placedNote (144, 192, 4, 1) };
    for (int s = 1; s < 6; ++s)
        notes.push_back (placedNote (192, 288, s, 13));

    const auto image = paintWith ((int) width, (int) height, [&] (juce::Graphics& g)
                                  { score::drawFretboardStrip (g, width, height, notes, slots, c.playingSlot, c.cursor); });
    testsupport::savePng (image, juce::String ("fretboard-") + c.name);

    // All notes are passed in each case, so the barre at fret 13 widens the neck to 14 frets even
    // while slot 1 is shown. With another count here the sampled spots would miss the markers.
    const auto geo = score::fretboardGeometry (width, height, 14);
    EXPECT_EQ (geo.frets, 14);
    const auto markerArea = [&] (int string, int fret)
    {
        return juce::Rectangle<float> (geo.markerX (fret) - 5.0f, geo.stringY (string) - 5.0f, 10.0f, 10.0f).toNearestInt();
    };
    // The grey has 153/255 or 60 % opacity, so the expected colour depends on the ground: wood on
    // the neck, paper left of the nut.
    const auto markerGrey = colours::grey.withAlpha ((juce::uint8) 0x99);

    // Cursor 200 lies in all the barre notes, and slot 1's open string must not light up. The
    // checks after this branch concern slot 1 only.
    if (c.playingSlot == 2)
    {
        EXPECT_GT (countNear (image, markerArea (1, 13), colours::highlight), 20) << "fret 13 lies on the widened neck";
        EXPECT_EQ (countNear (image, markerArea (3, 0), colours::highlight), 0);
        return;
    }
    // With the cursor at 100 the notes from 96 to 144 are green, but the one starting at 144 stays
    // grey; when stopped, all three are grey.
    const bool sounding = c.cursor.has_value();
    // The C on the A string sounds at the cursor; the open G is marked left of the nut.
    EXPECT_GT (countNear (image, markerArea (1, 3), sounding ? colours::highlight : colours::wood.overlaidWith (markerGrey), 30), 20);
    EXPECT_LT (geo.markerX (0), geo.nutX);
    EXPECT_GT (countNear (image, markerArea (3, 0), sounding ? colours::highlight : colours::paper.overlaidWith (markerGrey), 30), 20);
    EXPECT_GT (countNear (image, markerArea (4, 1), colours::wood.overlaidWith (markerGrey), 30), 10) << "not sounding yet";
    EXPECT_EQ (countNear (image, markerArea (2, 13), colours::highlight), 0) << "the next slot's notes wait";
}

INSTANTIATE_TEST_SUITE_P (Transport, FretboardStrip,
                          ::testing::Values (StripCase { "StoppedShowsTheFirstSoundingSlotInGrey", std::nullopt, -1 },
                                             StripCase { "PlayingShowsTheSoundingNotesInGreen", 100, 1 },
                                             StripCase { "AHighSlotWidensTheNeck", 200, 2 }),
                          [] (const ::testing::TestParamInfo<StripCase>& row)
                          { return std::string (row.param.name); });


// The score keeps its own paper and ink whatever the skin; only the fret numbers under the neck take
// the skin's font (the hand-drawn notebook, a Japanese interface).
TEST (FretboardStrip, LooksTheSameInEverySkinAndLanguage)
{
    constexpr float width = 900.0f, height = 200.0f;
    std::vector<score::GuitarSlot> slots (1);
    slots[0] = { 0, 96, false, frettedtest::chordOf (0, ""), {} };
    const std::vector<TabNote> notes { placedNote (0, 96, 1, 3), placedNote (0, 96, 3, 0) };
    const auto geo = score::fretboardGeometry (width, height, 12);
    for (int skin : { 0, 1, 7 })
        for (int language : { (int) i18n::english, (int) i18n::japanese, (int) i18n::russian })
        {
            // Called for its effect on the current skin, which outlasts the loop; hence the call
            // with 0 at the end. The language override is a local and ends with each pass.
            look::skinPalette (skin);
            i18n::ScopedLanguageOverride scoped (language);
            const auto image = paintWith ((int) width, (int) height, [&] (juce::Graphics& g)
                                          { score::drawFretboardStrip (g, width, height, notes, slots, -1, std::nullopt); });
            const auto name = "fretboard-skin" + juce::String (skin) + "-language" + juce::String (language);
            testsupport::savePng (image, name);
            // 1.5 fret widths from the nut is the middle of the second fret, clear of the markers
            // at fret 3 and left of the nut.
            EXPECT_TRUE (near (image.getPixelAt ((int) (geo.nutX + 1.5f * geo.fretWidth), (int) geo.y0 + 30), colours::wood, 6)) << name;
            // A fret's number is centred half a width before its end, so 12 sits at 11.5 widths.
            // The digits' shape varies with the font, so the check counts whatever is not paper.
            for (int fret : { 1, 12 })
                EXPECT_GT (countNear (image,
                                      juce::Rectangle<float> (geo.nutX + ((float) fret - 0.5f) * geo.fretWidth - 10.0f, geo.y0 + 47.0f, 20.0f, 11.0f)
                                          .toNearestInt(),
                                      colours::paper, 45, true),
                           2)
                    << name << ": fret number " << fret;
        }
    look::skinPalette (0);
}

} // namespace
} // namespace tabstriptest
