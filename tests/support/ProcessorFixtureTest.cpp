/*
 * Sets a processor up through the fixture and checks the result through the processor's own
 * members as well as the fixture's readers, so a setter and its reader cannot agree on a wrong
 * place unnoticed. The tests cover the musical and transport state, the sounding notes and the two
 * builds, including values at and beyond the limits.
 */
#include "tests/support/ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST (ProcessorFixture, SetsChainKeyMetreSelectionAndPlayPosition)
{
    ProcessorFixture f;
    // The slots cover bars 0 to 2, 2 to 3 and 3 to 3.5, so position 2.25 falls in slot 1.
    // `playing` comes after the chain because it looks the slot up there.
    f.chain ({ degreeSlot (0, 0, 2.0), withKeyChange (degreeSlot (4), 7, 1), restSlot (0.5) })
        .key (10, 2)
        .metre (5)
        .hostMetre (7, 8)
        .selection (1, 0b101u)
        .playing (2.25);

    auto& p = f.processor();
    const auto chain = f.chainCopy();
    ASSERT_EQ (chain.count, 3);
    EXPECT_DOUBLE_EQ (chain.slots[0].bars, 2.0);
    EXPECT_EQ (chain.slots[1].keyTo, 7);
    EXPECT_TRUE (chain.slots[2].rest);

    EXPECT_EQ (f.keyParameter(), 10);
    EXPECT_EQ (f.modeParameter(), 2);
    EXPECT_EQ (f.metreParameter(), 5);
    EXPECT_EQ ((int) p.parameters.getRawParameterValue ("key")->load(), 10) << "views read the raw parameter value";
    EXPECT_EQ (p.hostTimeSigNumerator.load(), 7);
    EXPECT_EQ (p.hostTimeSigDenominator.load(), 8);
    EXPECT_EQ (p.selectedSlot, 1);
    EXPECT_EQ (p.selectedSlotsMask, 0b101u);

    EXPECT_TRUE (p.ownPlaying.load());
    EXPECT_DOUBLE_EQ (p.loopBarPosition.load(), 2.25);
    EXPECT_DOUBLE_EQ (p.barPosition.load(), 2.25);
    EXPECT_EQ (p.playingSlot.load(), 1) << "2.25 bars in lies in the second slot";

    // This overload looks nothing up: loop position, slot and song position are separate values,
    // and 6.5 lies beyond the 3.5 bars of the chain.
    f.playing (0.5, 0, 6.5);
    EXPECT_DOUBLE_EQ (p.barPosition.load(), 6.5) << "the song position runs on past the loop";
    EXPECT_EQ (p.playingSlot.load(), 0);

    f.stopped();
    EXPECT_FALSE (p.ownPlaying.load());
    EXPECT_EQ (p.playingSlot.load(), -1);
    EXPECT_DOUBLE_EQ (p.loopBarPosition.load(), -1.0);
}

TEST (ProcessorFixture, SetsTheSoundingNotes)
{
    ProcessorFixture f;
    // Notes 0 and 127 are the ends of the range, and 60 and 64 lie on either side of the boundary
    // between the two 64-bit words.
    f.sounding ({ 60, 64, 67, 127 }, { 36 }, { 0, 72 }, 0);
    auto& p = f.processor();
    for (int note : { 60, 64, 67, 127 })
        EXPECT_TRUE (noteIsSet (p.heldChordNotes, note)) << note;
    EXPECT_FALSE (noteIsSet (p.heldChordNotes, 61));
    EXPECT_TRUE (noteIsSet (p.heldBassNotes, 36));
    EXPECT_FALSE (noteIsSet (p.heldBassNotes, 60));
    EXPECT_TRUE (noteIsSet (p.heldMelodyNotes, 0));
    EXPECT_TRUE (noteIsSet (p.heldMelodyNotes, 72));
    EXPECT_EQ (p.chordRoot.load(), 0);

    // The omitted arguments default to empty lists and a root of -1, so this clears the bass and
    // melody too.
    f.sounding ({});
    EXPECT_FALSE (noteIsSet (p.heldChordNotes, 60)) << "a new set replaces the old one";
    EXPECT_EQ (p.chordRoot.load(), -1);
    EXPECT_THROW (f.sounding ({ 128 }), std::invalid_argument);
}

TEST (ProcessorFixture, BuildsEitherDeliverableWithoutTheSamplesPack)
{
    ProcessorFixture plugin;
    EXPECT_EQ (plugin->getDeliverable(), deliverable::Kind::plugin);
    // Made while the plug-in processor still exists, which shows that the first build's type does
    // not carry over to the next processor.
    ProcessorFixture application (ProcessorFixture::Build::application);
    EXPECT_EQ (application->getDeliverable(), deliverable::Kind::application);
    // Both are past the end of their range, 0..11 for the key and 0..8 for the mode, and come back
    // as the highest value.
    plugin.metre (0).key (15, 9);
    EXPECT_EQ (plugin.metreParameter(), 0) << "the host's metre";
    EXPECT_EQ (plugin.keyParameter(), 11) << "values beyond a parameter's range are limited by the parameter";
    EXPECT_EQ (plugin.modeParameter(), 8);
}
