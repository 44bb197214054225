// The bass-guitar mode of the playing guide: the style's bass part for a four-string bass, as
// tablature in rows of bars with chord labels and a play cursor, above a fretboard that marks the
// current slot's notes and lights the one that sounds.

#include "ui/results/PlayingGuide.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace guide
{
namespace
{
// Each paint works everything out afresh from a copy of the chain and from the timeline: paintBass
// fingers the notes with fingerBass, places the play position with bassPlayback and hands both to
// drawing helpers that keep no state. The neck takes the bottom 114 pixels of the view and
// tabLayout divides the rest into rows. Strings are numbered from the lowest, 0, to the highest,
// 3, but drawn with the highest on top, hence the 3 - s in the vertical positions.
constexpr std::array<const char*, 4> stringNames { "E", "A", "D", "G" };
constexpr float stringThickness[4] = { 2.5f, 2.0f, 1.5f, 1.0f };
constexpr int lastFret = 12;

// Where playback is in the chain, and the slot the fretboard shows (the first while stopped).
struct BassPlayback
{
    bool playing = false;
    double q = -1.0; // the wrapped play position in bars
    int current = 0;
    double slotStart = 0.0, slotEnd = 0.0;

    // The end is exclusive, so of two notes that touch only the later is lit; the small allowance
    // lights a note whose start was rounded to just after the play position.
    bool sounding (const BassTabNote& n) const noexcept { return playing && n.start <= q + 1.0e-6 && q < n.end; }
};

// Needs a positive total, which it divides by, and at least one slot, which it indexes; paintBass
// returns early otherwise. A negative play position means stopped.
BassPlayback bassPlayback (const theory::Progression& chain, double total, double playPosition)
{
    BassPlayback p;
    p.playing = playPosition >= 0.0;
    // The position may run past the chain's end, so whole passes are taken off: 9.5 in a chain of
    // 8 bars gives 9.5 - 1 * 8 = 1.5.
    p.q = p.playing ? playPosition - std::floor (playPosition / total) * total : -1.0;
    p.current = p.playing ? theory::slotAtBar (chain, p.q) : 0;
    for (int i = 0; i < p.current; ++i)
        p.slotStart += chain.slots[(size_t) i].bars;
    p.slotEnd = p.slotStart + chain.slots[(size_t) p.current].bars;
    return p;
}

// The fretboard along the foot of the view.
struct BassNeck
{
    float top = 0.0f, fretW = 0.0f;

    // String 3 lies 12 pixels below the top and string 0 at 80, which leaves the same margin at
    // both edges of the 92-pixel board.
    float stringY (int s) const noexcept { return top + 12.0f + (float) (3 - s) * 68.0f / 3.0f; }
};

void drawBassNeck (juce::Graphics& g, const BassNeck& neck, float w)
{
    const auto& colours = look::SkinColours;
    const float fbTop = neck.top, fretW = neck.fretW;
    g.setColour (colours.card);
    // The board runs from 70 to 16 pixels short of the right edge; fretW is a twelfth of that
    // width, so the twelve frets fill it exactly.
    g.fillRoundedRectangle (70.0f, fbTop, w - 86.0f, 92.0f, 4.0f);
    g.setColour (colours.text.withAlpha ((juce::uint8) 0x1f));
    // Fret k is centred at k - 0.5 fret widths, so the single dots fall in frets 3, 5, 7 and 9,
    // and the pair below in fret 12.
    for (const float k : { 2.5f, 4.5f, 6.5f, 8.5f })
        g.fillEllipse (70.0f + k * fretW - 5.0f, fbTop + 46.0f - 5.0f, 10.0f, 10.0f);
    for (const float dy : { -16.0f, 16.0f })
        g.fillEllipse (70.0f + 11.5f * fretW - 5.0f, fbTop + 46.0f + dy - 5.0f, 10.0f, 10.0f);
    g.setColour (colours.text.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (67.0f, fbTop, 4.0f, 92.0f);
    g.setFont (look::skinFont (11.0f, false));
    for (int fret = 1; fret <= lastFret; ++fret)
    {
        // The wire closes its fret on the right, so the number is centred in the width to the left
        // of it.
        const float x = 70.0f + (float) fret * fretW;
        g.setColour (colours.text.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (x - 0.75f, fbTop, 1.5f, 92.0f);
        g.setColour (colours.textDim);
        g.drawText (juce::String (fret), juce::Rectangle<float> (x - fretW, fbTop + 95.0f, fretW, 16.0f), juce::Justification::centred, false);
    }
    g.setFont (look::skinFont (12.0f, true));
    for (int s = 3; s >= 0; --s)
    {
        const float y = neck.stringY (s), t = stringThickness[s];
        g.setColour (colours.text.withAlpha ((juce::uint8) 0x73));
        g.fillRect (40.0f, y - t / 2.0f, w - 56.0f, t);
        g.setColour (colours.textDim);
        g.drawText (stringNames[(size_t) s], juce::Rectangle<float> (8.0f, y - 8.0f, 24.0f, 16.0f), juce::Justification::centred, false);
    }
}

// The current slot's notes on the fretboard, the sounding ones last so that they stay on top.
void drawSlotNotesOnTheNeck (juce::Graphics& g, const BassNeck& neck, const std::vector<BassTabNote>& notes, const BassPlayback& playback,
                             const theory::KeyInEffect& home)
{
    const auto& colours = look::SkinColours;
    g.setFont (look::skinFont (11.0f, true));
    for (const bool soundingPass : { false, true })
        for (const auto& n : notes)
        {
            // A note belongs to the slot in which it starts: one held over from the slot before is
            // left out even while it sounds, and one that starts at slotEnd waits for the next
            // slot.
            if (n.start < playback.slotStart - 1.0e-6 || n.start >= playback.slotEnd - 1.0e-6 || playback.sounding (n) != soundingPass)
                continue;
            // An open string is marked at 51, left of the nut; fret 3 is marked at 70 + 2.5 *
            // fretW, the middle of its space.
            const float x = n.fret == 0 ? 51.0f : 70.0f + ((float) n.fret - 0.5f) * neck.fretW;
            const float r = soundingPass ? 11.0f : 9.0f;
            const juce::Rectangle<float> circle (x - r, neck.stringY (n.string) - r, 2.0f * r, 2.0f * r);
            g.setColour (soundingPass ? colours.accent : colours.highlight.withAlpha ((juce::uint8) 0x59));
            g.fillEllipse (circle);
            g.setColour (soundingPass ? colours.onAccent : colours.text);
            g.drawText (pitchName (n.pitch, home.key, home.mode), circle, juce::Justification::centred, false);
        }
}

// The tablature's row that holds a position in bars.
int tabRowOf (const TabLayout& tab, double bars) noexcept
{
    // The allowance puts a start that rounding left just short of a row's first bar into that row,
    // not at the end of the one above; the minimum keeps a position at the very end in the last
    // row.
    return std::min ((int) std::floor (bars / tab.perRow + 1.0e-9), tab.rows - 1);
}

// The rows of the tablature: four string lines with their names, and the bar lines.
void drawTabRows (juce::Graphics& g, const TabLayout& tab)
{
    const auto& colours = look::SkinColours;
    g.setFont (look::skinFont (11.0f, true));
    for (int r = 0; r < tab.rows; ++r)
    {
        const float y0 = (float) r * tab.rowH + 30.0f;
        // The last row may be shorter: 10 bars at 4 to a row leave 10 - 2 * 4 = 2 for the third.
        const int nr = std::min (tab.perRow, tab.bars - r * tab.perRow);
        for (int s = 0; s < 4; ++s)
        {
            const float y = y0 + (float) (3 - s) * tab.gap;
            g.setColour (colours.text.withAlpha ((juce::uint8) 0x4c));
            g.fillRect (40.0f, y - 0.5f, (float) nr * tab.barW, 1.0f);
            g.setColour (colours.textDim);
            g.drawText (stringNames[(size_t) s], juce::Rectangle<float> (8.0f, y - 7.0f, 22.0f, 14.0f), juce::Justification::centred, false);
        }
        g.setColour (colours.text.withAlpha ((juce::uint8) 0x80));
        // One line more than there are bars, so that the last bar is closed too.
        for (int b = 0; b <= nr; ++b)
            g.fillRect (40.0f + (float) b * tab.barW - 0.75f, y0, 1.5f, 3.0f * tab.gap);
    }
}

// Each chord's name above the tablature where its slot starts; the playing one in the accent colour.
void drawTabChordLabels (juce::Graphics& g, const TabLayout& tab, const theory::Progression& chain, const BassPlayback& playback,
                         const theory::KeyInEffect& home)
{
    const auto& colours = look::SkinColours;
    g.setFont (look::skinFont (13.0f, true));
    double start = 0.0;
    for (int i = 0; i < chain.count; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        const double s = start;
        // Advanced before rests are skipped, or every label after a rest would stand too far left.
        start += slot.bars;
        if (slot.rest)
            continue;
        const int row = tabRowOf (tab, s);
        const float x = 40.0f + (float) (s - row * tab.perRow) * tab.barW;
        g.setColour (playback.playing && i == playback.current ? colours.accent : colours.text);
        g.drawText (chords::chordLabelInKey (chain, i, home.key, home.mode), juce::Rectangle<float> (x + 3.0f, (float) row * tab.rowH + 6.0f, 90.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }
}

// The fret numbers on their strings; the sounding ones lit.
void drawTabNumbers (juce::Graphics& g, const TabLayout& tab, const std::vector<BassTabNote>& notes, const BassPlayback& playback)
{
    const auto& colours = look::SkinColours;
    g.setFont (look::skinFont (12.0f, true));
    for (const auto& n : notes)
    {
        const int row = tabRowOf (tab, n.start);
        const bool on = playback.sounding (n);
        // Starts 4 pixels right of the note's exact place, to clear a bar line there, and is
        // centred on its string; two digits get a wider box. The fill hides the string line behind
        // the number.
        const juce::Rectangle<float> box (40.0f + (float) (n.start - row * tab.perRow) * tab.barW + 4.0f,
                                          (float) row * tab.rowH + 30.0f + (float) (3 - n.string) * tab.gap - 7.0f, n.fret > 9 ? 17.0f : 12.0f, 14.0f);
        g.setColour (on ? colours.accent : colours.inset);
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (on ? colours.onAccent : colours.text);
        g.drawText (juce::String (n.fret), box, juce::Justification::centred, false);
    }
}

// Call it only while playing: q is -1 when stopped, which would give row -1. The line reaches 8
// pixels beyond the outer strings.
void drawTabCursor (juce::Graphics& g, const TabLayout& tab, const BassPlayback& playback)
{
    const int row = tabRowOf (tab, playback.q);
    g.setColour (look::SkinColours.accent.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (40.0f + (float) (playback.q - row * tab.perRow) * tab.barW - 1.0f, (float) row * tab.rowH + 22.0f, 2.0f, 3.0f * tab.gap + 16.0f);
}
} // namespace

float bassFretCost (int fret, float handPosition) noexcept
{
    return 0.3f * (float) fret + (fret >= 8 ? 1.5f : 0.0f) + (fret == 0 ? 0.4f : 0.6f * std::abs ((float) fret - handPosition));
}

// Takes the timeline's notes whose part is not 0 and gives each, in order of time, the cheapest
// string and fret for where the hand then is. It doesn't look ahead, so a choice is never revised
// for a later note.
std::vector<BassTabNote> fingerBass (const std::vector<offline::ArrangementNote>& timeline)
{
    std::vector<BassTabNote> notes;
    for (const auto& n : timeline)
        if (n.part != 0)
            notes.push_back ({ n.start, n.end, n.pitch, 0, 0 });
    // The hand's path depends on the order of the notes, so a full ordering by start, end and
    // pitch makes the fingering independent of the order in the timeline.
    std::sort (notes.begin(), notes.end(), [] (const BassTabNote& a, const BassTabNote& b)
               { return std::tie (a.start, a.end, a.pitch) < std::tie (b.start, b.end, b.pitch); });

    float hand = 2.0f;
    for (auto& note : notes)
    {
        int pitch = note.pitch;
        // Notes outside the neck's range are moved by whole octaves, which keeps their names.
        while (pitch < bassStrings[0])
            pitch += 12;
        while (pitch > bassStrings[3] + lastFret)
            pitch -= 12;
        note.pitch = pitch;
        float best = 0.0f;
        bool found = false;
        for (int s = 0; s < 4; ++s)
        {
            const int fret = pitch - bassStrings[s];
            if (fret < 0 || fret > lastFret)
                continue;
            const float cost = bassFretCost (fret, hand);
            // The strict comparison leaves a tie with the lower string. With the hand at 2, fret 5
            // of the E string costs 1.5 + 1.8 = 3.3 and the same pitch on the open A string 0.4,
            // so the open string wins.
            if (!found || cost < best)
            {
                found = true;
                best = cost;
                note.string = s;
                note.fret = fret;
            }
        }
        // The hand moves only part of the way, from 2 to 0.8 + 3.0 = 3.8 for fret 5; an open
        // string leaves it where it was.
        if (note.fret > 0)
            hand = 0.4f * hand + 0.6f * (float) note.fret;
    }
    return notes;
}

// Starts with at most four bars to a row and widens the rows until they fit at 70 pixels each. At
// a height of 400, 270 pixels are free: 16 bars make 4 rows (280, too tall) with 4 or 5 to a row,
// and 3 rows of 90 with 6.
TabLayout tabLayout (double total, float w, float h) noexcept
{
    TabLayout t;
    const float avail = h - 114.0f - 16.0f;
    // The allowance keeps a rounding error in the sum of the slots from adding an empty bar.
    t.bars = std::max (1, (int) std::ceil (total - 1.0e-6));
    t.perRow = std::min (4, t.bars);
    auto rowsFor = [&t]
    { return (t.bars + t.perRow - 1) / t.perRow; };
    t.rows = rowsFor();
    // Ends at a single row at the latest, even if that is still too tall.
    while (t.perRow < t.bars && (float) t.rows * 70.0f > avail)
    {
        ++t.perRow;
        t.rows = rowsFor();
    }
    t.rowH = avail / (float) t.rows;
    // A row of 70 pixels gives exactly the smallest gap, (70 - 34) / 3 = 12.
    t.gap = std::clamp ((t.rowH - 34.0f) / 3.0f, 12.0f, 20.0f);
    t.barW = (w - 56.0f) / (float) t.perRow;
    return t;
}

void ResultView::paintBass (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto chain = chords::copyOfChain (processor);
    const auto home = chords::homeKeyOf (processor.param.key->load(), processor.param.mode->load());
    const double total = theory::progressionBars (chain);
    const auto notes = fingerBass (timeline);
    const auto& colours = look::SkinColours;

    // Has to come before bassPlayback, which relies on a slot and a positive total; written as a
    // negation, the test also catches a total that is not a number.
    if (chain.count <= 0 || notes.empty() || !(total > 0.0))
    {
        g.setColour (colours.textDim);
        g.setFont (look::skinFont (14.0f, false));
        g.drawText (i18n::translate ("Добавь аккорды в цепочку — здесь появится партия баса"), getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    // The position is read once, so the neck, the labels and the cursor agree within a paint even
    // if playback moves on meanwhile.
    const auto playback = bassPlayback (chain, total, processor.loopBarPosition.load());
    const BassNeck neck { h - 114.0f, (w - 86.0f) / 12.0f };
    drawBassNeck (g, neck, w);
    drawSlotNotesOnTheNeck (g, neck, notes, playback, home);

    const auto tab = tabLayout (total, w, h);
    drawTabRows (g, tab);
    drawTabChordLabels (g, tab, chain, playback, home);
    drawTabNumbers (g, tab, notes, playback);
    if (playback.playing)
        drawTabCursor (g, tab, playback);
}

} // namespace guide
