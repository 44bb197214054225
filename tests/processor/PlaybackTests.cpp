/*
 * Plays the processor through the harness and checks the MIDI it gives back: timing, channels,
 * transport changes, parameter edits and malformed host data. Tests usually set parameters,
 * compose the melody if they need one, start the host's or the processor's own transport, run
 * blocks, and then look at the recorded events and the processor's published state. Edits and
 * stops take effect in the next processed block, which is why more samples are run before silence
 * is checked. With the transport at 120 BPM and 48000 Hz a quarter lasts 24000 samples, the figure
 * behind most positions here. The last test checks the metre rules without a processor.
 */
#include "tests/processor/PlaybackHarness.h"

#include "core/Players.h"
#include "processor/PlaybackRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace playbacktests
{
using playtest::Event;
using playtest::Harness;
using deliverable::Kind;
using deliverable::kindName;

namespace
{
constexpr double rate = 48000.0;
// 1/24000. Valid only where the transport runs at 120 BPM; the test at 240 BPM works out its own
// factor.
constexpr double quartersPerSample = 120.0 / (60.0 * rate); // at 120 BPM


// The chain is shared with the processor under this lock, so it is replaced as a whole while the
// lock is held.
void setChain (TonvexProcessor& p, const theory::Progression& chain)
{
    const juce::SpinLock::ScopedLockType sl (p.progressionLock);
    p.progression = chain;
}

// Keeps starts and ends alike. A note-on with velocity 0 counts as an end and is kept too.
std::vector<Event> onChannel (const std::vector<Event>& events, int channel)
{
    std::vector<Event> out;
    for (const auto& e : events)
        if ((e.isNoteOn() || e.isNoteOff()) && e.channel() == channel)
            out.push_back (e);
    return out;
}

std::vector<Event> noteOns (const std::vector<Event>& events)
{
    std::vector<Event> out;
    for (const auto& e : events)
        if (e.isNoteOn())
            out.push_back (e);
    return out;
}

// Every event of `a` has one of `b` with the same bytes within a sample, and the other way round.
void expectSameEvents (const std::vector<Event>& a, const std::vector<Event>& b, const std::string& what)
{
    // Does not stop the comparison, so the differing events are still listed below.
    EXPECT_EQ (a.size(), b.size()) << what;
    // A multimap, since the same bytes recur whenever a note is repeated.
    std::multimap<std::tuple<int, int, int>, juce::int64> pool;
    for (const auto& e : b)
        pool.emplace (std::make_tuple (e.status, e.data1, e.data2), e.sample);
    int unmatched = 0;
    for (const auto& e : a)
    {
        // Among the events with equal bytes, the nearest one at most one sample away is taken;
        // `to` stands for no match. The one sample leaves room for rounding a position to a
        // sample.
        auto [from, to] = pool.equal_range (std::make_tuple (e.status, e.data1, e.data2));
        auto best = to;
        for (auto it = from; it != to; ++it)
            if (std::abs (it->second - e.sample) <= 1 && (best == to || std::abs (it->second - e.sample) < std::abs (best->second - e.sample)))
                best = it;
        if (best == to)
        {
            // Only the first four are printed, while the count goes on for the check at the end.
            if (++unmatched < 5)
                ADD_FAILURE() << what << ": no match for status " << e.status << " note " << e.data1 << " at " << e.sample;
        }
        else
        {
            // A matched event is used up, so that two events of one run cannot both be matched by
            // a single event of the other.
            pool.erase (best);
        }
    }
    EXPECT_EQ (unmatched, 0) << what;
    // What is left in the pool has no partner in the first run.
    int left = 0;
    for (const auto& [bytes, sample] : pool)
        if (++left < 5)
            ADD_FAILURE() << what << ": extra status " << std::get<0> (bytes) << " note " << std::get<1> (bytes) << " at " << sample;
}

// Turns on the melody and the drums with many notes. The melody settings matter when a melody is
// composed, so the tests call regenerateMelody() after this.
void denseSettings (Harness& h)
{
    h.set ("autoMelody", 1.0f);
    h.set ("drumsOn", 1.0f);
    h.set ("drumComplexity", 0.9f);
    h.set ("melIntensity", 1.0f);
    h.set ("melComplexity", 1.0f);
}
} // namespace

//==============================================================================
// Block sizes

class PlaybackBlockSizes : public ::testing::TestWithParam<Kind>
{
};

TEST_P (PlaybackBlockSizes, BlockSizeDoesNotChangeTheEvents)
{
    // The same three seconds of the default chain with melody and drums, host-followed, in blocks of
    // 1, 17, 512 and 4096 samples (the last larger than the 512 announced): the same events at the
    // same absolute samples.
    std::vector<std::vector<Event>> results;
    // 512 comes first because its result is the reference for the other three.
    for (const int size : { 512, 1, 17, 4096 })
    {
        Harness h (GetParam(), 512, rate);
        denseSettings (h);
        h.processor().regenerateMelody();
        h.hostPlays (0.0);
        // 144000 samples are 6 quarters, so the run crosses a bar line.
        h.run ((juce::int64) (rate * 3.0), { size });
        h.hostStops();
        // The stop is seen only by a processed block, which then ends the notes still sounding.
        h.run (4096, { size });
        playtest::expectWellFormed (h.events);
        EXPECT_TRUE (playtest::sounding (h.events).empty()) << size;
        results.push_back (playtest::notesOnly (h.events));
    }
    // Two nearly empty runs would also agree, so the reference has to contain a fair number of
    // events.
    ASSERT_GT (results[0].size(), 40u);
    expectSameEvents (results[1], results[0], "1 against 512");
    expectSameEvents (results[2], results[0], "17 against 512");
    expectSameEvents (results[3], results[0], "4096 against 512");
}

INSTANTIATE_TEST_SUITE_P (BothDeliverables, PlaybackBlockSizes, ::testing::Values (Kind::application, Kind::plugin),
                          [] (const auto& testCase)
                          { return std::string (kindName (testCase.param)); });

//==============================================================================
// Parts and channels

TEST (Playback, PartsPlayOnTheirChannelsAndOnlyTheApplicationDrums)
{
    for (const auto kind : { Kind::application, Kind::plugin })
    {
        Harness h (kind, 512, rate);
        denseSettings (h);
        h.processor().regenerateMelody();
        h.hostPlays (0.0);
        // Eight quarters, or two bars, enough for each part to be heard.
        h.run ((juce::int64) (rate * 4.0));
        const auto ons = noteOns (h.events);
        std::map<int, int> perChannel;
        for (const auto& e : ons)
            ++perChannel[e.channel()];
        // Channels 1, 2, 3 and 10 are the defaults for chords, bass, melody and drums.
        EXPECT_GT (perChannel[1], 0) << kindName (kind);
        EXPECT_GT (perChannel[2], 0) << kindName (kind);
        EXPECT_GT (perChannel[3], 0) << kindName (kind);
        // Holds in both directions: the application must send drums and the plugin must not,
        // although drums are switched on in both.
        EXPECT_EQ (perChannel[10] > 0, kind == Kind::application) << kindName (kind);
        // Reading a missing channel above inserts it with a count of 0. That does no harm here, as
        // only the allowed channels were read.
        for (const auto& [channel, count] : perChannel)
            EXPECT_TRUE (channel == 1 || channel == 2 || channel == 3 || channel == 10) << channel;
    }
}

TEST (Playback, StraightStylesLandOnTheirStepGrid)
{
    // Styles without swing or offsets: every chord and bass note starts on a step of its pattern.
    int checked = 0;
    const auto& styles = theory::builtinStyles();
    for (int index = 0; index < (int) styles.size(); ++index)
    {
        const auto& style = styles[(size_t) index];
        // A pattern qualifies only if nothing moves its notes off the grid: no swing of the style
        // or the pattern, no offset on any note. Patterns marked `once` are left out as well.
        const auto straight = [&style] (const theory::Pattern& pattern)
        {
            if (style.swung || pattern.swung == 1 || pattern.once)
                return false;
            for (const auto& step : pattern.steps)
                for (const auto& note : step.notes)
                    if (note.offset != 0.0f)
                        return false;
            return true;
        };
        // The harness reports 4/4, so only styles with a bar of four quarters are compared.
        if (!straight (style.chords) || !straight (style.bass) || std::abs (style.barBeats - 4.0) > 1e-9)
            continue;

        Harness h (Kind::plugin, 512, rate);
        h.set ("style", (float) index);
        h.set ("swing", 0.0f);
        h.hostPlays (0.0);
        h.run ((juce::int64) (rate * 4.0));
        for (const auto& [channel, pattern] : { std::make_pair (1, &style.chords), std::make_pair (2, &style.bass) })
        {
            // Step lengths are in quarters: a step of 0.25 takes 6000 samples.
            const double stepSamples = pattern->stepLength / quartersPerSample;
            for (const auto& e : noteOns (onChannel (h.events, channel)))
            {
                const double steps = (double) e.sample / stepSamples;
                // The distance to the nearest step, turned back into samples. With steps of 6000,
                // a note at 12000 is exactly on step 2, while one at 12001 is a whole sample off
                // and fails. Below half a sample, only the rounding of a step that falls between
                // two samples is accepted.
                EXPECT_LT (std::abs (steps - std::round (steps)) * stepSamples, 0.5)
                    << style.name << " channel " << channel << " at " << e.sample;
            }
        }
        ++checked;
    }
    // Makes sure the filter left some styles to check.
    EXPECT_GT (checked, 3);
}

//==============================================================================
// Transport

TEST (Playback, NothingSoundsAfterStopJumpOrEdits)
{
    for (const auto kind : { Kind::application, Kind::plugin })
    {
        Harness h (kind, 512, rate);
        denseSettings (h);
        auto& p = h.processor();
        p.regenerateMelody();

        h.hostPlays (0.0);
        // Lengths that are not whole beats, so each change is likely to meet notes that are still
        // sounding. 1.3 seconds reach quarter 2.6, and the jump then goes back to 1.5.
        h.run ((juce::int64) (rate * 1.3));
        h.hostPlays (1.5); // back
        h.run ((juce::int64) (rate * 1.1));
        h.hostPlays (37.25); // forward
        h.run ((juce::int64) (rate * 0.7));
        // The new anchor is the position already reached, at 2 quarters per second: 0.7 seconds
        // after 37.25 gives 38.65. The tempo changes without a jump.
        h.hostPlays (h.hostStartPpq + (double) (h.clock - h.hostStartClock) * 2.0 / rate, 90.0); // tempo
        h.run ((juce::int64) (rate * 0.9));
        // Choice 2 is 3/4, which overrides the 4/4 that the host goes on reporting.
        h.set ("timeSig", 2.0f); // metre
        h.run ((juce::int64) (rate * 0.9));
        h.set ("key", 5.0f); // key
        h.run ((juce::int64) (rate * 0.9));
        setChain (p, playtest::chainOf (3, 0.5)); // chain
        h.run ((juce::int64) (rate * 0.9));
        h.hostStops();
        h.run (2048);

        // Also catches a change that restarts a note without ending it first, which the final
        // silence alone would hide.
        playtest::expectWellFormed (h.events);
        EXPECT_TRUE (playtest::sounding (h.events).empty()) << kindName (kind);
        // The processor's own record must agree with the events: no held notes, slot -1 for none
        // playing, and transport off.
        EXPECT_EQ (p.heldNotes.size(), 0);
        EXPECT_EQ (p.playingSlot.load(), -1);
        EXPECT_FALSE (p.transportPlaying.load());
    }
}

TEST (Playback, HostAndOwnTransportPlaceSlotsAlike)
{
    // Plays the same stretch under either transport and returns the slot changes, seen at block
    // ends, and the notes.
    const auto slotStarts = [] (bool host)
    {
        Harness h (Kind::plugin, 512, rate);
        h.set ("sync", host ? 1.0f : 0.0f);
        if (host)
            h.hostPlays (0.0);
        else
            h.processor().ownPlaying.store (true);
        std::vector<std::pair<juce::int64, int>> changes;
        // -1 means that no slot plays, so -2 differs from any reported slot and the first block is
        // recorded.
        int last = -2;
        // 665600 samples, about 27.7 quarters or nearly seven bars, so the chain also wraps round.
        for (int i = 0; i < 1300; ++i)
        {
            h.block (512);
            const int slot = h.processor().playingSlot.load();
            if (slot != last)
                changes.emplace_back (h.clock, slot);
            last = slot;
        }
        return std::make_pair (changes, playtest::notesOnly (h.events));
    };
    const auto host = slotStarts (true), own = slotStarts (false);
    // Slots can be compared exactly, because both runs use the same blocks and look at the slot at
    // the same clocks.
    EXPECT_EQ (host.first, own.first);
    ASSERT_GE (host.first.size(), 6u);
    expectSameEvents (host.second, own.second, "host against own transport");
}

TEST (Playback, DawBarsPlaceSlotZero)
{
    // The host starts in the middle of bar 7 of the song (quarter 30 in 4/4).
    for (const bool dawBars : { false, true })
    {
        Harness h (Kind::plugin, 512, rate);
        h.set ("dawBars", dawBars ? 1.0f : 0.0f);
        h.hostPlays (30.0);
        h.block (512);
        // Slots of the default chain last one bar. With the project's bars, bar 7 of a chain of
        // four gives 7 mod 4 = 3; without them the chain begins at slot 0 where the host started.
        EXPECT_EQ (h.processor().playingSlot.load(), dawBars ? 3 : 0) << dawBars;
        // Two quarters later the next bar begins: slot 1 without the project's bars, slot 0 with them.
        h.run ((juce::int64) (2.0 / quartersPerSample));
        // The first block is already past quarter 30, so this is shortly after quarter 32, the
        // start of bar 8: 8 mod 4 = 0.
        EXPECT_EQ (h.processor().playingSlot.load(), dawBars ? 0 : 1) << dawBars;
    }
}

TEST (Playback, StartJustAfterABarLinePlaysTheLineAtSampleZero)
{
    Harness h (Kind::plugin, 64, rate);
    // 0.05 quarters are 1200 samples past the line at 4, so its notes are already late. They are
    // to be played at once, not dropped.
    h.hostPlays (4.05);
    h.block (64);
    const auto ons = noteOns (h.events);
    ASSERT_FALSE (ons.empty());
    for (const auto& e : ons)
        EXPECT_EQ (e.sample, 0);
}

TEST (Playback, StartJustBeforeABarLinePlaysNothingEarlierAndTheLineOnTime)
{
    Harness h (Kind::plugin, 64, rate);
    h.hostPlays (3.95);
    // 0.05 quarters are 1200 samples. The small subtraction keeps a floating-point excess just
    // over 1200 from being rounded up to 1201.
    const auto barLine = (juce::int64) std::ceil (0.05 / quartersPerSample - 1e-6);
    h.run (barLine + 256, { 64 });
    const auto ons = noteOns (h.events);
    ASSERT_FALSE (ons.empty());
    EXPECT_NEAR ((double) ons.front().sample, (double) barLine, 1.0);
    // One sample early is tolerated, as in the check of the first note.
    for (const auto& e : ons)
        EXPECT_GE (e.sample, barLine - 1);
}

TEST (Playback, TempoIsLimited)
{
    Harness h (Kind::plugin, 512, rate);
    h.hostPlays (0.0, 10.0);
    h.block (512);
    // The limits are 20 and 400 BPM. The published tempo shows the limited value, not the one the
    // host reported.
    EXPECT_DOUBLE_EQ (h.processor().currentBpm.load(), 20.0);
    h.hostPlays (0.0, 1000.0);
    h.block (512);
    EXPECT_DOUBLE_EQ (h.processor().currentBpm.load(), 400.0);
}

TEST (Playback, OwnTransportStartsAtZeroEachTime)
{
    Harness h (Kind::plugin, 512, rate);
    h.set ("sync", 0.0f);
    auto& p = h.processor();
    for (int start = 0; start < 2; ++start)
    {
        p.ownPlaying.store (true);
        const auto from = h.clock;
        // Stops at quarter 2.4, in the middle of a bar, so a second start that carried on from
        // there would not play on its first sample.
        h.run ((juce::int64) (rate * 1.2));
        const auto ons = noteOns (h.events);
        // The events of both rounds are in one list, so the search begins at this round's start.
        const auto first = std::find_if (ons.begin(), ons.end(), [from] (const Event& e)
                                         { return e.sample >= from; });
        ASSERT_NE (first, ons.end());
        EXPECT_EQ (first->sample, from) << start;
        EXPECT_EQ (p.restartPosition.load(), 0.0);
        p.ownPlaying.store (false);
        // Two blocks, so that the stop is seen and the sounding notes are ended before the check.
        h.run (1024);
        EXPECT_TRUE (playtest::sounding (h.events).empty());
    }
}

TEST (Playback, ARestPlaysNothingAndKeepsTheChordOnShow)
{
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    h.hostPlays (0.0);
    // A chord has to sound first, so that there is one on show for the rest to leave alone.
    h.run ((juce::int64) (rate * 0.5));
    const auto shown = p.shownSlot.degree;
    auto chain = playtest::chainOf (1);
    chain.slots[0].rest = true;
    // The rest carries a degree too: a processor that took it over as the shown chord would write
    // 3 there.
    chain.slots[0].degree = 3;
    setChain (p, chain);
    h.hostPlays (0.0); // a jump: the patterns restart on the rest
    const auto from = h.clock;
    h.run ((juce::int64) (rate * 2.0));
    // A rest still counts as the playing slot; only the notes and the shown chord are affected.
    EXPECT_EQ (p.playingSlot.load(), 0);
    EXPECT_EQ (p.shownSlot.degree, shown);
    for (const auto& e : noteOns (h.events))
        EXPECT_LT (e.sample, from);
    EXPECT_TRUE (playtest::sounding (h.events).empty());
}

TEST (Playback, AVariantWaitsForTheBarLine)
{
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    p.ownPlaying.store (true);
    h.set ("sync", 0.0f);
    h.run ((juce::int64) (1.5 / quartersPerSample)); // into bar 0
    // Asks for a variant in the middle of a bar. The processor plays the bar to its end, sets the
    // flag to 1 at the line and holds back further notes. Whoever applies the change stores the
    // chain, clears the request and sets the flag to 2, on which the next block resumes and
    // returns the flag to 0.
    p.pendingVariant.store (1);
    const auto barLine = (juce::int64) std::llround (4.0 / quartersPerSample);
    // 96000 - 36000 + 2048 samples: the run goes past the line, so the waiting is seen as well as
    // the arrival.
    h.run (barLine - h.clock + 2048);
    EXPECT_EQ (p.barBoundaryFlag.load(), 1);
    // The position of the line itself, not of the block in which it was met.
    EXPECT_DOUBLE_EQ (p.barBoundaryPpq, 4.0);
    for (const auto& e : noteOns (h.events))
        EXPECT_LT (e.sample, barLine);

    // The switch is applied: the events from the bar line on play.
    auto chain = playtest::chainOf (2);
    chain.slots[1].degree = 1;
    setChain (p, chain);
    p.pendingVariant.store (-1);
    // Set last, since 2 tells the processor that the new chain is in place.
    p.barBoundaryFlag.store (2);
    const auto resumed = h.clock;
    h.block (512);
    EXPECT_EQ (p.barBoundaryFlag.load(), 0);
    const auto ons = noteOns (h.events);
    ASSERT_FALSE (ons.empty());
    // The held-back bar begins on the first sample after the switch, so its notes are late by the
    // time spent waiting.
    EXPECT_EQ (ons.back().sample, resumed);
}

//==============================================================================
// Parameters while playing

TEST (Playback, ChordsOffStopsChordsAndBassAtOnce)
{
    Harness h (Kind::plugin, 512, rate);
    h.hostPlays (0.0);
    // Runs until something sounds, for at most 400 blocks, about 8.5 quarters, so that a silent
    // processor fails instead of looping. By default the melody is off and the plugin plays no
    // drums, so the sounding notes are chords or bass.
    for (int i = 0; i < 400 && playtest::sounding (h.events).empty(); ++i)
        h.block (512);
    ASSERT_FALSE (playtest::sounding (h.events).empty());
    h.set ("chordsOn", 0.0f);
    const auto from = h.clock;
    h.block (512);
    EXPECT_TRUE (playtest::sounding (h.events).empty());
    // A further second shows that no new notes start either.
    h.run ((juce::int64) rate);
    for (const auto& e : noteOns (h.events))
        EXPECT_LT (e.sample, from);
}

TEST (Playback, ZeroChordVelocityLeavesTheBass)
{
    Harness h (Kind::plugin, 512, rate);
    h.set ("velocity", 0.0f);
    h.hostPlays (0.0);
    h.run ((juce::int64) (rate * 2.0));
    // onChannel() keeps note-ons with velocity 0 as ends, so the chords must send nothing at all,
    // not just silent notes.
    EXPECT_TRUE (onChannel (h.events, 1).empty());
    EXPECT_FALSE (onChannel (h.events, 2).empty());
}

TEST (Playback, MelodyOffEndsTheSoundingMelodyNoteAtTheNextBlock)
{
    Harness h (Kind::plugin, 512, rate);
    h.set ("autoMelody", 1.0f);
    h.set ("melIntensity", 1.0f);
    h.processor().regenerateMelody();
    h.hostPlays (0.0);
    int blocks = 0;
    // True while a note is open on channel 3, the melody's default channel.
    auto melodySounds = [&h]
    { for (const auto& [k, n] : playtest::sounding (h.events)) if (k.first == 3) return true; return false; };
    while (!melodySounds() && blocks++ < 1000)
        h.block (512);
    ASSERT_TRUE (melodySounds());
    h.set ("autoMelody", 0.0f);
    const auto from = h.clock;
    h.block (512);
    EXPECT_FALSE (melodySounds());
    const auto offs = onChannel (h.events, 3);
    // The last event on the channel is the note's end, on the first sample of the block after the
    // change.
    EXPECT_EQ (offs.back().sample, from);
}

TEST (Playback, EveryNoteOfALongMelodyPlays)
{
    // 32 slots of 8 bars at full intensity: far more than 1024 notes, every one of them sounds.
    Harness h (Kind::plugin, 4096, rate);
    auto& p = h.processor();
    // 32 slots of 8 bars are 256 bars, or 1024 quarters. Chain and settings are in place before
    // the melody is composed from them.
    setChain (p, playtest::chainOf (32, 8.0));
    h.set ("autoMelody", 1.0f);
    h.set ("melIntensity", 1.0f);
    h.set ("melComplexity", 1.0f);
    h.set ("melRhythm", 2.0f);
    h.set ("chordsOn", 0.0f);
    p.regenerateMelody();
    std::vector<theory::MelodyNote> melody;
    {
        // Copied in a scope of its own, so the lock is not held while blocks are processed.
        const juce::SpinLock::ScopedLockType sl (p.melodyLock);
        melody = p.melodyEvents;
    }
    ASSERT_GT (melody.size(), 1024u);
    // The parameter sets the tempo because the processor's own transport plays. At 240 BPM a
    // quarter takes 12000 samples, so the 1024 quarters take 12288000.
    h.set ("tempo", 240.0f);
    h.set ("sync", 0.0f);
    p.ownPlaying.store (true);
    h.record = true;
    // The extra 4096 samples go past the end of the chain, where the melody begins again.
    h.run ((juce::int64) (1024.0 / (240.0 / (60.0 * rate))) + 4096, { 4096 });
    size_t played = 0;
    // Leaves out the notes of that repeat, so that the count can equal the number of composed
    // notes.
    for (const auto& e : noteOns (h.events))
        if (e.channel() == 3 && e.sample < (juce::int64) (1024.0 / (240.0 / (60.0 * rate))))
            ++played;
    EXPECT_EQ (played, melody.size());
}

//==============================================================================
// Bad input from the host

TEST (Playback, BadHostInputNeverHangsANote)
{
    for (const auto kind : { Kind::application, Kind::plugin })
    {
        Harness h (kind, 512, rate);
        denseSettings (h);
        auto& p = h.processor();
        p.regenerateMelody();
        // The fixed seed makes each run use the same sequence, so a failure can be repeated.
        juce::Random random (7);
        int step = 0;
        // The harness's own transport stays off here, so the play head is filled by this callback
        // alone. A value lasts until another step overwrites it, which mixes the bad inputs: the
        // metre of 255/1 stays through the ordinary positions that follow.
        h.beforeBlock = [&] (Harness& host)
        {
            auto& info = host.head.info;
            const int what = step++ % 12;
            info.setIsPlaying (what != 11);
            switch (what)
            {
                case 0: info.setPpqPosition (std::numeric_limits<double>::quiet_NaN()); break;
                case 1: info.setPpqPosition (-1.0e300); break;
                case 2: info.setPpqPosition (1.0e300); break;
                case 3: info.setBpm (std::numeric_limits<double>::infinity()); break;
                case 4: info.setBpm (-50.0); break;
                case 5: info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 0, 0 }); break;
                case 6: info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 255, 1 }); break;
                // The host's position disappears for one round of 12 blocks and is back for the
                // next.
                case 7: host.head.present = !host.head.present; break;
                case 8: info.setPpqPositionOfLastBarStart (std::numeric_limits<double>::quiet_NaN()); break;
                case 9: info.setBarCount (std::numeric_limits<juce::int64>::max()); break;
                default:
                    // Ordinary positions from -8 up to 56, which are nearly always jumps and
                    // include places before the song's start.
                    info.setPpqPosition (random.nextDouble() * 64.0 - 8.0);
                    info.setBpm (120.0);
                    break;
            }
            // The chain changes before each block as well: 1 to 32 slots of 0.125 to 8 bars.
            setChain (p, playtest::chainOf (1 + random.nextInt (32), 0.125 + random.nextInt (64) * 0.125));
        };
        for (int i = 0; i < 3000; ++i)
        {
            // About one block in five is empty; the callback runs for those too.
            h.block (random.nextInt (5) == 0 ? 0 : 1 + random.nextInt (1024));
        }
        // Removed before the stop, since the callback would set the transport playing again. The
        // play head has to be present for the stop to be reported.
        h.beforeBlock = nullptr;
        h.head.present = true;
        h.head.info.setIsPlaying (false);
        h.hostStops();
        h.run (2048);
        playtest::expectWellFormed (h.events);
        EXPECT_TRUE (playtest::sounding (h.events).empty()) << kindName (kind);
        for (const auto& e : h.events)
            ASSERT_TRUE (e.status >= 0x80) << e.status;
    }
}

//==============================================================================
// Metre

TEST (PlaybackRules, MetreOfTheChoiceAndOfTheHost)
{
    // `choice` is the index of the time signature parameter, `n` and `d` are the host's metre, and
    // the expected lengths are in quarters.
    struct Case
    {
        int choice, n, d;
        double bar, beat;
    };
    // With choice 0 the host's metre counts: a bar is n * 4 / d quarters, so 7/8 gives 3.5. 6/8
    // and 12/8 have beats of three eighths. An unusable metre falls back to 4/4. Bars are kept
    // between 0.25 and 16 quarters: 255/1 would be 1020, 1/64 only 0.0625. Any other choice
    // replaces the host's metre, and 9, beyond the last index, acts like 6.
    const Case cases[] {
        { 0, 4, 4, 4.0, 1.0 },
        { 0, 3, 4, 3.0, 1.0 },
        { 0, 6, 8, 3.0, 1.5 },
        { 0, 12, 8, 6.0, 1.5 },
        { 0, 7, 8, 3.5, 0.5 },
        { 0, 0, 0, 4.0, 1.0 },
        { 0, -3, 4, 4.0, 1.0 },
        { 0, 255, 1, 16.0, 4.0 },
        { 0, 1, 64, 0.25, 0.25 },
        { 1, 3, 4, 4.0, 1.0 },
        { 2, 4, 4, 3.0, 1.0 },
        { 5, 4, 4, 3.0, 1.5 },
        { 6, 4, 4, 6.0, 1.5 },
        { 9, 4, 4, 6.0, 1.5 },
    };
    for (const auto& c : cases)
    {
        const auto m = playback::metreFor (c.choice, c.n, c.d);
        EXPECT_DOUBLE_EQ (m.barLen, c.bar) << c.choice << " " << c.n << "/" << c.d;
        EXPECT_DOUBLE_EQ (m.beatLen, c.beat) << c.choice << " " << c.n << "/" << c.d;
    }
}
} // namespace playbacktests
