/*
 * Drives the processor's three switchable sections, numbered 0 to 2, through direct switches,
 * switches that wait for a bar line, copies, swaps, key edits and damaged stored blocks. The
 * active section lives in the processor's live state, and leaving it writes that state into its
 * slot, so the tests edit, switch away and then inspect or reload the slot. While playing, a
 * request sets pendingVariant, the audio side raises barBoundaryFlag to 1, and a timer step
 * switches and answers with 2. Most tests play both sides of that exchange by hand; the last one
 * renders real blocks under a fake host clock.
 */
#include "tests/processor/StateTestSupport.h"

#include <gtest/gtest.h>

namespace varianttests
{
using namespace statetest;

namespace
{
// What the audio thread does at the bar line while a section waits.
void audioReachesBarLine (TonvexProcessor& p)
{
    // The flag goes up only while a request is pending, so a test must make its request before
    // calling this, or nothing is raised.
    if (p.pendingVariant.load() >= 0)
        p.barBoundaryFlag = 1;
}

// Runs one timer step directly on the test's thread, so a test decides exactly when the step falls
// and needs no message loop.
void variantStep (TonvexProcessor& p)
{
    p.variantTimer.timerCallback();
}

int keyOf (TonvexProcessor& p) { return (int) p.param.key->load(); }
} // namespace

TEST (Variants, FirstVisitMakesAnExactCopyAndStoresTheSectionLeft)
{
    auto p = makeProcessor();
    setChain (*p, { 1, 3 });
    setParam (*p, "key", 5.0f);
    // Section 0 is active here, so this captures the live state before the switch. The slot
    // written on leaving must match it byte for byte.
    const auto a = p->variantState (0);

    p->switchVariant (1);
    EXPECT_EQ (p->activeVariant, 1);
    EXPECT_EQ (p->variantSlots[0], a);
    EXPECT_EQ (p->variantState (1), a) << "B starts as a copy of A";
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1, 3 }));

    // B is changed only after it was made from A. Going back and forth shows that A keeps { 1, 3 }
    // and that the second visit to B loads its stored { 6 } and does not copy A again.
    setChain (*p, { 6 });
    p->switchVariant (0);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1, 3 }));
    p->switchVariant (1);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 6 }));
    EXPECT_FALSE (p->snapshotting);
}

TEST (Variants, IndicesOutsideTheSectionsAreIgnored)
{
    auto p = makeProcessor();
    p->switchVariant (1);
    const auto before = stateOf (*p);
    const int count = p->variantSwitchCount.load();
    // -1 and 3 are the nearest values outside 0 to 2, and -1 is also what pendingVariant holds
    // when nothing waits. The two-index calls get the bad value on each side in turn, since a
    // check of one argument alone would pass half of them.
    for (int bad : { -1, 3, -100, 1000 })
    {
        p->switchVariant (bad);
        p->requestVariant (bad);
        p->copyVariant (bad, 0, false);
        p->copyVariant (0, bad, false);
        p->swapVariants (bad, 1);
        p->swapVariants (1, bad);
        p->setVariantKey (bad, 3);
        int key = -1, mode = -1;
        EXPECT_FALSE (p->variantKeyMode (bad, key, mode));
        EXPECT_EQ (p->variantState (bad).getSize(), 0u);
    }
    EXPECT_EQ (stateOf (*p), before);
    EXPECT_EQ (p->variantSwitchCount.load(), count);
}

TEST (Variants, WhileStoppedARequestSwitchesAtOnce)
{
    auto p = makeProcessor();
    // A 2 left from an earlier release must not survive a switch made while stopped; the request
    // has to end with the flag at 0.
    p->barBoundaryFlag = 2;
    p->requestVariant (1);
    EXPECT_EQ (p->activeVariant, 1);
    EXPECT_EQ (p->variantSwitchCount.load(), 1);
    EXPECT_EQ (p->barBoundaryFlag.load(), 0);
    p->requestVariant (1);
    EXPECT_EQ (p->activeVariant, 1);
    EXPECT_EQ (p->variantSwitchCount.load(), 2) << "the active section still counts, so the panel refreshes";
}

TEST (Variants, WhilePlayingTheSwitchWaitsForTheBarLine)
{
    auto p = makeProcessor();
    setChain (*p, { 2 });
    // This flag alone sends requestVariant down the waiting path; with it false the request would
    // switch at once.
    p->transportPlaying = true;
    p->requestVariant (1);
    EXPECT_EQ (p->activeVariant, 0);
    EXPECT_EQ (p->pendingVariant.load(), 1);
    EXPECT_TRUE (p->variantTimer.isTimerRunning());

    // Mid-bar: the steps wait.
    variantStep (*p);
    variantStep (*p);
    EXPECT_EQ (p->activeVariant, 0);

    // A second request before the bar line replaces the first.
    p->requestVariant (2);
    EXPECT_EQ (p->pendingVariant.load(), 2);

    // The order matters: the step switches only once it finds the flag raised. It then loads
    // section 2, sets the flag to 2, clears the pending index and stops the timer.
    audioReachesBarLine (*p);
    variantStep (*p);
    EXPECT_EQ (p->activeVariant, 2);
    EXPECT_EQ (p->barBoundaryFlag.load(), 2) << "the audio thread may play on";
    EXPECT_EQ (p->pendingVariant.load(), -1);
    // Two requests were made but only one switch happened, so a replaced request leaves no trace
    // in the count.
    EXPECT_EQ (p->variantSwitchCount.load(), 1);
    EXPECT_FALSE (p->variantTimer.isTimerRunning());
}

TEST (Variants, ARequestForTheActiveSectionCancelsAndReleasesAHeldBarLine)
{
    auto p = makeProcessor();
    p->transportPlaying = true;
    p->requestVariant (2);
    p->requestVariant (0);
    EXPECT_EQ (p->pendingVariant.load(), -1);
    // Cancelling clears the pending index at once; the timer is checked only after one more step,
    // which finds nothing to do.
    variantStep (*p);
    EXPECT_FALSE (p->variantTimer.isTimerRunning());
    EXPECT_EQ (p->activeVariant, 0);
    EXPECT_EQ (p->variantSwitchCount.load(), 0);

    // Withdrawn after the audio thread already holds at the bar line: it is let go, nothing switches.
    p->requestVariant (1);
    audioReachesBarLine (*p);
    p->requestVariant (0);
    variantStep (*p);
    // The flag must still move from 1 to 2 although no section changes, because the audio side
    // would otherwise stay held at the bar line.
    EXPECT_EQ (p->barBoundaryFlag.load(), 2);
    EXPECT_EQ (p->activeVariant, 0);
}

TEST (Variants, PlaybackStoppingWhileASwitchWaitsSwitchesAtTheNextStep)
{
    auto p = makeProcessor();
    p->transportPlaying = true;
    p->requestVariant (1);
    // With the transport stopped no bar line will come, so the step must switch without one.
    // Nobody is held either, and the flag ends at 0 instead of 2.
    p->transportPlaying = false;
    variantStep (*p);
    EXPECT_EQ (p->activeVariant, 1);
    EXPECT_EQ (p->barBoundaryFlag.load(), 0);
    EXPECT_EQ (p->variantSwitchCount.load(), 1);
    EXPECT_FALSE (p->variantTimer.isTimerRunning());
}

TEST (Variants, ChordsOnlyCopyKeepsTheTargetsSoundAndDropsItsKeptMelody)
{
    auto p = makeProcessor();
    setChain (*p, { 1, 2, 3 });
    setParam (*p, "key", 0.0f);
    p->switchVariant (1);
    setChain (*p, { 6 });
    setParam (*p, "key", 7.0f);
    setParam (*p, "style", 3.0f);
    p->keptMelody.lockedBars = 1;
    p->keptMelody.notes.push_back ({ 0.0, 1.0, 64, 80 });
    // Leaving B stores it in slot 1, so the copy below has to edit a stored block and not the live
    // state. A and B differ in key (0 and 7) and chain length (3 and 1), which shows where each
    // value came from.
    p->switchVariant (0);

    p->copyVariant (0, 1, true);
    auto b = xmlOf (p->variantSlots[1]);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (savedstate::findParamElement (*b, "key")->getDoubleAttribute ("value"), 7.0);
    EXPECT_EQ (savedstate::findParamElement (*b, "style")->getDoubleAttribute ("value"), 3.0);
    EXPECT_EQ (b->getChildByName ("MELODYKEEP"), nullptr);
    EXPECT_EQ (savedstate::readProgression (*b->getChildByName ("PROGRESSION")).count, 3);

    // Loading the slot proves the same result in the live state: A's chords, B's key, and no
    // locked bars left over from the melody B had kept.
    p->switchVariant (1);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (keyOf (*p), 7);
    EXPECT_EQ (p->keptMelody.lockedBars, 0u);
}

TEST (Variants, CopyIntoTheActiveSectionChangesTheLiveStateAtOnce)
{
    auto p = makeProcessor();
    setChain (*p, { 4 });
    p->switchVariant (1);
    setChain (*p, { 5, 5 });
    setParam (*p, "key", 3.0f);
    // B is active with key 3, so a full copy of A must replace the live chain and bring A's key 0
    // along with it.
    p->copyVariant (0, 1, false);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 4 }));
    EXPECT_EQ (keyOf (*p), 0);

    // A never-visited source copies nothing; neither does a section onto itself.
    const auto before = stateOf (*p);
    p->copyVariant (2, 1, false);
    p->copyVariant (1, 1, true);
    EXPECT_EQ (stateOf (*p), before);

    // Chords only into a never-visited section copies all of it.
    p->copyVariant (1, 2, true);
    // Section 1 is active, so its current content is compared through variantState, which reads
    // the live state, and not through its slot.
    EXPECT_EQ (p->variantSlots[2], p->variantState (1));
}

TEST (Variants, SwapExchangesSectionsAndSkipsAnEmptyOneWhenActive)
{
    auto p = makeProcessor();
    setChain (*p, { 1 });
    const auto before = stateOf (*p);
    p->swapVariants (0, 2);
    EXPECT_EQ (stateOf (*p), before) << "swapping the active section with an empty one does nothing";

    // B is visited, edited and left again, which fills slot 1 with { 2 } while A is active.
    p->switchVariant (1);
    setChain (*p, { 2 });
    p->switchVariant (0);
    const auto b = p->variantSlots[1];

    // Two inactive sections, one of them empty.
    p->swapVariants (1, 2);
    EXPECT_EQ (p->variantSlots[2], b);
    EXPECT_EQ (p->variantSlots[1].getSize(), 0u);

    // The active one with a visited one: the live state becomes the other's.
    p->swapVariants (2, 0);
    // The active index stays 0 and only the contents trade places: { 2 } becomes live, and A's { 1
    // } waits in slot 2 until the switch below loads it.
    EXPECT_EQ (p->activeVariant, 0);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 2 }));
    p->switchVariant (2);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1 }));
}

TEST (Variants, KeysOfSectionsAreReadAndSetInRange)
{
    auto p = makeProcessor();
    int key = -1, mode = -1;
    EXPECT_FALSE (p->variantKeyMode (1, key, mode)) << "a never-visited section has no key";
    EXPECT_TRUE (p->variantKeyMode (0, key, mode));
    EXPECT_EQ (key, 0);

    // Keys wrap within 0 to 11: 0 - 1 gives 11, and 14 gives 2. The large step adds 1000001 % 12 =
    // 5 to that 2, so the key becomes 7.
    p->transposeKey (-1);
    EXPECT_EQ (keyOf (*p), 11);
    p->setVariantKey (0, 14);
    EXPECT_EQ (keyOf (*p), 2);
    p->transposeKey (1000001);
    EXPECT_EQ (keyOf (*p), (2 + 1000001) % 12);

    // The mode is set before the first visit to B, so B's copy carries it. Changing the key in B's
    // stored block must leave that 4 alone.
    setParam (*p, "mode", 4.0f);
    p->switchVariant (1);
    p->switchVariant (0);
    p->setVariantKey (1, 14);
    ASSERT_TRUE (p->variantKeyMode (1, key, mode));
    EXPECT_EQ (key, 2) << "an inactive section's key is reduced like the live one";
    EXPECT_EQ (mode, 4);

    // An unreadable section has no key and takes none.
    p->variantSlots[2] = juce::MemoryBlock ("garbage", 7);
    EXPECT_FALSE (p->variantKeyMode (2, key, mode));
    p->setVariantKey (2, 5);
    EXPECT_EQ (p->variantSlots[2], juce::MemoryBlock ("garbage", 7));

    // A stored key outside the range reads back in range.
    auto xml = xmlOf (p->variantSlots[1]);
    // -13.4 becomes -13, and -13 + 24 = 11. A plain remainder would give -1, and rounding down to
    // -14 would give 10, so the value tests both the sign and the rounding.
    savedstate::findParamElement (*xml, "key")->setAttribute ("value", "-13.4");
    p->variantSlots[1] = savedstate::toBlock (*xml);
    ASSERT_TRUE (p->variantKeyMode (1, key, mode));
    EXPECT_EQ (key, 11);
}

TEST (Variants, SectionsInsideADamagedSnapshotCannotReplaceTheSections)
{
    auto p = makeProcessor();
    p->switchVariant (1);
    p->switchVariant (0);
    const auto b = p->variantSlots[1];

    // Section C's stored block carries a sections element of its own.
    auto xml = xmlOf (p->variantSlots[1]);
    auto* nested = xml->createNewChildElement ("VARIANTS");
    // The nested element names section 0 as active. Had loading section C obeyed it, activeVariant
    // would not be 2 afterwards and slot 1 could have been replaced.
    nested->setAttribute ("active", 0);
    p->variantSlots[2] = savedstate::toBlock (*xml);
    p->switchVariant (2);
    EXPECT_EQ (p->activeVariant, 2);
    EXPECT_EQ (p->variantSlots[1], b);
}

// With a host playing at 120 bpm in 4/4, a request in the middle of bar 0: section A plays on up to
// the bar line, section B's chord starts on exactly the bar line's sample, and every note of A that
// B does not share has ended by then. The bar line falls exactly between two blocks, the case where
// the clock must hold at the end of the earlier one.
TEST (Variants, SwitchWhilePlayingLandsOnTheBarLineSample)
{
    // A host clock that stands wherever the render loop puts it: sample must be set before each
    // processBlock, because the position is worked out from it on request.
    struct Head : juce::AudioPlayHead
    {
        juce::int64 sample = 0;
        bool playing = true;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setTimeInSamples (sample);
            // At 120 bpm one second holds two quarter notes, so sample 96000 gives 4.0, the first
            // beat of bar 1.
            info.setPpqPosition ((double) sample / 48000.0 * 2.0);
            return info;
        }
    } head;

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    setChain (*p, { 0, 0, 0, 0 }); // C major
    setParam (*p, "sync", 1.0f);
    p->switchVariant (1);
    setChain (*p, { 4, 4, 4, 4 }); // G major
    p->switchVariant (0);
    p->setPlayHead (&head);
    p->prepareToPlay (48000.0, 256);

    constexpr int block = 256;
    // 96000 / 256 = 375 exactly, so block 374 ends just before the bar line and block 375 starts
    // on it.
    constexpr juce::int64 barSamples = 96000; // 4 beats at 120 bpm
    // C major has pitch classes 0, 4 and 7, G major 7, 11 and 2. They share only G, so a note held
    // across the line belongs to A alone when inB rejects it.
    const auto inA = [] (int note)
    { const int pc = note % 12; return pc == 0 || pc == 4 || pc == 7; };
    const auto inB = [] (int note)
    { const int pc = note % 12; return pc == 7 || pc == 11 || pc == 2; };

    juce::AudioBuffer<float> audio (2, block);
    // Counts note-ons not yet ended for each pitch, since the same pitch may be started more than
    // once before it ends.
    std::array<int, 128> sounding {};
    juce::int64 requestedAt = -1, firstNoteFromBarLine = -1;
    int firstPitchFromBarLine = -1;
    bool aOnlyNoteSoundsAtTheLine = false;
    for (juce::int64 start = 0; start < 3 * barSamples; start += block)
    {
        // True first at start = 47872, the block that contains sample 48000, the middle of bar 0.
        // The test on requestedAt keeps it to one request.
        if (requestedAt < 0 && start + block > barSamples / 2)
        {
            p->requestVariant (1);
            requestedAt = start;
        }
        head.sample = start;
        juce::MidiBuffer midi;
        p->processBlock (audio, midi);
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            const auto at = start + m.samplePosition;
            auto& count = sounding[(size_t) msg.getNoteNumber()];
            if (msg.isNoteOn())
            {
                ++count;
                if (requestedAt >= 0 && at < barSamples)
                {
                    EXPECT_TRUE (inA (msg.getNoteNumber())) << "before the bar line A plays: note " << msg.getNoteNumber() << " at " << at;
                }
                if (at >= barSamples && at < 2 * barSamples)
                {
                    EXPECT_TRUE (inB (msg.getNoteNumber())) << "from the bar line B plays: note " << msg.getNoteNumber() << " at " << at;
                }
                if (at >= barSamples && firstNoteFromBarLine < 0)
                {
                    firstNoteFromBarLine = at;
                    firstPitchFromBarLine = msg.getNoteNumber() % 12;
                }
            }
            else if (msg.isNoteOff())
                count = std::max (0, count - 1);
        }
        // This runs after the events of the first block of bar 1 are counted, so note-offs placed
        // exactly on the bar line are already included.
        if (start == barSamples)
            for (int note = 0; note < 128; ++note)
                aOnlyNoteSoundsAtTheLine = aOnlyNoteSoundsAtTheLine || (sounding[(size_t) note] > 0 && !inB (note));
        // The step comes between blocks, as the timer would. After the block that ends at the bar
        // line it makes the switch, so the next block can start with B's chord at its first
        // sample.
        p->variantTimer.timerCallback();
    }
    EXPECT_EQ (p->activeVariant, 1);
    EXPECT_EQ (firstNoteFromBarLine, barSamples) << "the switch lands on the next bar line after the request";
    EXPECT_TRUE (inB (firstPitchFromBarLine)) << "B's chord, G major, sounds there";
    EXPECT_FALSE (aOnlyNoteSoundsAtTheLine) << "A's notes have ended at the bar line";

    // Stopping releases everything: no note hangs.
    head.playing = false;
    juce::MidiBuffer last;
    p->processBlock (audio, last);
    // A pitch is cleared only by a note-off of its own; an all-notes-off controller message would
    // not count here.
    for (const auto m : last)
        if (m.getMessage().isNoteOff())
            sounding[(size_t) m.getMessage().getNoteNumber()] = 0;
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (sounding[(size_t) note], 0) << "note " << note << " hangs";
    p->releaseResources();
    p->setPlayHead (nullptr);
}
} // namespace varianttests
