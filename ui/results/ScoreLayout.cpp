/*
 * Computes where everything in the score lies, without drawing it on screen. scoreMetre,
 * scoreTiming, scoreKey, chordSpans, scoreMetrics and scoreHeader turn the chain's settings into
 * plain records that the layout works from. layOutScore then collects the onsets of the voices,
 * gives each a width, breaks the bars into lines, stretches each line to the right margin and
 * measures the heights with a trial drawing. Each step needs the result of the one before.
 * Horizontal sizes are mostly multiples of `sp`, the distance between two staff lines, and times
 * are whole ticks.
 */
#include "ui/results/ScoreLayout.h"

#include "processor/OfflineChain.h"
#include "ui/palettes/ChordLabels.h"

#include <algorithm>
#include <cmath>

namespace score
{
namespace
{
// Accidentals by parent major pitch class (above 0 sharps, below 0 flats).
constexpr std::array<int, 12> signatureCounts { 0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5 };
// The entries count letters from C = 0 and index ScoreKey::signature. A key with two sharps takes
// the first two, 3 and 0: F and C.
constexpr std::array<int, 7> sharpOrder { 3, 0, 4, 1, 5, 2, 6 }; // F C G D A E B
constexpr std::array<int, 7> flatOrder { 6, 2, 5, 1, 4, 0, 3 }; // B E A D G C F

int parentMajor (int key, int mode) noexcept
{
    const auto& row = theory::modeTable[(size_t) chords::limitedMode (mode)];
    return theory::pitchClass (key - row.parentOffset);
}

// In staff spaces; callers multiply by `sp` to get pixels.
float glyphRight (int codePoint) noexcept { return musicGlyph (codePoint).getBounds().getRight(); }

float textWidth (const juce::String& text, float sp)
{
    float width = 0.0f;
    // Works for digits only. In SMuFL the G clef is U+E050 and the time signature digits start at
    // U+E080, so adding the character code reaches the digit: '4' is 0x34 and gives U+E084.
    for (const auto c : text)
        width += glyphRight (smufl::gClef + (int) c) * sp;
    return width;
}

// The room of a system that starts at `startX` and ends with bar `lastBar`.
float roomFor (int32_t lastBar, int32_t bars, float startX, float right, float sp) noexcept
{
    // The score's last bar leaves more room at the right for the closing repeat sign.
    // placeSystems() uses the same two values for endX, and they have to agree or a line judged to
    // fit would be squeezed.
    const float e = lastBar == bars - 1 ? 2.4f : 0.4f;
    return right - startX - e * sp;
}

// Onsets of every voice, and which of them carry a tie or a printed accidental.
struct Onsets
{
    // Sets, so the ticks are sorted and voices that start together share one column.
    std::set<int32_t> all, tied, accidental;
};

Onsets collectOnsets (const LayoutInput& input)
{
    Onsets onsets;
    for (const auto& voice : *input.voices)
        for (const auto& event : voice.events)
        {
            onsets.all.insert (event.start);
            if (event.tieToNext)
                onsets.tied.insert (event.start);
            // One printed accidental is enough to mark the tick, so the search stops at the first
            // pitch the key signature does not cover.
            for (const auto pitch : event.pitches)
                if (spellPitch (pitch, input.key.signature, input.key.preferFlats).accidental != keyAccidental)
                {
                    onsets.accidental.insert (event.start);
                    break;
                }
        }
    return onsets;
}

// The width each onset takes, bar by bar, and the bars' widths before a line stretches them.
struct BarWidths
{
    // For each bar its onsets in rising order, as tick and unstretched width.
    std::vector<std::vector<std::pair<int32_t, float>>> onsets;
    std::vector<float> widths;
};

BarWidths measureBars (const Onsets& onsets, const ScoreTiming& timing, float sp, int32_t bars)
{
    const int32_t tpb = std::max (1, timing.ticksPerBar);
    BarWidths out;
    out.onsets.resize ((size_t) bars);
    // Each bar starts with 2.1 spaces that belong to no onset, so a bar without onsets still has a
    // width.
    out.widths.assign ((size_t) bars, 2.1f * sp);
    for (auto it = onsets.all.begin(); it != onsets.all.end(); ++it)
    {
        const int32_t t = *it;
        // Ticks outside the score would index past the vectors of bars.
        if (t < 0 || t >= timing.totalTicks)
            continue;
        const auto next = std::next (it);
        // An onset's room ends at the next onset, the bar line or the end of the score, whichever
        // comes first. With 96 ticks per bar, an onset at 84 followed by one at 108 ends at 96, a
        // gap of 12.
        int32_t until = std::min ((t / tpb + 1) * tpb, timing.totalTicks);
        if (next != onsets.all.end())
            until = std::min (until, *next);
        const float width = onsetWidth (until - t, sp, onsets.tied.count (t) > 0);
        const auto bar = (size_t) (t / tpb);
        out.onsets[bar].push_back ({ t, width });
        out.widths[bar] += width;
    }
    return out;
}

// The lines the bars break into, each stretched to the right margin: where its bars and onsets lie.
std::vector<ScoreSystem> placeSystems (const BarWidths& bars, const Onsets& onsets, const LayoutInput& input)
{
    const auto& timing = input.timing;
    const auto& metrics = input.metrics;
    const float sp = metrics.sp;
    const auto count = (int32_t) bars.widths.size();
    const int32_t tpb = std::max (1, timing.ticksPerBar);
    std::vector<ScoreSystem> systems;
    const float firstStart = systemStartX (0, input.header, input.key, sp);
    const float otherStart = systemStartX (1, input.header, input.key, sp);
    for (const auto& [first, end] : breakIntoSystems (bars.widths, firstStart, otherStart, metrics.right, sp))
    {
        ScoreSystem system;
        system.firstBar = first;
        system.endBar = end;
        system.startX = first == 0 ? firstStart : otherStart;
        system.endX = metrics.right - (end == count ? 2.4f : 0.4f) * sp;
        float sum = 0.0f;
        for (int32_t b = first; b < end; ++b)
            sum += bars.widths[(size_t) b];
        // Stretches the bars to fill the line exactly. A line with a single bar that is too wide
        // gets a factor below 1 and is squeezed in.
        const float scale = (system.endX - system.startX) / std::max (sum, 1.0f);
        float x0 = system.startX;
        for (int32_t b = first; b < end; ++b)
        {
            system.barXs.push_back (x0);
            // Only an accidental on the bar's first tick matters here: it stands left of its
            // notehead and would otherwise crowd the bar line.
            const bool signed_ = onsets.accidental.count (b * tpb) > 0;
            // Of a bar's 2.1 extra spaces, 1.5 lie before the first onset, which leaves 0.6 before
            // the next bar line when no accidental widens the lead.
            float x = x0 + (1.5f * sp + (signed_ ? 0.8f * sp : 0.0f)) * scale;
            for (const auto& [tick, width] : bars.onsets[(size_t) b])
            {
                system.onsetXMap[tick] = x;
                system.onsetXs.push_back ({ tick, x });
                x += width * scale;
            }
            x0 += bars.widths[(size_t) b] * scale;
        }
        // barXs holds one entry more than the line has bars, the last being the line's right edge.
        system.barXs.push_back (system.endX);
        // A closing point for positions after the last onset. It is in onsetXs only, not in
        // onsetXMap, and its tick is held to the score's end for a last bar that is cut short.
        system.onsetXs.push_back ({ std::min (end * tpb, timing.totalTicks), system.endX - 0.6f * sp * scale });
        systems.push_back (std::move (system));
    }
    return systems;
}

// Heights: each system is drawn once into a tiny image, which widens the extent of what it drew.
// Sets every system's gaps, top and height and returns the height of them all.
float measureHeights (std::vector<ScoreSystem>& systems, const LayoutInput& input)
{
    const auto& timing = input.timing;
    const auto& metrics = input.metrics;
    const float sp = metrics.sp;
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (scratch);
    StaffContext context;
    context.sp = sp;
    // Provisional positions for measuring, with the treble staff's top line at 0 and the bass
    // staff's at 10 spaces. The real gap is known only after the drawing.
    context.trebleTopY = 0.0f;
    context.trebleBottomY = 4.0f * sp;
    context.bassTopY = 10.0f * sp;
    context.bassBottomY = 14.0f * sp;
    context.ticksPerBar = std::max (1, timing.ticksPerBar);
    context.beatTicks = timing.beatTicks;
    context.chordSpans = input.spans;
    context.keySignature = input.key.signature;
    context.preferFlats = input.key.preferFlats;
    context.noteheadWidth = metrics.noteheadWidth;

    float y = metrics.exportMode ? 4.0f : 6.0f;
    for (auto& system : systems)
    {
        context.system = &system;
        const auto [from, to] = systemTicks (system, timing);
        // The staff with one space on either side is the least extent, so a line with no notes
        // outside the staff still gets some room.
        float trebleMin = -sp, trebleMax = 5.0f * sp;
        float bassAbove = 0.0f, bassBelow = 4.0f * sp;
        for (const auto& voice : *input.voices)
        {
            const auto [events, count] = eventsIn (voice.events, from, to);
            if (voice.treble)
            {
                // Each treble voice starts from the extent the previous one left, so the result
                // covers them all.
                context.extentMin = trebleMin;
                context.extentMax = trebleMax;
            }
            else
            {
                context.extentMin = 10.0f * sp;
                context.extentMax = 14.0f * sp;
            }
            drawStaffSystem (context, g, events, count, voice.treble, voice.stemDirection, voice.restOffset);
            if (voice.treble)
            {
                trebleMin = context.extentMin;
                trebleMax = context.extentMax;
            }
            else
            {
                // Converted to distances from the bass staff's top line; notes above that line
                // give a negative bassAbove.
                bassAbove = context.extentMin - 10.0f * sp;
                bassBelow = context.extentMax - 10.0f * sp;
            }
        }
        const float trebleBelow = trebleMax - 4.0f * sp;
        // The deepest treble mark and the highest bass mark stay 1.2 spaces apart. If the treble
        // reaches 1 space below its staff and the bass 3 above, the gap is 1 + 3 + 1.2 = 5.2
        // spaces; with nothing above the bass staff the minimum of 5 holds.
        system.pianoGap = std::max (trebleBelow - bassAbove + 1.2f * sp, 5.0f * sp);
        system.tabGap = std::max (trebleBelow + 1.3f * sp, 3.5f * sp);
        // Measured from the top treble line down: the staff, the gap, then either five string
        // spacings of tablature or the bass staff with whatever hangs below it.
        const float below = metrics.guitar ? 4.0f * sp + system.tabGap + 5.0f * metrics.ts
                                           : 4.0f * sp + system.pianoGap + std::max (bassBelow, 4.0f * sp);
        // Negative, as it lies above the top staff line. For a piano line in an export, with `sp`
        // 10 and no notes outside the staves, it is -12 - 6 - 19 = -37. The height is then 130 + 8
        // + 37 = 175 and the staff begins 37 below the system's top.
        const float above = std::min (-1.2f * sp, trebleMin) - 0.6f * sp - 19.0f;
        system.top = y;
        system.height = below + 0.8f * sp - above;
        system.staffTop = -above;
        y += system.height + (metrics.exportMode ? 2.0f : 1.6f) * sp;
    }
    return y;
}
} // namespace

TimelineNote timelineNote (const offline::ArrangementNote& note) noexcept
{
    TimelineNote out;
    out.startBar = note.start;
    out.endBar = note.end;
    out.pitch = note.pitch;
    out.part = note.part;
    out.melody = note.melody ? 1 : 0;
    return out;
}

std::vector<TimelineNote> timelineNotes (const std::vector<offline::ArrangementNote>& notes)
{
    std::vector<TimelineNote> out;
    out.reserve (notes.size());
    for (const auto& note : notes)
        out.push_back (timelineNote (note));
    return out;
}

int32_t roundHalfAway (double value) noexcept
{
    // NaN and infinity become 0, and the clamp keeps the value within int32_t, since converting a
    // double out of range is undefined. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite (value))
        return 0;
    return (int32_t) std::clamp (std::round (value), -1.0e9, 1.0e9);
}

ScoreMetre scoreMetre (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept
{
    const auto played = offline::metreFor (timeSigChoice, hostNumerator, hostDenominator);
    ScoreMetre metre;
    metre.quartersPerBar = played.barLen;
    metre.beatLength = played.beatLen;
    // A compound bar is counted in eighths, so 3 quarters become 6/8; any other metre counts
    // quarters. compound() is asked only after both lengths have been filled in.
    metre.numerator = std::max (1, roundHalfAway (metre.quartersPerBar * (metre.compound() ? 2.0 : 1.0)));
    metre.denominator = metre.compound() ? 8 : 4;
    return metre;
}

ScoreTiming scoreTiming (const ScoreMetre& metre, double totalBars) noexcept
{
    ScoreTiming timing;
    timing.compoundMetre = metre.compound();
    // At least 1, because the bar arithmetic divides by it.
    timing.ticksPerBar = std::max (1, roundHalfAway (metre.quartersPerBar * ticksPerQuarter));
    // A compound beat is a dotted one, half as long again as a simple beat: 36 ticks against 24.
    timing.beatTicks = timing.compoundMetre ? 36 : 24;
    timing.totalTicks = std::max (0, roundHalfAway ((double) timing.ticksPerBar * std::max (0.0, totalBars)));
    return timing;
}

int32_t barCount (const ScoreTiming& timing) noexcept
{
    // Rounds up, so a bar that has only begun still counts: 100 ticks at 96 per bar make 2 bars.
    return (timing.totalTicks + timing.ticksPerBar - 1) / std::max (1, timing.ticksPerBar);
}

ScoreKey scoreKey (int key, int mode) noexcept
{
    ScoreKey out;
    const int parent = parentMajor (key, mode);
    out.count = signatureCounts[(size_t) parent];
    out.sharpKey = out.count > 0 || parent == 6;
    // The spelling follows the parent major key, whatever mode is in use. Parent 6 is left out and
    // is written with six sharps.
    out.preferFlats = parent == 1 || parent == 3 || parent == 5 || parent == 8 || parent == 10;
    const auto& order = out.sharpKey ? sharpOrder : flatOrder;
    // Takes as many letters from the order as there are accidentals. Parent 5 (F) has a count of
    // -1, so only letter 6, B, is set to -1; with a count of 0 no letter is altered.
    for (int i = 0; i < std::abs (out.count); ++i)
        out.signature[(size_t) order[(size_t) i]] = out.sharpKey ? 1 : -1;
    return out;
}

std::vector<ChordSpan> chordSpans (const theory::Progression& chain, int key, int mode, const ScoreTiming& timing)
{
    std::vector<ChordSpan> spans;
    const int count = std::clamp (chain.count, 0, theory::maxSlots);
    // The position is summed in unrounded bars and rounded only for each span. Rounding errors
    // therefore do not add up, and a chord ends on the same tick on which the next one starts.
    double before = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        const double after = before + slot.bars;
        // A rest gets no span but still moves the position on, so the spans may have gaps and
        // their indices are not slot numbers.
        if (!slot.rest)
        {
            ChordSpan span;
            span.start = roundHalfAway (before * timing.ticksPerBar);
            span.end = roundHalfAway (after * timing.ticksPerBar);
            span.chord = theory::slotChord (chain, i, key, mode);

            // The key that holds at this slot, which need not be the one the score is written in,
            // decides how the root is spelled.
            const auto inForce = theory::keyAtSlot (chain, i, key, mode);
            const int root = theory::pitchClass (span.chord.root);
            const auto& scale = theory::modeTable[(size_t) chords::limitedMode (inForce.mode)].intervals;
            const bool inScale = std::any_of (scale.begin(), scale.end(), [&] (int interval)
                                              { return theory::pitchClass (inForce.key + interval) == root; });
            if (inScale)
            {
                const auto local = scoreKey (inForce.key, inForce.mode);
                // Adding 60 turns the pitch class into a pitch that spellPitch() can take; the
                // remainder by 7 drops the octave again and leaves the letter, C = 0.
                span.rootLetter = floorMod (spellPitch (root + 60, local.signature, local.preferFlats).step, 7);
            }
            else
            {
                const auto label = chords::chordLabelInKey (chain, i, key, mode);
                // A root outside the scale takes its letter from the chord symbol, so the notes
                // agree with the label above them. It is -1 if there is no label or it does not
                // start with a note letter.
                span.rootLetter = label.isEmpty() ? -1 : juce::String ("CDEFGAB").indexOfChar (label[0]);
            }
            if (span.rootLetter >= 0)
            {
                // The semitones from the natural letter to the root, brought into -6 to 5. Root 11
                // on letter C gives 11 and becomes -1, C flat; root 0 on letter B gives -11 and
                // becomes 1, B sharp.
                int alteration = root - naturalPitchClass[(size_t) span.rootLetter];
                while (alteration > 5)
                    alteration -= 12;
                while (alteration < -6)
                    alteration += 12;
                span.rootAlteration = alteration;
            }
            spans.push_back (span);
        }
        before = after;
    }
    return spans;
}

ScoreMetrics scoreMetrics (bool guitar, bool exportMode, float viewWidth)
{
    ScoreMetrics m;
    m.guitar = guitar;
    m.exportMode = exportMode;
    // An export uses 10 for every instrument; the guitar choice matters only on screen.
    m.sp = exportMode ? 10.0f : (guitar ? 8.0f : 9.0f);
    m.ts = 1.1f * m.sp;
    m.leftMargin = guitar ? 12.0f : 1.7f * m.sp + 12.0f;
    m.right = viewWidth - 14.0f;
    m.noteheadWidth = glyphRight (smufl::noteheadBlack) * m.sp;
    return m;
}

ScoreHeader scoreHeader (const ScoreMetrics& metrics, const ScoreKey& key, const ScoreMetre& metre)
{
    ScoreHeader h;
    const float sp = metrics.sp;
    // The positions build on one another from left to right: clef, key signature, time signature.
    // A change to one moves all that follow.
    h.clefX = metrics.leftMargin + 0.6f * sp;
    h.keySigX = h.clefX + glyphRight (metrics.guitar ? smufl::gClef8vb : smufl::gClef) * sp + 0.9f * sp;
    h.accidentalGlyph = key.sharpKey ? smufl::accidentalSharp : smufl::accidentalFlat;
    h.accStep = glyphRight (h.accidentalGlyph) * sp + 0.15f * sp;
    h.keySigEnd = h.keySigX + (float) std::abs (key.count) * h.accStep;
    // Without accidentals keySigEnd equals keySigX, and the extra space is left out as there is
    // nothing to separate.
    h.timeSigX = key.count != 0 ? h.keySigEnd + 0.7f * sp : h.keySigEnd;
    h.numerator = juce::String (metre.numerator);
    h.denominator = juce::String (metre.denominator);
    // The wider of the two numbers counts, as they stand one above the other.
    h.timeSigWidth = std::max (textWidth (h.numerator, sp), textWidth (h.denominator, sp));
    return h;
}

float onsetWidth (int32_t gap, float sp, bool tied) noexcept
{
    // Width grows with the square root of the duration, so four times the length takes twice the
    // room: a gap of 6 ticks gets 2.3 spaces and one of 24 gets 4.6. The minimum of 1.9 takes over
    // for gaps of 4 ticks or fewer.
    const float width = std::max (2.3f * sp * std::sqrt ((float) std::max (gap, 1) / 6.0f), 1.9f * sp);
    return tied ? width + 1.6f * sp : width;
}

float systemStartX (int32_t firstBar, const ScoreHeader& header, const ScoreKey& key, float sp) noexcept
{
    // The time signature stands on the first line only. Other lines start right after the key
    // signature, so any bar but 0 gives the same result.
    if (firstBar == 0)
        return 1.4f * sp + header.timeSigX + header.timeSigWidth;
    return header.keySigEnd + (key.count != 0 ? 1.3f : 0.6f) * sp;
}

std::vector<BarRange> breakIntoSystems (const std::vector<float>& barWidths, float firstStart, float otherStart,
                                        float right, float sp)
{
    const auto bars = (int32_t) barWidths.size();
    std::vector<BarRange> greedy;
    for (int32_t s = 0; s < bars;)
    {
        const float startX = s == 0 ? firstStart : otherStart;
        // The first bar of a line is taken whatever its width. That keeps the loop moving and
        // gives a bar that is too wide a line of its own.
        float sum = barWidths[(size_t) s];
        int32_t k = s + 1;
        // The room is asked for with the candidate as last bar, because the score's final bar
        // leaves less of it.
        while (k < bars && sum + barWidths[(size_t) k] <= roomFor (k, bars, startX, right, sp))
            sum += barWidths[(size_t) k++];
        greedy.push_back ({ s, k });
        s = k;
    }

    const auto lines = (int32_t) greedy.size();
    if (lines <= 1)
        return greedy;

    // The same number of lines with bars shared out evenly reads better than a full line and a
    // nearly empty one.
    const int32_t per = (bars + lines - 1) / lines;
    std::vector<BarRange> even;
    for (int32_t s = 0; s < bars; s += per)
    {
        const int32_t end = std::min (bars, s + per);
        float sum = 0.0f;
        for (int32_t b = s; b < end; ++b)
            sum += barWidths[(size_t) b];
        const float startX = s == 0 ? firstStart : otherStart;
        // One overfull line is enough to drop the even split. A single bar is let through, since
        // it cannot be divided any further.
        if (sum > roomFor (end - 1, bars, startX, right, sp) && end - s >= 2)
            return greedy;
        even.push_back ({ s, end });
    }
    // Rounding up can use up the bars too early: 9 bars on 4 lines give 3 per line and fill only 3
    // lines, so the greedy result stays.
    return (int32_t) even.size() == lines ? even : greedy;
}

std::pair<int32_t, int32_t> systemTicks (const ScoreSystem& system, const ScoreTiming& timing) noexcept
{
    // A half-open range: the end tick belongs to the next system. Both ends are held to the
    // score's length for a last bar that is not full.
    return { std::min (system.firstBar * timing.ticksPerBar, timing.totalTicks),
             std::min (system.endBar * timing.ticksPerBar, timing.totalTicks) };
}

std::pair<const ScoreEvent*, size_t> eventsIn (const std::vector<ScoreEvent>& events, int32_t from, int32_t to) noexcept
{
    auto byStart = [] (const ScoreEvent& e, int32_t t)
    { return e.start < t; };
    // A binary search, so the events must be sorted by start. An event that began before `from` is
    // left out even if it lasts beyond it.
    const auto first = std::lower_bound (events.begin(), events.end(), from, byStart);
    const auto last = std::lower_bound (first, events.end(), to, byStart);
    // The end iterator must not be dereferenced. The pointer returned otherwise points into the
    // vector and is valid only while that is unchanged.
    if (first == events.end())
        return { nullptr, 0 };
    return { &*first, (size_t) (last - first) };
}

ScoreLayout layOutScore (const LayoutInput& input)
{
    ScoreLayout layout;
    const int32_t bars = barCount (input.timing);
    // With no bars or no voices the layout stays empty; the later steps dereference the voices
    // without checking.
    if (bars <= 0 || input.voices == nullptr)
        return layout;
    const auto onsets = collectOnsets (input);
    const auto widths = measureBars (onsets, input.timing, input.metrics.sp, bars);
    layout.systems = placeSystems (widths, onsets, input);
    layout.contentHeight = measureHeights (layout.systems, input);
    return layout;
}

} // namespace score
