/*
 * Turns timed pitches into written chords and rests in two stages, and spells single pitches
 * separately. groupIntoChords gathers note spans by onset and snaps their ends to a rhythmic grid;
 * buildVoiceEvents walks those chords, fills the gaps with rests and hands both to
 * splitAtBarLines, which picks note values through valueFits. The stages share no state beyond
 * their arguments, but the second relies on chords ordered by start. spellChordTone handles one
 * pitch at a time and falls back to the key when no chord explains it.
 */
#include "ui/results/ScoreVoices.h"

#include <map>

namespace score
{
namespace
{
// Positions beyond this many ticks (tens of thousands of bars) are kept here, so that the tick
// arithmetic of the score can never overflow, whatever a damaged timeline holds.
constexpr double tickLimit = 1.0e8;

int32_t roundedQuotient (int32_t value, int32_t divisor) noexcept
{
    return (int32_t) std::round ((double) value / (double) divisor);
}

bool isTripletRemainder (int32_t value, int32_t beatTicks) noexcept
{
    const int32_t remainder = value % beatTicks;
    return remainder == 8 || remainder == 16;
}

// Whether a value of `row` may be written at `pos` (r ticks into its bar) in a piece ending at segEnd.
bool valueFits (const NoteValue& row, int32_t pos, int32_t segEnd, bool isRest, const ScoreTiming& timing,
                const std::set<int32_t>& tripletBeats) noexcept
{
    const int32_t d = row.ticks;
    const int32_t bar = timing.ticksPerBar, beat = timing.beatTicks, half = bar / 2;
    const int32_t r = pos % bar;
    if (d > segEnd - pos || d > bar)
        return false;

    // A dotted value starts where its undotted value could; in a compound metre, whose beat is itself
    // dotted, also on any beat (else a dotted quarter on the second beat of 6/8 would be cut in four).
    const int32_t base = row.dotted ? d * 2 / 3 : d;
    const bool dottedOnCompoundBeat = row.dotted && timing.compoundMetre && r % beat == 0;
    // A dotted eighth has base 12, so it may start at tick 12 of the bar but not at 6; the min
    // holds values longer than a beat to beat starts.
    if (row.triplet ? (r % d != 0) : (r % std::min (base, beat) != 0 && !dottedOnCompoundBeat))
        return false;

    // Keeps the middle of a four-beat bar visible: a half note at tick 24 would end at 72, past
    // 48, so a quarter is written there first. A value that starts the bar may still cross.
    const bool fourBeatBar = bar == 4 * beat;
    if (fourBeatBar && r > 0 && r < half && r + d > half)
        return false;

    if (!row.triplet)
    {
        if (isRest)
        {
            if (row.dotted && !timing.compoundMetre)
                return false;
            const bool crossesBeat = r / beat != (r + d - 1) / beat;
            if (crossesBeat)
            {
                const bool fromBarOrMiddle = r == 0 || (fourBeatBar && r == half);
                if (!fromBarOrMiddle || (r + d) % beat != 0)
                    return false;
            }
        }
        else if (r / beat != (r + d - 1) / beat && r % beat != 0)
        {
            // A dotted eighth at tick 12 would run to 30, over the beat at 24. It is refused, and
            // the sound is written as an eighth tied to a sixteenth.
            return false;
        }
    }

    // A beat marked as triplet takes triplet values that end inside it, or plain values that begin
    // with it and last whole beats. Other beats refuse triplet values.
    const int32_t q = pos / beat, s = pos % beat;
    if (tripletBeats.count (q) != 0)
        return row.triplet ? s + d <= beat : (s == 0 && d % beat == 0);
    return !row.triplet;
}
} // namespace

int32_t barsToTicks (double bars, int32_t ticksPerBar) noexcept
{
    const double ticks = bars * (double) ticksPerBar;
    // A NaN would pass through the clamp, and converting it to an integer is undefined, so it is
    // caught first; infinities are left to the clamp.
    if (std::isnan (ticks))
        return 0;
    return (int32_t) std::round (juce::jlimit (-tickLimit, tickLimit, ticks));
}

std::vector<ScoreChord> groupIntoChords (const std::vector<NoteSpan>& spans, int32_t totalTicks,
                                         bool compoundMetre, int32_t beatTicks)
{
    std::vector<ScoreChord> chords;
    if (beatTicks <= 0)
        return chords;

    std::map<int32_t, size_t> chordAtStart;
    for (const auto& span : spans)
    {
        if (span.start >= totalTicks || span.start < 0)
            continue;
        auto [found, isNew] = chordAtStart.emplace (span.start, chords.size());
        if (isNew)
        {
            chords.emplace_back();
            chords.back().start = span.start;
        }
        auto& chord = chords[found->second];
        chord.end = std::max (chord.end, std::min (span.end, totalTicks));
        if (std::find (chord.pitches.begin(), chord.pitches.end(), span.pitch) == chord.pitches.end())
            chord.pitches.push_back (span.pitch);
    }
    // The grid pass below reads the next element's start as the next onset, so arrival order will
    // not do.
    std::stable_sort (chords.begin(), chords.end(),
                      [] (const ScoreChord& a, const ScoreChord& b)
                      { return a.start < b.start; });

    std::set<int32_t> tripletBeats, thirtySecondBeats;
    for (const auto& chord : chords)
    {
        if (!compoundMetre && isTripletRemainder (chord.start, beatTicks))
            tripletBeats.insert (chord.start / beatTicks);
        if (chord.start % 6 == 3)
            thirtySecondBeats.insert (chord.start / beatTicks);
    }

    for (size_t i = 0; i < chords.size(); ++i)
    {
        auto& chord = chords[i];
        const int32_t next = i + 1 < chords.size() ? chords[i + 1].start : totalTicks;
        const int32_t e = std::min (chord.end, next);
        // The beat holding the last sounding tick picks the grid: an end at 24 belongs to the beat
        // 0 to 23. A triplet onset in that beat outranks a thirty-second onset.
        const int32_t lastBeat = std::max (e - 1, chord.start) / beatTicks;
        const int32_t grid = tripletBeats.count (lastBeat) != 0 ? 8
            : thirtySecondBeats.count (lastBeat) != 0           ? 3
                                                                : 6;
        int32_t end = roundedQuotient (e, grid) * grid;
        // A very short note can round down to its own start: 0 to 2 on a grid of 6 gives 0, and is
        // then written as 6 ticks.
        if (end <= chord.start)
            end = chord.start + grid;
        // Closes gaps too small to write: a chord ending at 24 before one at 27, on a grid of 6,
        // is drawn out to 27. The difference is negative when rounding passed the next onset,
        // which pulls the end back as well.
        if (next - end < grid)
            end = next;
        chord.end = std::min (end, next);
    }
    return chords;
}

void splitAtBarLines (std::vector<ScoreEvent>& events, int32_t start, int32_t end,
                      const std::vector<int32_t>& pitches, const ScoreTiming& timing,
                      const std::set<int32_t>& tripletBeats)
{
    if (timing.ticksPerBar <= 0 || timing.beatTicks <= 0 || start < 0)
        return;
    const bool isRest = pitches.empty();
    const size_t firstAppended = events.size();
    int32_t pos = start;
    while (pos < end)
    {
        const int32_t segEnd = std::min (end, (pos / timing.ticksPerBar + 1) * timing.ticksPerBar);
        if (isRest && pos % timing.ticksPerBar == 0 && segEnd - pos == timing.ticksPerBar)
        {
            ScoreEvent rest;
            rest.start = pos;
            // In 3/4 this rest lasts 72 ticks though its value row is the 96-tick whole, so its
            // length must be read from the event, not from the value.
            rest.length = timing.ticksPerBar;
            rest.value = &noteValues[0];
            rest.wholeBarRest = true;
            events.push_back (std::move (rest));
            pos = segEnd;
            continue;
        }
        while (pos < segEnd)
        {
            const NoteValue* chosen = nullptr;
            for (const auto& row : noteValues)
                if (valueFits (row, pos, segEnd, isRest, timing, tripletBeats))
                {
                    chosen = &row;
                    break;
                }
            if (chosen == nullptr)
            {
                ++pos; // no value can write this tick: it is skipped
                continue;
            }
            ScoreEvent event;
            event.start = pos;
            event.length = chosen->ticks;
            event.value = chosen;
            event.pitches = pitches;
            events.push_back (std::move (event));
            pos += chosen->ticks;
        }
    }
    if (!isRest)
        for (size_t i = firstAppended; i + 1 < events.size(); ++i)
            events[i].tieToNext = true;
}

std::vector<ScoreEvent> buildVoiceEvents (const std::vector<ScoreChord>& chords, const ScoreTiming& timing,
                                          std::optional<int32_t> playTick)
{
    std::vector<ScoreEvent> events;
    if (timing.ticksPerBar <= 0 || timing.beatTicks <= 0)
        return events;

    // Ends count here as well as starts: a note from 0 to 16 followed by a rest can be written
    // exactly only if its beat is treated as a triplet.
    std::set<int32_t> tripletBeats;
    if (!timing.compoundMetre)
        for (const auto& chord : chords)
            for (const int32_t tick : { chord.start, chord.end })
                if (tick >= 0 && isTripletRemainder (tick, timing.beatTicks))
                    tripletBeats.insert (tick / timing.beatTicks);

    const std::vector<int32_t> noPitches;
    int32_t pos = 0;
    for (const auto& chord : chords)
    {
        if (pos < chord.start)
            splitAtBarLines (events, pos, chord.start, noPitches, timing, tripletBeats);
        splitAtBarLines (events, std::max (pos, chord.start), chord.end, chord.pitches, timing, tripletBeats);
        pos = std::max (pos, chord.end);
    }
    if (pos < timing.totalTicks)
        splitAtBarLines (events, pos, timing.totalTicks, noPitches, timing, tripletBeats);

    if (playTick.has_value())
        for (auto& event : events)
            if (!event.pitches.empty() && *playTick >= event.start && *playTick < event.start + event.length)
                event.sounding = true;
    return events;
}

namespace
{
// The letter offset above the root of the chord tone i with interval m (modulo 12).
int toneLetterOffset (const theory::Chord& chord, int i, int m) noexcept
{
    // The tone's place in the chord picks the letter and the interval refines it: as second tone,
    // 2 semitones give a second, 3 or 4 a third, 5 a fourth.
    switch (i)
    {
        case 0: return 0;
        case 1: return m <= 2 ? 1 : (m >= 5 ? 3 : 2);
        case 2: return m == 9 ? 5 : (m <= 9 ? 4 : 6);
        case 3:
            // Nine semitones are a diminished seventh when the chord also has intervals 3 and 6,
            // so a root C gives B double flat there; otherwise the tone is a sixth and takes A.
            if (m == 9)
                return chord.intervals[1] == 3 && chord.intervals[2] == 6 ? 6 : 5; // diminished seventh
            return m <= 9 ? 4 : 6;
        default: return m <= 3 ? 1 : m <= 6 ? 3
            : m <= 9                        ? 5
                                            : 6;
    }
}
} // namespace

SpelledPitch spellChordTone (const std::vector<ChordSpan>& spans, const KeySignature& key, bool preferFlats,
                             int pitch, int32_t tick) noexcept
{
    const int pc = floorMod (pitch, 12);
    const int octave = floorDiv (pitch, 12);

    const ChordSpan* span = nullptr;
    for (const auto& candidate : spans)
        if (candidate.start <= tick && tick < candidate.end && candidate.rootLetter >= 0 && candidate.rootLetter < 7)
        {
            span = &candidate;
            break;
        }

    if (span != nullptr)
    {
        const auto& chord = span->chord;
        const int root = floorMod (chord.root, 12);
        int k = -1;
        const int count = juce::jlimit (0, theory::maxChordTones, (int) chord.count);
        for (int i = 0; i < count && k < 0; ++i)
            if (floorMod (root + chord.intervals[(size_t) i], 12) == pc)
                k = toneLetterOffset (chord, i, floorMod (chord.intervals[(size_t) i], 12));
        if (k < 0 && chord.bass >= 0 && floorMod (chord.bass, 12) == pc)
        {
            // Indexed by semitones above the root, for a bass that is no chord tone: C under a D
            // chord is 10 above D, offset 6, which leads from letter D round to C.
            static constexpr std::array<int, 12> bassLetterOffset { 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6 };
            k = bassLetterOffset[(size_t) floorMod (pc - root, 12)];
        }
        if (k >= 0)
        {
            const int letter = (span->rootLetter + k) % 7;
            // B sharp as the third of G sharp major, pitch 60: 0 - 11 is -11, m becomes -1 and the
            // alteration +1. The step is 6 + 7 * (5 - 1) - 7 = 27, one below middle C at 28.
            const int a = pc - naturalPitchClass[(size_t) letter];
            const int m = floorDiv (a + 6, 12); // brings a - 12 m into -6 .. +5
            const int alteration = a - 12 * m;
            if (std::abs (alteration) <= 2)
                return { letter + 7 * (octave + m) - 7, alteration };
        }
    }

    auto spelled = spellPitch (pitch, key, preferFlats);
    if (spelled.accidental == keyAccidental)
        spelled.accidental = key[(size_t) floorMod (spelled.step, 7)];
    return spelled;
}

} // namespace score
