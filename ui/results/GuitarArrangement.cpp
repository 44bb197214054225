/*
 * Turns the display timeline and the chord chain into guitar notes, and those notes into voices
 * for the staff. Slots come first: each pairs a stretch of ticks with a chord and its chosen
 * fingering. The timeline is then converted from bars to ticks and handed to one of two arrangers,
 * picked by score mode, which move pitches into guitar range and set a flag on the notes that
 * belong to the upper voice. GuitarTab keeps the last arrangement under a key and replaces both
 * together, and guitarStaffVoices later splits the notes by that flag, so it depends on the
 * arranger having set it.
 */
#include "ui/results/GuitarArrangement.h"

#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>

namespace score
{
namespace
{
// Ticks in an eighth note, which makes a quarter 24; the fingerstyle figure walks each slot in
// steps of this size.
constexpr int32_t eighth = 12;

// Moves a pitch by whole octaves until it lies in low..high, so 38 in 40..54 becomes 50. The range
// must hold at least twelve pitches, or the second loop could take the result back under low; the
// ranges used here are all wider than that.
int32_t intoRange (int32_t pitch, int32_t low, int32_t high) noexcept
{
    while (pitch < low)
        pitch += 12;
    while (pitch > high)
        pitch -= 12;
    return pitch;
}

// Voice is 0 for chord and picking notes, 1 for the bass and 2 for the melody. A string and fret
// of -1 leave the placing to guitartab::layout.
guitartab::TabNote tabNote (int32_t start, int32_t end, int32_t pitch, int32_t voice, int32_t string, int32_t fret, bool flag)
{
    guitartab::TabNote note;
    note.start = start;
    note.end = end;
    note.pitch = pitch;
    note.voice = voice;
    note.string = string;
    note.fret = fret;
    note.flag = flag;
    return note;
}

struct StringFret
{
    int32_t string = 0, fret = 0;
    int32_t pitch() const noexcept { return guitar::guitarTuning[(size_t) string] + fret; }
};

/** What a slot's shape gives the fingerstyle figure. */
struct FingerPlan
{
    StringFret bass, alternate;
    std::vector<StringFret> picking; // low to high, one to three strings
};

// Lists the sounding strings from low to high and derives the figure from them. A shape with fewer
// than three gives no plan, and the slot then gets no accompaniment. For C major as x32010 the
// bass is the C on string 1; no other low string holds the fifth or the root, so the alternate
// stays the next sounding string, the E on string 2.
std::optional<FingerPlan> fingerPlan (const GuitarSlot& slot)
{
    std::vector<StringFret> pairs;
    for (int32_t s = 0; s < 6; ++s)
        if (slot.shape.frets[(size_t) s] >= 0)
            pairs.push_back ({ s, slot.shape.frets[(size_t) s] });
    if (pairs.size() < 3)
        return std::nullopt;

    const auto& chord = slot.chord;
    const int root = theory::pitchClass (chord.root);
    // The chord's own third tone serves as the fifth, so a diminished chord alternates with its
    // diminished fifth; a perfect fifth stands in when the chord has fewer than three tones.
    const int fifth = theory::pitchClass (chord.root + (chord.count >= 3 ? chord.intervals[2] : 7));
    const auto soundsClass = [] (const StringFret& p, int pc)
    { return theory::pitchClass (p.pitch()) == pc; };

    FingerPlan plan;
    plan.bass = pairs[0];
    plan.alternate = pairs[1];
    // The search begins after the bass string and stops at string 2, which keeps the alternate low
    // and different from the bass. It returns a pointer into pairs, so pairs must not change while
    // the result is in use.
    const auto firstLowSounding = [&] (int pc) -> const StringFret*
    {
        for (size_t i = 1; i < pairs.size(); ++i)
            if (pairs[i].string <= 2 && soundsClass (pairs[i], pc))
                return &pairs[i];
        return nullptr;
    };
    // A tone the bass already sounds is not looked for again. The fifth is preferred, and the root
    // is used when no low string offers the fifth, as when the bass is itself the fifth.
    const StringFret* fifthString = soundsClass (pairs[0], fifth) ? nullptr : firstLowSounding (fifth);
    const StringFret* rootString = soundsClass (pairs[0], root) ? nullptr : firstLowSounding (root);
    if (fifthString != nullptr)
        plan.alternate = *fifthString;
    else if (rootString != nullptr)
        plan.alternate = *rootString;

    // Takes the highest strings but leaves the bass string out: two for a shape of three sounding
    // strings, three for a larger one.
    const size_t count = std::min<size_t> (3, pairs.size() - 1);
    plan.picking.assign (pairs.end() - (std::ptrdiff_t) count, pairs.end());
    return plan;
}

/** The picking string a figure value names: 0 the highest, 1 the second, 2 the third. */
const StringFret& pickingString (const FingerPlan& plan, int value)
{
    const int tn = (int) plan.picking.size();
    // The max calls keep the index in range for short shapes. With two picking strings, value 0
    // gives index 1, while values 1 and 2 both give index 0.
    const int index = value == 0 ? tn - 1 : value == 1 ? std::max (tn, 2) - 2
                                                       : std::max (tn, 3) - 3;
    return plan.picking[(size_t) index];
}

// The picking order of off-beat eighths: simple metres cycle through four, compound metres follow
// the beat's parity and the eighth within the beat.
constexpr std::array<int, 4> simpleFigure { 1, 0, 2, 0 };
// The first index is the beat's parity; the second is 0 for the eighth just after the beat and 1
// for the next one.
constexpr std::array<std::array<int, 2>, 2> compoundFigure { { { 2, 1 }, { 0, 1 } } };

// A note covers its start but not its end, so one that ends at t no longer sounds there. The
// melody has been cut to a single line before this is called, so at most one note can match.
const TimelineTicks* melodyAt (const std::vector<TimelineTicks>& melody, int32_t t)
{
    for (const auto& m : melody)
        if (m.start <= t && t < m.end)
            return &m;
    return nullptr;
}

// Folds one value into the running hash. The result depends on the order of the calls, and the
// unsigned arithmetic wraps by design.
uint64_t mix (uint64_t hash, uint64_t value) noexcept
{
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash * 0xff51afd7ed558ccdull;
}

// Pass -1 for flagged to take every note, 0 for the unflagged ones and 1 for the flagged ones. The
// twelve semitones added here are for notation only; the tab notes keep their sounding pitch.
std::vector<ScoreChord> chordsOf (const std::vector<guitartab::TabNote>& notes, const ScoreTiming& timing, int flagged)
{
    std::vector<NoteSpan> spans;
    for (const auto& n : notes)
        if (flagged < 0 || (int) n.flag == flagged)
            spans.push_back ({ n.start, n.end, n.pitch + 12 });
    return groupIntoChords (spans, timing.totalTicks, timing.compoundMetre, timing.beatTicks);
}

} // namespace

std::vector<GuitarSlot> guitarSlots (const theory::Progression& chain, int key, int mode, int32_t ticksPerBar,
                                     const TonvexProcessor& processor)
{
    std::vector<GuitarSlot> slots;
    const int count = std::clamp ((int) chain.count, 0, theory::maxSlots);
    double bars = 0.0;
    for (int i = 0; i < count; ++i)
    {
        GuitarSlot slot;
        // Both ends are rounded from the running total and not from the slot's own length, so each
        // slot ends on the tick where the next begins and rounding errors do not add up.
        slot.start = barsToTicks (bars, ticksPerBar);
        bars += chain.slots[(size_t) i].bars;
        slot.end = barsToTicks (bars, ticksPerBar);
        slot.rest = chain.slots[(size_t) i].rest;
        slot.chord = theory::slotChord (chain, i, key, mode);
        // The shape is copied out of the shape cache, so the slot owns its fingering.
        slot.shape = guitar::chosenShape (processor, slot.chord);
        slots.push_back (slot);
    }
    return slots;
}

std::vector<GuitarSlot> guitarSlots (const TonvexProcessor& processor, int32_t ticksPerBar)
{
    theory::Progression chain;
    {
        // The lock is held only for the copy. The shape search that follows can take long, and
        // threads waiting on a spin lock stay busy.
        const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
        chain = processor.progression;
    }
    const int key = theory::pitchClass ((int) processor.param.key->load());
    const int mode = std::clamp ((int) processor.param.mode->load(), 0, theory::numModes - 1);
    return guitarSlots (chain, key, mode, ticksPerBar, processor);
}

std::vector<TimelineTicks> timelineInTicks (const std::vector<offline::ArrangementNote>& timeline, const ScoreTiming& timing)
{
    std::vector<TimelineTicks> notes;
    notes.reserve (timeline.size());
    for (const auto& n : timeline)
    {
        const int32_t start = barsToTicks (n.start, timing.ticksPerBar);
        if (start >= timing.totalTicks)
            continue;
        const int32_t roundedEnd = barsToTicks (n.end, timing.ticksPerBar);
        // A note too short to survive the rounding still gets one tick. Since start lies before
        // the end of the score, that tick fits too.
        const int32_t end = roundedEnd <= start ? start + 1 : std::min (roundedEnd, timing.totalTicks);
        notes.push_back ({ start, end, n.pitch, n.melody ? 2 : (int32_t) n.part });
    }
    return notes;
}

// Keeps parts 0 and 1 and leaves the melody out. Chords share one octave shift, so their spacing
// survives except where a single note must still be folded into range.
std::vector<guitartab::TabNote> arrangeTablature (const std::vector<TimelineTicks>& notes)
{
    std::vector<int32_t> chordPitches;
    for (const auto& n : notes)
        if (n.part == 0)
            chordPitches.push_back (n.pitch);
    int32_t shift = 0;
    // The middle chord pitch is brought as near to 59 as whole octaves allow: a middle of 72 gives
    // -13 / 12, rounded to -1, so the shift is -12. With no chord notes there is no middle element
    // to read, and the shift stays 0.
    if (!chordPitches.empty())
    {
        const auto middle = chordPitches.begin() + (std::ptrdiff_t) (chordPitches.size() / 2);
        std::nth_element (chordPitches.begin(), middle, chordPitches.end());
        shift = 12 * (int32_t) std::round ((59.0 - (double) *middle) / 12.0);
    }

    std::vector<guitartab::TabNote> tab;
    for (const auto& n : notes)
    {
        if (n.part == 0)
            tab.push_back (tabNote (n.start, n.end, intoRange (n.pitch + shift, 47, 69), 0, -1, -1, false));
        else if (n.part == 1)
            tab.push_back (tabNote (n.start, n.end, intoRange (n.pitch, 40, 54), 1, -1, -1, false));
    }
    guitartab::layout (tab);
    return tab;
}

// Tries seven shifts and scores each: 10 for a pitch in 55..72, 3 for one in the wider 52..76,
// less one point per octave moved. A lone 79 scores 8 at -24 and 9 at -12, so it moves down one
// octave. On a tie the lower shift, tried first, wins. An empty melody gives 0, as every other
// shift scores below zero.
int32_t melodyOctaveShift (const std::vector<int32_t>& pitches)
{
    int32_t bestShift = 0;
    int bestScore = 0;
    bool first = true;
    for (int32_t shift : { -36, -24, -12, 0, 12, 24, 36 })
    {
        int score = -std::abs (shift) / 12;
        for (int32_t pitch : pitches)
        {
            const int32_t p = pitch + shift;
            if (p >= 55 && p <= 72)
                score += 10;
            else if (p >= 52 && p <= 76)
                score += 3;
        }
        if (first || score > bestScore)
        {
            bestScore = score;
            bestShift = shift;
            first = false;
        }
    }
    return bestShift;
}

std::vector<guitartab::TabNote> arrangeFingerstyle (const std::vector<TimelineTicks>& notes, const std::vector<GuitarSlot>& slots,
                                                    const ScoreTiming& timing)
{
    std::vector<TimelineTicks> melody;
    for (const auto& n : notes)
        if (n.part == 2)
            melody.push_back (n);
    // The trimming below compares neighbours and so needs the notes in order of start.
    std::stable_sort (melody.begin(), melody.end(), [] (const TimelineTicks& a, const TimelineTicks& b)
                      { return a.start < b.start; });
    // Cuts each note where the next begins, which leaves a single line. When several share a
    // start, all but the last shrink to no length and are removed below.
    for (size_t i = 0; i + 1 < melody.size(); ++i)
        melody[i].end = std::min (melody[i].end, melody[i + 1].start);
    melody.erase (std::remove_if (melody.begin(), melody.end(), [] (const TimelineTicks& m)
                                  { return m.end <= m.start; }),
                  melody.end());

    std::vector<int32_t> melodyPitches;
    for (const auto& m : melody)
        melodyPitches.push_back (m.pitch);
    const int32_t shift = melodyOctaveShift (melodyPitches);
    // The common shift comes first to keep the melody's contour; only pitches still outside 52..76
    // are folded on their own.
    for (auto& m : melody)
        m.pitch = intoRange (m.pitch + shift, 52, 76);
    const bool hasMelody = !melody.empty();

    std::vector<guitartab::TabNote> tab;
    for (const auto& m : melody)
        tab.push_back (tabNote (m.start, m.end, m.pitch, 2, -1, -1, true));

    // The lower limits keep the divisions and remainders below from dividing by zero.
    const int32_t ticksPerBar = std::max (timing.ticksPerBar, 1);
    const int32_t beatTicks = std::max (timing.beatTicks, 1);
    const int32_t beatsInBar = std::max (ticksPerBar / beatTicks, 1);

    for (const auto& slot : slots)
    {
        if (slot.rest || slot.chord.count <= 0 || !slot.shape.valid)
            continue;
        const auto plan = fingerPlan (slot);
        if (!plan)
            continue;

        const int32_t stop = std::min (slot.end, timing.totalTicks);
        // Counted per slot, so the picking figure starts afresh with each chord.
        int offBeatCount = 0;
        for (int32_t t = slot.start; t < stop; t += eighth)
        {
            const int32_t r = t % ticksPerBar;
            const int32_t beat = r / beatTicks;
            const int32_t offset = r % beatTicks;
            const auto* sounding = hasMelody ? melodyAt (melody, t) : nullptr;

            // Bass notes fall on beats and on the slot's first step, even between beats, so that a
            // new chord is grounded at once.
            if (offset == 0 || t == slot.start)
            {
                // In a bar of four beats, beats 0 and 2 take the bass string and 1 and 3 the
                // alternate. In a bar of three, only beat 0 takes the bass string unless a slot
                // starts later.
                const bool onBassString = beat == 0 || t == slot.start || beat * 2 == beatsInBar;
                const auto& string = onBassString ? plan->bass : plan->alternate;
                const int32_t length = std::min (beatTicks - offset, slot.end - t);
                // A bass note must lie at least three semitones under the sounding melody: below a
                // melody note of 60, a 57 is kept and a 58 left out.
                const bool underMelody = sounding != nullptr && string.pitch() >= sounding->pitch - 2;
                if (!underMelody)
                    tab.push_back (hasMelody ? tabNote (t, t + length, string.pitch(), 1, -1, -1, false)
                                             : tabNote (t, t + length, string.pitch(), 1, string.string, string.fret, false));
                // Without a melody, the top picking string joins the first bass note, so the upper
                // voice begins together with the chord.
                if (!hasMelody && t == slot.start)
                {
                    const auto& top = plan->picking.back();
                    tab.push_back (tabNote (t, t + std::min (eighth, slot.end - t), top.pitch(), 0, top.string, top.fret, true));
                }
                continue;
            }

            // In compound time an even beat picks the third and then the second string from the
            // top, an odd beat the top and then the second. Simple time runs through second, top,
            // third, top.
            const int value = timing.compoundMetre ? compoundFigure[(size_t) (beat % 2)][offset < 2 * eighth ? 0 : 1]
                                                   : simpleFigure[(size_t) (offBeatCount % 4)];
            // Advances before the tests that may skip this step, so a left-out note does not shift
            // the rest of the figure.
            ++offBeatCount;
            const int32_t length = std::min (slot.end - t, eighth);
            const auto& string = pickingString (*plan, value);
            if (!hasMelody)
            {
                tab.push_back (tabNote (t, t + length, string.pitch(), 0, string.string, string.fret, true));
                continue;
            }
            // Where a melody note starts, its attack takes the place of the picked note.
            if (std::any_of (melody.begin(), melody.end(), [t] (const TimelineTicks& m)
                             { return m.start == t; }))
                continue;
            int32_t pitch = string.pitch();
            if (sounding != nullptr)
            {
                // The picking strings run from low to high, so the last match is the highest
                // string at least three semitones under the melody. With strings at 55, 60 and 64
                // under a melody of 64, 60 is chosen.
                const StringFret* below = nullptr;
                for (const auto& p : plan->picking)
                    if (p.pitch() < sounding->pitch - 2)
                        below = &p;
                if (below == nullptr)
                    continue;
                pitch = below->pitch();
            }
            tab.push_back (tabNote (t, t + length, pitch, 0, -1, -1, false));
        }
    }

    // These notes already carry the strings and frets of the chosen shape, so the solver is not
    // run and they only need sorting.
    if (!hasMelody)
    {
        std::stable_sort (tab.begin(), tab.end(), [] (const guitartab::TabNote& a, const guitartab::TabNote& b)
                          { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });
        return tab;
    }
    guitartab::layout (tab);
    // Set again from the voice once the layout is done, so that the melody alone goes to the upper
    // staff voice.
    for (auto& n : tab)
        n.flag = n.voice == 2;
    return tab;
}

// The slots matter to fingerstyle alone; tablature is built from the timeline.
std::vector<guitartab::TabNote> arrangeGuitar (const std::vector<offline::ArrangementNote>& timeline,
                                               const std::vector<GuitarSlot>& slots, const ScoreTiming& timing, int scoreMode)
{
    const auto notes = timelineInTicks (timeline, timing);
    if (scoreMode == tablatureMode)
        return arrangeTablature (notes);
    if (scoreMode == fingerstyleMode)
        return arrangeFingerstyle (notes, slots, timing);
    return {};
}

uint64_t guitarTabKey (uint64_t timelineSignature, const ScoreTiming& timing, const std::vector<GuitarSlot>& slots, int scoreMode)
{
    uint64_t hash = mix (0x243f6a8885a308d3ull, timelineSignature);
    // Going through uint32_t keeps a negative number from filling the upper half of the word: a
    // muted fret of -1 enters as 0xffffffff.
    hash = mix (hash, (uint64_t) (uint32_t) timing.totalTicks);
    hash = mix (hash, (uint64_t) (uint32_t) timing.ticksPerBar);
    hash = mix (hash, (uint64_t) (uint32_t) timing.beatTicks);
    for (const auto& slot : slots)
    {
        hash = mix (hash, (uint64_t) (uint32_t) slot.start);
        hash = mix (hash, (uint64_t) (uint32_t) slot.end);
        hash = mix (hash, slot.rest ? 1u : 0u);
        for (int32_t fret : slot.shape.frets)
            hash = mix (hash, (uint64_t) (uint32_t) fret);
    }
    hash = mix (hash, (uint64_t) (uint32_t) scoreMode);
    // An unused GuitarTab holds key 0, so a real key must differ from it or the first update would
    // be taken for up to date.
    return hash == 0 ? 1 : hash;
}

// The timeline's notes are not hashed here, so the caller must pass a new signature whenever they
// change. The key is stored after the rebuild, so an exception in between leaves the old key in
// place.
bool GuitarTab::update (const std::vector<offline::ArrangementNote>& timeline, uint64_t timelineSignature,
                        const std::vector<GuitarSlot>& slots, const ScoreTiming& timing, int scoreMode)
{
    const auto key = guitarTabKey (timelineSignature, timing, slots, scoreMode);
    if (key == tabKey)
        return false;
    tabNotes = arrangeGuitar (timeline, slots, timing, scoreMode);
    tabKey = key;
    return true;
}

std::vector<StaffVoice> guitarStaffVoices (const std::vector<guitartab::TabNote>& tabNotes, const ScoreTiming& timing,
                                           int scoreMode, float sp, std::optional<int32_t> playTick)
{
    std::vector<StaffVoice> voices;
    if (scoreMode == tablatureMode)
    {
        StaffVoice voice;
        voice.events = buildVoiceEvents (chordsOf (tabNotes, timing, -1), timing, playTick);
        voice.treble = true;
        voice.stemDirection = 0;
        voice.restOffset = 0.0f;
        voices.push_back (std::move (voice));
    }
    else if (scoreMode == fingerstyleMode)
    {
        StaffVoice upper;
        upper.events = buildVoiceEvents (chordsOf (tabNotes, timing, 1), timing, playTick);
        upper.treble = true;
        upper.stemDirection = 1;
        // The two voices move their rests two staff spaces in opposite directions, which keeps
        // them apart.
        upper.restOffset = -2.0f * sp;
        StaffVoice lower;
        lower.events = buildVoiceEvents (chordsOf (tabNotes, timing, 0), timing, playTick);
        lower.treble = true;
        lower.stemDirection = -1;
        lower.restOffset = 2.0f * sp;
        voices.push_back (std::move (upper));
        voices.push_back (std::move (lower));
    }
    // Other score modes leave the list empty.
    return voices;
}

} // namespace score
