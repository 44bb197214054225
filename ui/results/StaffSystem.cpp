/*
 * Places and draws one staff of a score line from a voice's written events. drawStaffSystem first
 * spells the pitches, finds beam groups and settles stem directions, because head placement
 * depends on them. It then draws heads and rests, computes the beams, and only after that draws
 * stems, flags and ties, since a beam moves the stem tips; triplet numbers come last, as they must
 * clear those tips. The steps pass their results on through one StaffGeometry record, and report
 * the heights they reach to the context's widen. onsetX supplies the horizontal position of a
 * tick.
 */
#include "ui/results/StaffSystem.h"

#include <algorithm>
#include <cmath>

namespace score
{
namespace
{
// Engraving sizes, in staff spaces.
constexpr float lineThickness = 0.12f; // stems, displaced seconds, beam ends
constexpr float ledgerThickness = 0.16f;
constexpr float ledgerOverhang = 0.4f;
constexpr float stemLength = 3.5f;
constexpr float stemBaseOffset = 0.168f;
constexpr float beamThickness = 0.5f;
constexpr float beamSpacing = 0.75f;
constexpr float largestBeamRise = 1.0f;
constexpr float accidentalGap = 0.25f;
constexpr float accidentalColumnGap = 0.15f;
constexpr int accidentalClearSteps = 6; // accidentals closer than this need separate columns
constexpr float dotGap = 0.35f;
constexpr float dotGapAfterFlag = 0.25f;
constexpr float dotGapAfterRest = 0.3f;
constexpr float tieGap = 0.15f;
constexpr float tieGapAfterDot = 0.2f;
constexpr float tieOffset = 0.45f;
constexpr float tieHeightFactor = 0.18f; // of the tie's length in pixels
constexpr float tieLowest = 0.35f, tieHighest = 0.9f;
constexpr float tieThickness = 0.22f;
constexpr float tieFlagClearance = 0.1f;
constexpr float tieBeyondSystem = 0.3f; // notehead widths past the system's end
constexpr float tripletOffset = 0.9f;
constexpr float tripletHook = 0.6f;
constexpr float tripletGap = 0.35f;
constexpr float tripletReachOfRest = 1.5f;
constexpr float tripletOverhang = 0.6f; // notehead widths beyond the first and last onsets
constexpr int tripletBeatTicks = 24;

// Where the lines of one staff lie.
struct Staff
{
    // Pixel y grows downwards while steps grow upwards. The ledger fields name the first line
    // outside the staff on either side: 40 and 28 for a staff whose lines are steps 30 to 38.
    float bottomY = 0.0f, topY = 0.0f, middleY = 0.0f, sp = 1.0f;
    int bottomStep = 30, ledgerAbove = 40, ledgerBelow = 28;

    // Half a staff space per step: step 38 is 8 above 30 and lands 4 spaces higher, on the top
    // line.
    float y (int step) const noexcept { return bottomY - (float) (step - bottomStep) * sp * 0.5f; }
    int middleStep() const noexcept { return bottomStep + 4; }
    bool onLine (int step) const noexcept { return floorMod (step - bottomStep, 2) == 0; }
};

// Both staves share one step scale, so step 28, middle C, is the first ledger line below the
// treble staff and also the first above the bass staff.
Staff staffOf (const StaffContext& context, bool treble)
{
    Staff staff;
    staff.sp = context.sp;
    staff.bottomY = treble ? context.trebleBottomY : context.bassBottomY;
    staff.topY = treble ? context.trebleTopY : context.bassTopY;
    staff.middleY = staff.topY + 2.0f * context.sp;
    staff.bottomStep = treble ? 30 : 18;
    staff.ledgerAbove = treble ? 40 : 28;
    staff.ledgerBelow = treble ? 28 : 16;
    return staff;
}

// A glyph's advance and width in staff spaces: the right edge of its outline.
float glyphWidth (int codePoint) { return musicGlyph (codePoint).getBounds().getRight(); }

// Glyph outlines are in staff spaces about their own origin, so scaling must come before the move;
// (x, y) is then where that origin lands.
void drawGlyph (juce::Graphics& g, int codePoint, float x, float y, float sp)
{
    g.fillPath (musicGlyph (codePoint), juce::AffineTransform::scale (sp).translated (x, y));
}

void widenByGlyph (StaffContext& context, int codePoint, float y)
{
    const auto bounds = musicGlyph (codePoint).getBounds();
    context.widen (y + context.sp * bounds.getY());
    context.widen (y + context.sp * bounds.getBottom());
}

// Relies on the down flag's code point following the up flag's directly. Kinds up to 3 get the
// eighth flag, so a caller must ask only for values that have a flag.
int flagGlyphFor (int kind, bool stemUp) noexcept
{
    const int base = kind <= 3 ? smufl::flag8thUp : kind == 4 ? smufl::flag16thUp
                                                              : smufl::flag32ndUp;
    return stemUp ? base : base + 1;
}

int accidentalGlyphFor (int alteration) noexcept
{
    if (alteration <= -2)
        return smufl::accidentalDoubleFlat;
    if (alteration == -1)
        return smufl::accidentalFlat;
    if (alteration == 0)
        return smufl::accidentalNatural;
    if (alteration == 1)
        return smufl::accidentalSharp;
    return smufl::accidentalDoubleSharp;
}

// Darkens the staff line colour to 20/27 per channel, 135 becoming 100. The product is formed as
// an int because 255 x 20 does not fit in eight bits.
juce::Colour ledgerColourOf (juce::Colour staffLine) noexcept
{
    auto darken = [] (juce::uint8 c)
    { return (juce::uint8) ((int) c * 20 / 27); };
    return juce::Colour (darken (staffLine.getRed()), darken (staffLine.getGreen()), darken (staffLine.getBlue()),
                         staffLine.getAlpha());
}

// One spelled note of an event: its step, the alteration of its letter and whether a sign is drawn.
struct Tone
{
    int step = 0;
    int alteration = 0;
    bool drawSign = false;
};

bool isNote (const ScoreEvent& event) noexcept { return !event.pitches.empty() && event.value != nullptr; }
// An event with no value counts as a quarter. isNote refuses it, so it is drawn as a quarter rest
// even if it has pitches.
int kindOf (const ScoreEvent& event) noexcept { return event.value != nullptr ? event.value->kind : 2; }
bool isBeamable (const ScoreEvent& event) noexcept { return isNote (event) && event.value->kind >= 3; }

// Step 1: every pitch spelled, with its accidental decided by the bar's accidental state.
std::vector<std::vector<Tone>> spellEvents (const StaffContext& context, const ScoreEvent* events, size_t count)
{
    static const std::vector<ChordSpan> noSpans;
    const auto& spans = context.chordSpans != nullptr ? *context.chordSpans : noSpans;
    const int32_t barTicks = std::max<int32_t> (1, context.ticksPerBar);

    std::vector<std::vector<Tone>> tones (count);
    // The alteration now valid per step, not per letter: a sharp on one F leaves the F an octave
    // away under the key signature.
    std::map<int, int> inForce;
    int32_t previousBar = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        const int32_t bar = event.start / barTicks;
        if (i == 0 || bar != previousBar)
            inForce.clear();
        previousBar = bar;
        const bool tiedFromPrevious = i > 0 && events[i - 1].tieToNext;
        for (const int rawPitch : event.pitches)
        {
            // Only MIDI pitches are drawn: anything else would ask for thousands of ledger lines.
            const int pitch = juce::jlimit (0, 127, rawPitch);
            const auto spelled = spellChordTone (spans, context.keySignature, context.preferFlats, pitch, event.start);
            const auto found = inForce.find (spelled.step);
            // With no entry for the step the key signature rules. In C major the first F sharp of
            // a bar draws a sign, a second one does not, and an F natural after them draws a
            // natural.
            const int force = found != inForce.end() ? found->second
                                                     : context.keySignature[(size_t) floorMod (spelled.step, 7)];
            tones[i].push_back ({ spelled.step, spelled.accidental, !tiedFromPrevious && spelled.accidental != force });
            inForce[spelled.step] = spelled.accidental;
        }
        auto& list = tones[i];
        // Later steps take front() as the lowest note and back() as the highest, for stems, ledger
        // lines and beams, so this order must hold.
        std::stable_sort (list.begin(), list.end(), [] (const Tone& a, const Tone& b)
                          { return a.step < b.step; });
        // Pitches on one step share a notehead; the sign that must be drawn wins.
        std::vector<Tone> merged;
        for (const auto& tone : list)
        {
            if (!merged.empty() && merged.back().step == tone.step)
            {
                if (tone.drawSign && !merged.back().drawSign)
                    merged.back() = tone;
                continue;
            }
            merged.push_back (tone);
        }
        list = std::move (merged);
    }
    return tones;
}

// Step 2: runs of eighths and shorter within one beat, each following the last without a gap.
std::vector<int> findBeamGroups (const ScoreEvent* events, size_t count, int32_t beatTicks, int& groupCount)
{
    std::vector<int> group (count, -1);
    groupCount = 0;
    const int32_t beat = std::max<int32_t> (1, beatTicks);
    size_t i = 0;
    while (i < count)
    {
        if (!isBeamable (events[i]))
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // The beat is compared with the group's first event, the gap with the event just before.
        // An eighth and two sixteenths at 0, 12 and 18 form one group; a rest between notes ends
        // it, being unbeamable.
        while (j < count && isBeamable (events[j]) && events[j].start / beat == events[i].start / beat && events[j].start == events[j - 1].start + events[j - 1].length)
            ++j;
        // A lone short note keeps group -1, which is what later gives it a flag instead of a beam.
        if (j - i >= 2)
        {
            for (size_t k = i; k < j; ++k)
                group[k] = groupCount;
            ++groupCount;
        }
        i = j;
    }
    return group;
}
} // namespace

float ScoreSystem::onsetX (int32_t tick) const
{
    const auto found = onsetXMap.find (tick);
    if (found != onsetXMap.end())
        return found->second;
    if (onsetXs.empty())
        return startX;
    // Outside the known onsets the nearest one is used, so the search below finds a neighbour on
    // both sides. onsetXs must be sorted by tick.
    if (tick <= onsetXs.front().first)
        return onsetXs.front().second;
    if (tick >= onsetXs.back().first)
        return onsetXs.back().second;
    const auto after = std::upper_bound (onsetXs.begin(), onsetXs.end(), tick,
                                         [] (int32_t t, const std::pair<int32_t, float>& e)
                                         { return t < e.first; });
    const auto before = after - 1;
    // Interpolates between the neighbours: with tick 0 at x 100 and tick 24 at x 160, tick 12
    // comes to 130. The minimum of 1 rules out a division by zero.
    const float span = (float) std::max<int32_t> (after->first - before->first, 1);
    return before->second + (after->second - before->second) * (float) (tick - before->first) / span;
}

// Adds one beam bar along the group's slanted line. Direction is +1 for stems up, where a larger y
// leads towards the heads, so the level offset and the thickness both grow inwards from the stem
// tips: level 1 starts 0.75 spaces in, leaving a gap of 0.25 after the outer beam's 0.5.
void addBeam (BeamContext& beam, int level, float x1, float x2)
{
    const float d = (float) beam.direction;
    auto lineAt = [&] (float x)
    { return beam.y0 + (x - beam.x0) * beam.slope + (float) level * beamSpacing * beam.sp * d; };
    const float y1 = lineAt (x1), y2 = lineAt (x2);
    const float thickness = beamThickness * beam.sp * d;
    juce::Path quad;
    quad.startNewSubPath (x1, y1);
    quad.lineTo (x2, y2);
    quad.lineTo (x2, y2 + thickness);
    quad.lineTo (x1, y1 + thickness);
    quad.closeSubPath();
    if (beam.g != nullptr)
        beam.g->fillPath (quad);
    if (beam.staff != nullptr)
    {
        beam.staff->widen (y1);
        beam.staff->widen (y2);
    }
    if (beam.geometry != nullptr)
        beam.geometry->segments.push_back ({ level, x1, x2 });
}

// Needs the events of one voice in time order, as beams, ties and accidentals look at neighbours.
// A positive stemDirection forces stems up, a negative one down, and 0 lets the pitches decide.
// restOffset shifts rests vertically, in pixels.
void drawStaffSystem (StaffContext& context, juce::Graphics& g, const ScoreEvent* events, size_t count,
                      bool treble, int stemDirection, float restOffset)
{
    StaffGeometry scratch;
    StaffGeometry& geometry = context.geometry != nullptr ? *context.geometry : scratch;
    // Cleared before the early return, so that a caller's record never keeps placements from an
    // earlier call.
    geometry = {};
    if (count == 0 || events == nullptr || context.system == nullptr)
        return;

    const ScoreSystem& system = *context.system;
    const Staff staff = staffOf (context, treble);
    const float sp = context.sp;
    const float halfLine = lineThickness * sp * 0.5f;
    const juce::Colour ledgerColour = ledgerColourOf (context.staffLine);
    auto colourOf = [&] (const ScoreEvent& event)
    { return event.sounding ? context.highlight : context.ink; };

    const auto tones = spellEvents (context, events, count);
    int groupCount = 0;
    const auto group = findBeamGroups (events, count, context.beatTicks, groupCount);
    geometry.events.resize (count);

    // Step 3: stem directions, shared by every event of a beam group.
    auto stemUpFor = [&] (size_t first, size_t last)
    {
        if (stemDirection != 0)
            return stemDirection > 0;
        // The note farther from the middle line wins: in the treble staff, steps 30 and 36 lie 4
        // below and 2 above step 34, so the stem goes up. Equal distances, and a single note on
        // the middle line, give a stem down.
        int above = std::numeric_limits<int>::min(), below = std::numeric_limits<int>::min();
        for (size_t k = first; k <= last; ++k)
            for (const auto& tone : tones[k])
            {
                above = std::max (above, tone.step - staff.middleStep());
                below = std::max (below, staff.middleStep() - tone.step);
            }
        return above < below;
    };
    std::vector<int> groupFirst ((size_t) groupCount, -1), groupLast ((size_t) groupCount, -1);
    for (size_t i = 0; i < count; ++i)
        if (group[i] >= 0)
        {
            if (groupFirst[(size_t) group[i]] < 0)
                groupFirst[(size_t) group[i]] = (int) i;
            groupLast[(size_t) group[i]] = (int) i;
        }
    // Directions are settled for the whole voice before any head is placed, since they decide to
    // which side seconds move and where the stem stands.
    for (size_t i = 0; i < count; ++i)
    {
        if (!isNote (events[i]))
            continue;
        auto& placed = geometry.events[i];
        placed.beamGroup = group[i];
        placed.stemUp = group[i] >= 0 ? stemUpFor ((size_t) groupFirst[(size_t) group[i]], (size_t) groupLast[(size_t) group[i]])
                                      : stemUpFor (i, i);
    }

    // Step 4: rests, or ledger lines, noteheads, dots and accidentals, event by event.
    for (size_t i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        auto& placed = geometry.events[i];
        g.setColour (colourOf (event));
        const int kind = kindOf (event);

        if (!isNote (event))
        {
            placed.isRest = true;
            const bool wholeRestGlyph = kind == 0 || event.wholeBarRest;
            // Counts on the rest glyphs following restWhole in order of kind, so kind 3 picks the
            // eighth rest three places on.
            placed.restGlyph = wholeRestGlyph ? smufl::restWhole : smufl::restWhole + kind;
            float centreX = system.onsetX (event.start);
            if (event.wholeBarRest)
            {
                // A whole-bar rest stands midway between its bar lines; if the system holds no
                // pair of lines for that bar, it stays at the onset.
                const int bar = event.start / std::max<int32_t> (1, context.ticksPerBar) - system.firstBar;
                if (bar >= 0 && (size_t) bar + 1 < system.barXs.size())
                    centreX = (system.barXs[(size_t) bar] + system.barXs[(size_t) bar + 1]) * 0.5f;
            }
            float y = (placed.restGlyph == smufl::restWhole ? staff.topY + sp : staff.middleY) + restOffset;
            if (stemDirection != 0 && !event.wholeBarRest)
            {
                // With forced stems the rest moves out to the level of the neighbouring notes:
                // down to the lowest for stems down, up to the highest for stems up. For i = 0, i
                // - 1 wraps to a huge index, which the test below rejects.
                for (const size_t k : { i - 1, i + 1 })
                {
                    if ((i == 0 && k == i - 1) || k >= count || tones[k].empty())
                        continue;
                    if (stemDirection < 0)
                        y = std::max (y, staff.y (tones[k].front().step));
                    else
                        y = std::min (y, staff.y (tones[k].back().step));
                }
                // Snaps to whole spaces from the top line, so that the glyph keeps its relation to
                // the staff lines: 2.4 spaces become 2.
                y = staff.topY + std::round ((y - staff.topY) / sp) * sp;
            }
            const float width = glyphWidth (placed.restGlyph) * sp;
            placed.restCentreX = centreX;
            placed.restY = y;
            drawGlyph (g, placed.restGlyph, centreX - width * 0.5f, y, sp);
            widenByGlyph (context, placed.restGlyph, y);
            if (event.value != nullptr && event.value->dotted && !event.wholeBarRest)
            {
                placed.dotX = centreX + width * 0.5f + dotGapAfterRest * sp;
                drawGlyph (g, smufl::augmentationDot, placed.dotX, staff.topY + 1.5f * sp + restOffset, sp);
            }
            continue;
        }

        const auto& steps = tones[i];
        const int headGlyph = kind == 0 ? smufl::noteheadWhole : kind == 1 ? smufl::noteheadHalf
                                                                           : smufl::noteheadBlack;
        const float w = glyphWidth (headGlyph) * sp;
        const float left = system.onsetX (event.start) - w * 0.5f;
        const bool up = placed.stemUp;
        placed.noteLeft = left;

        // Noteheads, walked from the end away from the stem's tip; a second moves beside the stem.
        placed.heads.resize (steps.size());
        bool previousDisplaced = false;
        for (size_t n = 0; n < steps.size(); ++n)
        {
            const size_t k = up ? n : steps.size() - 1 - n;
            auto& head = placed.heads[k];
            head.step = steps[k].step;
            // Displacement alternates through a cluster: of C, D and E with the stem up, D moves
            // right and E, following a displaced head, stays in the column. The neighbour read
            // here is the head placed just before.
            head.displaced = n > 0 && std::abs (head.step - steps[up ? k - 1 : k + 1].step) == 1 && !previousDisplaced && kind != 0;
            previousDisplaced = head.displaced;
            // Shifted by a head's width less one stem thickness, so that the two heads meet on the
            // stem.
            head.x = !head.displaced ? left : (up ? left + w - lineThickness * sp : left - w + lineThickness * sp);
            head.centreX = head.x + w * 0.5f;
            head.y = staff.y (head.step);
        }
        placed.leftEdge = placed.rightEdge = left;
        for (const auto& head : placed.heads)
        {
            placed.leftEdge = std::min (placed.leftEdge, head.x);
            placed.rightEdge = std::max (placed.rightEdge, head.x + w);
        }
        const int lowest = steps.front().step, highest = steps.back().step;

        if (up)
        {
            placed.stemX = left + w - halfLine;
            placed.stemBaseY = staff.y (lowest) - stemBaseOffset * sp;
            // The tip is 3.5 spaces past the outermost head, or the middle line if that is
            // farther: for treble step 26, two spaces below the staff, 3.5 spaces would end half a
            // space short of the middle. In a beam group this value is replaced later.
            placed.stemTipY = std::min (staff.middleY, staff.y (highest) - stemLength * sp);
        }
        else
        {
            placed.stemX = left + halfLine;
            placed.stemBaseY = staff.y (highest) + stemBaseOffset * sp;
            placed.stemTipY = std::max (staff.middleY, staff.y (lowest) + stemLength * sp);
        }
        placed.hasStem = kind >= 1;
        if (kind >= 3 && group[i] < 0)
            placed.flagGlyph = flagGlyphFor (kind, up);

        // Ledger lines.
        g.setColour (ledgerColour);
        auto ledger = [&] (int step)
        {
            const float y = staff.y (step);
            const float x1 = placed.leftEdge - ledgerOverhang * sp, x2 = placed.rightEdge + ledgerOverhang * sp;
            g.fillRect (juce::Rectangle<float> (x1, y - ledgerThickness * sp * 0.5f, x2 - x1, ledgerThickness * sp));
            context.widen (y);
            placed.ledgerYs.push_back (y);
        };
        // Runs outwards line by line: a highest step of 43 draws 40 and 42. Notes inside the
        // staff, or in the space just outside it, leave both loops empty.
        for (int step = staff.ledgerAbove; step <= highest; step += 2)
            ledger (step);
        for (int step = staff.ledgerBelow; step >= lowest; step -= 2)
            ledger (step);

        // The ledger lines changed the current colour, and they go first so that the heads lie
        // over them.
        g.setColour (colourOf (event));
        for (const auto& head : placed.heads)
        {
            drawGlyph (g, headGlyph, head.x, head.y, sp);
            context.widen (head.y - 0.5f * sp);
            context.widen (head.y + 0.5f * sp);
        }

        if (event.value->dotted)
        {
            float dotX = placed.rightEdge + dotGap * sp;
            // An upward flag hangs to the right of the stem, where the dot would otherwise run
            // into it.
            if (up && placed.flagGlyph != 0)
                dotX = std::max (dotX, placed.stemX - halfLine + glyphWidth (placed.flagGlyph) * sp + dotGapAfterFlag * sp);
            placed.dotX = dotX;
            placed.dotRight = dotX + glyphWidth (smufl::augmentationDot) * sp;
            for (const auto& head : placed.heads)
                drawGlyph (g, smufl::augmentationDot, dotX,
                           staff.onLine (head.step) ? staff.y (head.step + 1) : head.y, sp);
        }

        // Accidentals, from the highest note down, in columns leftwards of the noteheads.
        std::vector<std::vector<size_t>> columns; // indices into `steps`
        for (size_t n = steps.size(); n-- > 0;)
        {
            if (!steps[n].drawSign)
                continue;
            size_t column = 0;
            // Takes the first column whose signs are all at least 6 steps away. For steps 36, 33
            // and 30, the 36 opens column 0, the 33 is too close and opens column 1, and the 30
            // fits back into column 0.
            for (; column < columns.size(); ++column)
            {
                const bool clear = std::all_of (columns[column].begin(), columns[column].end(), [&] (size_t other)
                                                { return std::abs (steps[other].step - steps[n].step) >= accidentalClearSteps; });
                if (clear)
                    break;
            }
            if (column == columns.size())
                columns.emplace_back();
            columns[column].push_back (n);
        }
        float columnRight = placed.leftEdge - accidentalGap * sp;
        for (size_t column = 0; column < columns.size(); ++column)
        {
            float widest = 0.0f;
            for (const size_t n : columns[column])
            {
                const int glyph = accidentalGlyphFor (steps[n].alteration);
                const float width = glyphWidth (glyph) * sp;
                widest = std::max (widest, width);
                PlacedAccidental accidental;
                accidental.step = steps[n].step;
                accidental.alteration = steps[n].alteration;
                accidental.column = (int) column;
                accidental.rightX = columnRight;
                accidental.x = columnRight - width;
                accidental.y = staff.y (steps[n].step);
                drawGlyph (g, glyph, accidental.x, accidental.y, sp);
                widenByGlyph (context, glyph, accidental.y);
                placed.accidentals.push_back (accidental);
            }
            // Signs are right-aligned within a column, and the widest one decides how far left the
            // next column begins.
            columnRight -= accidentalColumnGap * sp + widest;
        }
    }

    // Step 5: beams, group by group.
    for (int groupIndex = 0; groupIndex < groupCount; ++groupIndex)
    {
        const size_t first = (size_t) groupFirst[(size_t) groupIndex], last = (size_t) groupLast[(size_t) groupIndex];
        const bool up = geometry.events[first].stemUp;
        BeamGeometry beam;
        beam.firstEvent = (int) first;
        beam.lastEvent = (int) last;
        beam.direction = up ? 1 : -1;
        beam.x0 = geometry.events[first].stemX;
        beam.x1 = geometry.events[last].stemX;
        auto outerY = [&] (size_t k)
        { return staff.y (up ? tones[k].back().step : tones[k].front().step); };

        const float yFirst = outerY (first), yLast = outerY (last);
        // The beam takes half the height difference of its end notes, at most one space in total:
        // notes 2 spaces apart give a rise of 1, and so do notes 6 spaces apart.
        const float rise = juce::jlimit (-largestBeamRise * sp, largestBeamRise * sp, (yLast - yFirst) * 0.5f);
        beam.slope = beam.x1 > beam.x0 ? rise / (beam.x1 - beam.x0) : 0.0f;
        if (last - first >= 2)
            for (size_t k = first + 1; k < last; ++k)
            {
                const float y = outerY (k);
                // An inner note that reaches nearer the beam than both end notes makes the beam
                // level.
                if (up ? (y < yFirst && y < yLast) : (y > yFirst && y > yLast))
                    beam.slope = 0.0f;
            }

        int deepestKind = 3;
        bool sounding = false;
        for (size_t k = first; k <= last; ++k)
        {
            deepestKind = std::max (deepestKind, kindOf (events[k]));
            sounding = sounding || events[k].sounding;
        }
        // Kinds 3, 4 and 5 give 1, 2 and 3 beams. The shortest stem grows with them, because the
        // extra beams are stacked towards the heads.
        beam.beams = std::max (1, deepestKind - 2);
        const float shortestStem = (beam.beams == 1 ? 3.25f : beam.beams == 2 ? 3.5f
                                                                              : 4.0f) *
            sp;

        float y0 = up ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
        for (size_t k = first; k <= last; ++k)
        {
            // A stem asks for a beam line at least shortestStem beyond its head; subtracting
            // `along` carries that demand back to x0, and the farthest demand wins. On a level
            // single beam with stems up and sp 10, heads at y 50 and 44 ask for 17.5 and 11.5, so
            // y0 is 11.5.
            const float along = (geometry.events[k].stemX - beam.x0) * beam.slope;
            y0 = up ? std::min (y0, outerY (k) - shortestStem - along) : std::max (y0, outerY (k) + shortestStem - along);
        }
        beam.y0 = y0;
        // The beam never stops short of the middle line.
        for (size_t k = first; k <= last; ++k)
        {
            // A correction moves the whole line outwards, so the stems already checked stay valid.
            const float y = beam.lineY (geometry.events[k].stemX);
            if (up && y > staff.middleY)
                beam.y0 -= y - staff.middleY;
            if (!up && y < staff.middleY)
                beam.y0 += staff.middleY - y;
        }
        // Overwrites the tips set along with the heads. The stems and triplet numbers below read
        // the new ones, so the beams must be finished before them.
        for (size_t k = first; k <= last; ++k)
            geometry.events[k].stemTipY = beam.lineY (geometry.events[k].stemX);

        g.setColour (sounding ? context.highlight : context.ink);
        BeamContext beamContext;
        beamContext.direction = beam.direction;
        beamContext.sp = sp;
        beamContext.x0 = beam.x0;
        beamContext.y0 = beam.y0;
        beamContext.slope = beam.slope;
        beamContext.g = &g;
        beamContext.staff = &context;
        beamContext.geometry = &beam;
        addBeam (beamContext, 0, beam.x0 - halfLine, beam.x1 + halfLine);
        for (int level = 1; level <= 2; ++level)
        {
            // Level 1 needs kind 4 or more, level 2 kind 5. The range check comes first, so asking
            // about k + 1 past the group reads no event outside it.
            auto carries = [&] (size_t k)
            { return k >= first && k <= last && kindOf (events[k]) >= level + 3; };
            for (size_t k = first; k <= last; ++k)
            {
                if (!carries (k))
                    continue;
                const float stemX = geometry.events[k].stemX;
                if (carries (k + 1))
                    addBeam (beamContext, level, stemX - halfLine, geometry.events[k + 1].stemX + halfLine);
                else if (!(k > first && carries (k - 1)))
                {
                    // A short note with no partner at this level gets a stub one notehead wide,
                    // pointing into the group: for a dotted eighth and a sixteenth the stub goes
                    // left from the sixteenth.
                    if (k == first)
                        addBeam (beamContext, level, stemX - halfLine, stemX + context.noteheadWidth);
                    else
                        addBeam (beamContext, level, stemX - context.noteheadWidth, stemX + halfLine);
                }
            }
        }
        geometry.beams.push_back (std::move (beam));
    }

    // Step 6: stems, flags and ties.
    for (size_t i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        auto& placed = geometry.events[i];
        if (placed.isRest || placed.heads.empty())
            continue;
        g.setColour (colourOf (event));
        if (placed.hasStem)
        {
            const float top = std::min (placed.stemBaseY, placed.stemTipY), bottom = std::max (placed.stemBaseY, placed.stemTipY);
            g.fillRect (juce::Rectangle<float> (placed.stemX - halfLine, top, lineThickness * sp, bottom - top));
            context.widen (placed.stemTipY);
        }
        if (placed.flagGlyph != 0)
        {
            drawGlyph (g, placed.flagGlyph, placed.stemX - halfLine, placed.stemTipY, sp);
            widenByGlyph (context, placed.flagGlyph, placed.stemTipY);
        }
        if (!event.tieToNext)
            continue;

        const size_t headCount = placed.heads.size();
        for (size_t n = 0; n < headCount; ++n)
        {
            const auto& head = placed.heads[n];
            // +1 bends the tie down, -1 up. With forced stems it goes to the stem's side; a single
            // note bends away from its stem; in a chord the lower half goes down, the upper half
            // up and an odd middle note away from the stem. Of three heads, n = 0 goes down and n
            // = 2 up.
            int direction = 0;
            if (stemDirection != 0)
                direction = stemDirection > 0 ? -1 : 1;
            else if (headCount == 1)
                direction = placed.stemUp ? 1 : -1;
            else if (headCount % 2 == 1 && n == headCount / 2)
                direction = placed.stemUp ? 1 : -1;
            else
                direction = 2 * n + 1 < headCount ? 1 : -1;

            float startX = event.value->dotted ? placed.dotRight + tieGapAfterDot * sp : placed.rightEdge + tieGap * sp;
            if (direction < 0 && placed.stemUp && placed.flagGlyph != 0)
                startX = std::max (startX, placed.stemX + glyphWidth (placed.flagGlyph) * sp + tieFlagClearance * sp);
            float endX = 0.0f;
            if (i + 1 < count)
            {
                const auto& next = geometry.events[i + 1];
                // The tie needs a head on the same step in the next event. The step can differ
                // when that event is spelled by another chord, and then no curve is drawn.
                const bool sameStep = std::any_of (next.heads.begin(), next.heads.end(),
                                                   [&] (const PlacedNotehead& h)
                                                   { return h.step == head.step; });
                if (!sameStep)
                    continue;
                endX = next.leftEdge - tieGap * sp;
            }
            else
            {
                // A tie from the last event leads into the next system, so the curve runs a little
                // past the end of this one.
                endX = system.endX + tieBeyondSystem * context.noteheadWidth - tieGap * sp;
            }
            if (startX >= endX)
                continue;

            const float dir = (float) direction;
            const float y0 = head.y + dir * tieOffset * sp;
            const float h = juce::jlimit (tieLowest * sp, tieHighest * sp, tieHeightFactor * (endX - startX));
            const float t = tieThickness * sp;
            const float mid = (startX + endX) * 0.5f;
            juce::Path tie;
            tie.startNewSubPath (startX, y0);
            // A quadratic curve reaches half its control point's height, hence 2 h: the outer edge
            // peaks at h + t / 2 and the inner at h - t / 2, which gives thickness t in the middle
            // and points at the ends.
            tie.quadraticTo (mid, y0 + dir * (2.0f * h + t), endX, y0);
            tie.quadraticTo (mid, y0 + dir * (2.0f * h - t), startX, y0);
            tie.closeSubPath();
            g.fillPath (tie);
            context.widen (y0 + dir * (h + t));
            placed.ties.push_back ({ head.step, direction, startX, endX, y0 });
        }
    }

    // Step 7: triplet numbers and brackets.
    const auto& tupletNumber = musicGlyph (smufl::tuplet3);
    const auto numberBounds = tupletNumber.getBounds();
    const float numberWidth = numberBounds.getRight() * sp;
    size_t i = 0;
    while (i < count)
    {
        if (events[i].value == nullptr || !events[i].value->triplet)
        {
            ++i;
            continue;
        }
        size_t j = i;
        int32_t ticks = 0;
        while (j < count && events[j].value != nullptr && events[j].value->triplet)
        {
            ticks += events[j].length;
            ++j;
            // Closes the group at a full quarter: 8 + 8 + 8 or 16 + 8 ticks. Three values of 16
            // pass 16 and 32 and close at 48. A plain value or the end of the events closes it
            // early.
            if (ticks % tripletBeatTicks == 0)
                break;
        }
        const size_t first = i, last = j - 1;
        i = j;

        int ups = 0, downs = 0;
        for (size_t k = first; k <= last; ++k)
            if (isNote (events[k]))
                (geometry.events[k].stemUp ? ups : downs) += 1;
        if (ups + downs == 0)
            continue; // only rests
        // Without a forced side the majority of stems decides, and a draw puts the number above.
        const bool above = stemDirection != 0 ? stemDirection > 0 : ups >= downs;

        float reference = above ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
        for (size_t k = first; k <= last; ++k)
        {
            const auto& placed = geometry.events[k];
            float top, bottom;
            if (placed.isRest)
            {
                top = staff.middleY - tripletReachOfRest * sp + restOffset;
                bottom = staff.middleY + tripletReachOfRest * sp + restOffset;
            }
            else
            {
                top = placed.heads.back().y - 0.5f * sp;
                bottom = placed.heads.front().y + 0.5f * sp;
                if (kindOf (events[k]) >= 1)
                {
                    top = std::min (top, placed.stemTipY);
                    bottom = std::max (bottom, placed.stemTipY);
                }
            }
            reference = above ? std::min (reference, top) : std::max (reference, bottom);
        }

        TupletGeometry tuplet;
        tuplet.firstEvent = (int) first;
        tuplet.lastEvent = (int) last;
        tuplet.above = above;
        tuplet.left = system.onsetX (events[first].start) - tripletOverhang * context.noteheadWidth;
        tuplet.right = system.onsetX (events[last].start) + tripletOverhang * context.noteheadWidth;
        tuplet.numberX = (tuplet.left + tuplet.right) * 0.5f;
        tuplet.numberY = above ? reference - tripletOffset * sp : reference + tripletOffset * sp;

        g.setColour (context.ink);
        // Glyphs are drawn from their origin, so the outline's centre is subtracted to put the
        // digit's middle on numberY, level with the bracket.
        const float glyphY = tuplet.numberY - numberBounds.getCentreY() * sp;
        drawGlyph (g, smufl::tuplet3, tuplet.numberX - numberWidth * 0.5f, glyphY, sp);
        widenByGlyph (context, smufl::tuplet3, glyphY);
        context.widen (tuplet.numberY);

        const int beamGroup = group[first];
        bool oneBeamGroup = beamGroup >= 0;
        // The bracket is left out only when the beam group and the triplet hold exactly the same
        // events. A quarter and an eighth share no beam and keep it, as does a triplet beamed
        // together with further notes.
        for (size_t k = 0; k < count && oneBeamGroup; ++k)
            if ((k >= first && k <= last) != (group[k] == beamGroup))
                oneBeamGroup = false;
        tuplet.bracket = !oneBeamGroup;
        if (tuplet.bracket)
        {
            const float thickness = std::max (lineThickness * sp, 1.0f);
            const float gap = numberWidth * 0.5f + tripletGap * sp;
            const float lineTop = tuplet.numberY - thickness * 0.5f;
            g.fillRect (juce::Rectangle<float> (tuplet.left, lineTop, tuplet.numberX - gap - tuplet.left, thickness));
            g.fillRect (juce::Rectangle<float> (tuplet.numberX + gap, lineTop, tuplet.right - tuplet.numberX - gap, thickness));
            // The hooks point at the notes: down when the number stands above them, up when it
            // stands below.
            const float hookTop = above ? tuplet.numberY : tuplet.numberY - tripletHook * sp;
            g.fillRect (juce::Rectangle<float> (tuplet.left, hookTop, thickness, tripletHook * sp));
            g.fillRect (juce::Rectangle<float> (tuplet.right - thickness, hookTop, thickness, tripletHook * sp));
        }
        geometry.tuplets.push_back (tuplet);
    }
}

} // namespace score
