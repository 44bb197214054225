/*
 * Feeds MIDI events, auditions and transport changes to a processor through playtest::Harness and
 * checks the events that come out; the note-correction tests call the playback functions directly.
 * A test sets parameters, then calls block() or run(), and the harness adds the output to
 * h.events, which grows until the test clears it. Sample positions count from the start of the
 * harness, not of the block: with 512-sample blocks an event at 600 belongs to the second one.
 */
#include "tests/processor/PlaybackHarness.h"

#include "processor/PlaybackRules.h"
#include "tests/support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace liveinputtests
{
using playtest::Event;
using playtest::Harness;
using deliverable::Kind;

namespace
{
constexpr double rate = 48000.0;

// Channels are 1-based here and 0-based in the status byte: channel 3 gives 0x90 | 2 = 0x92.
Event noteOn (juce::int64 at, int channel, int note, int velocity = 100) { return { at, 0x90 | (channel - 1), note, velocity, 3 }; }
Event noteOff (juce::int64 at, int channel, int note) { return { at, 0x80 | (channel - 1), note, 0, 3 }; }
Event controller (juce::int64 at, int channel, int number, int value) { return { at, 0xb0 | (channel - 1), number, value, 3 }; }

std::vector<std::pair<int, int>> ons (const std::vector<Event>& events, juce::int64 from = 0)
{
    std::vector<std::pair<int, int>> out; // channel, note
    for (const auto& e : events)
        if (e.isNoteOn() && e.sample >= from)
            out.emplace_back (e.channel(), e.data1);
    return out;
}

// The root is a pitch class and the intervals are semitones above it: root 7 gives 7, 11 and 14,
// that is G, B and D.
theory::Chord majorTriad (int root)
{
    theory::Chord c;
    c.root = root;
    c.count = 3;
    c.intervals = { 0, 4, 7 };
    return c;
}
} // namespace

TEST (NoteCorrection, SnapsToScaleAndChordAsTheExamplesSay)
{
    const auto cMajor = majorTriad (0);
    // Mode 1: C# between C and D goes to the chord tone C; F# between F and G to the chord tone G.
    EXPECT_EQ (playback::correctPlayedNote (61, 1, 0, 0, cMajor), 60);
    EXPECT_EQ (playback::correctPlayedNote (66, 1, 0, 0, cMajor), 67);
    // Mode 2: nearest chord tone, ties downwards.
    EXPECT_EQ (playback::correctPlayedNote (62, 2, 0, 0, cMajor), 60);
    EXPECT_EQ (playback::correctPlayedNote (65, 2, 0, 0, cMajor), 64);
    EXPECT_EQ (playback::correctPlayedNote (66, 2, 0, 0, cMajor), 67);
    // Mode 3 in G major: middle C plays G3, D above it A3; C# the next chord tone above G3 (B3 over G).
    const auto gMajor = majorTriad (7);
    EXPECT_EQ (playback::correctPlayedNote (60, 3, 7, 0, gMajor), 55);
    EXPECT_EQ (playback::correctPlayedNote (62, 3, 7, 0, gMajor), 57);
    EXPECT_EQ (playback::correctPlayedNote (61, 3, 7, 0, gMajor), 59);
    // Mode 4: white keys walk the chord tones from the root; a black key the next scale note up.
    EXPECT_EQ (playback::correctPlayedNote (60, 4, 0, 0, cMajor), 60);
    // The chord tones from middle C are 60, 64, 67 and 72, so D, E and F, one to three white keys
    // up, take the second to the fourth. B, one white key down, takes the chord tone below the
    // root, 55.
    EXPECT_EQ (playback::correctPlayedNote (62, 4, 0, 0, cMajor), 64);
    EXPECT_EQ (playback::correctPlayedNote (64, 4, 0, 0, cMajor), 67);
    EXPECT_EQ (playback::correctPlayedNote (65, 4, 0, 0, cMajor), 72);
    EXPECT_EQ (playback::correctPlayedNote (59, 4, 0, 0, cMajor), 55);
    EXPECT_EQ (playback::correctPlayedNote (61, 4, 0, 0, cMajor), 62);
    // Mode 0 and unknown modes leave the note; results stay in 0..127.
    EXPECT_EQ (playback::correctPlayedNote (61, 0, 0, 0, cMajor), 61);
    EXPECT_EQ (playback::correctPlayedNote (61, 9, 0, 0, cMajor), 61);
    // 127 is 39 white keys above middle C; 39 chord tones up would be 60 + 13 * 12 = 216, so the
    // result has to be limited.
    EXPECT_EQ (playback::correctPlayedNote (127, 4, 0, 0, cMajor), 127);
    EXPECT_GE (playback::correctPlayedNote (0, 3, 11, 6, majorTriad (11)), 0);
}

TEST (NoteCorrection, FoldsIntoTheMelodyRange)
{
    // Folding moves by octaves and keeps the pitch class: 36 goes to 48 and then 60, the first
    // value inside 55..84, and 96 goes down once to 84, as the upper end is included.
    EXPECT_EQ (playback::foldIntoMelodyRange (36, 55, 84), 60);
    EXPECT_EQ (playback::foldIntoMelodyRange (96, 55, 84), 84);
    EXPECT_EQ (playback::foldIntoMelodyRange (70, 55, 84), 70);
    EXPECT_EQ (playback::foldIntoMelodyRange (127, 100, 140), 127);
}

TEST (LiveInput, PlayedNotesAreFoldedAndCorrectedAndGoOutAsTheMelodyPart)
{
    Harness h (Kind::plugin, 512, rate);
    h.set ("melody", 0.0f);
    h.block (512, { noteOn (10, 1, 36), noteOn (20, 1, 96) });
    EXPECT_EQ (ons (h.events), (std::vector<std::pair<int, int>> { { 3, 60 }, { 3, 84 } }));
    // The releases name the played keys, 36 and 96, but must end the notes that were sent for
    // them, 60 and 84.
    h.block (512, { noteOff (600, 1, 36), noteOff (700, 1, 96) });
    EXPECT_TRUE (playtest::sounding (h.events).empty());
    EXPECT_EQ (h.events.back().sample, 700);
}

TEST (LiveInput, TwoKeysOnOneNote)
{
    Harness h (Kind::plugin, 512, rate);
    h.set ("melody", 2.0f); // chord tones of C major: 61 and 59 both go to 60
    // The second key strikes a note that is already sounding, so the note is ended and started
    // again: on, off, on.
    h.block (512, { noteOn (0, 1, 61), noteOn (5, 1, 59) });
    const auto& e = h.events;
    ASSERT_EQ (e.size(), 3u);
    EXPECT_TRUE (e[0].isNoteOn() && e[0].data1 == 60);
    EXPECT_TRUE (e[1].isNoteOff() && e[1].data1 == 60);
    EXPECT_TRUE (e[2].isNoteOn() && e[2].data1 == 60);
    // The other key still holds note 60, so this release sends nothing; the last release ends it.
    h.block (512, { noteOff (600, 1, 61) });
    EXPECT_EQ (h.events.size(), 3u);
    h.block (512, { noteOff (1100, 1, 59) });
    ASSERT_EQ (h.events.size(), 4u);
    EXPECT_TRUE (h.events[3].isNoteOff() && h.events[3].data1 == 60);
}

TEST (LiveInput, UsersChannelThreeNotesReachTheOutputBesideTheMelody)
{
    Harness h (Kind::plugin, 512, rate);
    h.set ("autoMelody", 1.0f);
    h.set ("melody", 0.0f);
    h.set ("melLo", 24.0f);
    h.set ("melHi", 40.0f); // the user's note below the composed melody's range
    h.processor().regenerateMelody();
    h.hostPlays (0.0);
    h.run (48000);
    // Velocity 77 is checked along with the pitch, so a composed note 30 with another velocity
    // doesn't pass for the user's.
    h.block (512, { noteOn (h.clock + 3, 3, 30, 77) });
    bool found = false;
    for (const auto& e : h.events)
        found = found || (e.isNoteOn() && e.channel() == 3 && e.data1 == 30 && e.data2 == 77);
    EXPECT_TRUE (found);
}

TEST (LiveInput, WhiteKeysPlayTheTriadsOfTheMode)
{
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    // Degree d of the mode from the tonic: in C major, D (degree 1) plays D minor; in A minor, the
    // same key plays B diminished.
    h.set ("whiteChords", 1.0f);
    h.block (512, { noteOn (7, 1, 62, 127) });
    std::set<int> chordClasses;
    // Stays -1 if no bass note comes out; -1 % 12 is -1, so the check for 2 then fails.
    int bass = -1;
    for (const auto& e : h.events)
    {
        ASSERT_EQ (e.sample, 7);
        if (e.channel() == 2)
            bass = e.data1;
        else if (e.channel() == 1)
            chordClasses.insert (e.data1 % 12);
    }
    EXPECT_EQ (chordClasses, (std::set<int> { 2, 5, 9 }));
    EXPECT_EQ (bass % 12, 2);
    EXPECT_EQ (p.shownSlot.degree, 1);
    theory::Slot queued;
    ASSERT_TRUE (p.whiteChordFifo.pop (queued));
    EXPECT_EQ (queued.degree, 1);

    h.block (512, { noteOff (600, 1, 62) });
    EXPECT_TRUE (playtest::sounding (h.events).empty());
    EXPECT_EQ (p.heldNotes.size(), 0);

    h.set ("key", 9.0f);
    h.set ("mode", 1.0f);
    // Without this the D minor notes from above would be collected again and mix with the new
    // chord.
    h.events.clear();
    h.block (512, { noteOn (1030, 1, 50, 127) });
    chordClasses.clear();
    for (const auto& e : h.events)
        if (e.channel() == 1)
            chordClasses.insert (e.data1 % 12);
    EXPECT_EQ (chordClasses, (std::set<int> { 11, 2, 5 }));
}

TEST (LiveInput, AllNotesOffEndsEverythingAndThePatternPlaysOn)
{
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    h.set ("melody", 0.0f);
    h.hostPlays (0.0);
    h.run (2048);
    h.block (512, { noteOn (h.clock + 1, 1, 70) });
    // Something must be held at this point, or the zero below would prove nothing.
    ASSERT_GT (p.heldNotes.size(), 0);
    const auto at = h.clock + 100;
    h.block (512, { controller (at, 1, 123, 0) });
    EXPECT_EQ (p.heldNotes.size(), 0);
    int controllers = 0;
    for (const auto& e : h.events)
        if (e.type() == 0xb0 && e.data1 == 123 && e.sample == at)
            ++controllers;
    EXPECT_EQ (controllers, 2); // as a generated and as a played event
    for (const auto& row : p.playedCounts)
        for (const int count : row)
            EXPECT_EQ (count, 0);
    h.run ((juce::int64) rate);
    EXPECT_GT (p.heldNotes.size(), 0); // the next steps sound
}

TEST (LiveInput, LoopProbeEchoIsConsumed)
{
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    // The probe's number is split over two 7-bit controller values: 5 * 128 + 9 = 649 comes back
    // as controller 118 with 5 and 119 with 9. It is stamped with the present time, as if just
    // sent.
    p.loopProbes[3] = { 5 * 128 + 9, juce::Time::getMillisecondCounterHiRes() };
    h.block (512, { controller (0, 16, 118, 5), controller (1, 16, 119, 9), controller (2, 16, 7, 100), noteOn (3, 16, 60) });
    EXPECT_GT (p.loopEchoTime, 0.0);
    EXPECT_TRUE (p.midiLoopDetected.load());
    ASSERT_EQ (h.events.size(), 1u); // only the note passes channel 16
    EXPECT_TRUE (h.events[0].isNoteOn());
}

TEST (Auditions, FifteenOfTwentyPlayEachEndingTheOneBefore)
{
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    for (int i = 0; i < 20; ++i)
    {
        theory::Slot s;
        s.degree = i % 7;
        p.pushAudition (s);
    }
    h.block (512);
    int chords = 0;
    for (const auto& e : h.events)
    {
        EXPECT_EQ (e.sample, 0);
        if (e.isNoteOn() && e.channel() == 2)
            ++chords;
    }
    EXPECT_EQ (chords, 15);
    // Index 14 is the fifteenth, so the last five pushed were dropped, not the first five; index
    // 19 would show degree 5.
    EXPECT_EQ (p.shownSlot.degree, 14 % 7);
    // Only the last one sounds, for 1.2 s.
    const auto sounding = playtest::sounding (h.events);
    EXPECT_GE (sounding.size(), 3u);
    // 1.2 s is 57600 samples. The first block and this run together stay below 54000, so the chord
    // still sounds; the next run goes past 62000.
    h.run ((juce::int64) (rate * 1.1));
    EXPECT_FALSE (playtest::sounding (h.events).empty());
    h.run ((juce::int64) (rate * 0.2));
    EXPECT_TRUE (playtest::sounding (h.events).empty());
}

TEST (Auditions, StoppingTheTransportLeavesTheAuditionSounding)
{
    Harness h (Kind::application, 512, rate);
    h.set ("drumsOn", 1.0f);
    h.hostPlays (0.0);
    h.run (4096);
    theory::Slot s;
    s.degree = 4;
    h.processor().pushAudition (s);
    h.block (512);
    h.hostStops();
    const auto stop = h.clock;
    h.block (512);
    auto left = playtest::sounding (h.events);
    // What still sounds may be on channels 1 and 2, where an audition puts its chord and bass; a
    // drum or melody note left over would fail here.
    for (const auto& [key, count] : left)
        EXPECT_TRUE (key.first == 1 || key.first == 2) << key.first;
    int auditionNotes = 0;
    // Held notes tagged -2 belong to the audition. Their number must match what still sounds, so
    // that no note of the pattern hangs on.
    for (int i = 0; i < h.processor().heldNotes.size(); ++i)
        auditionNotes += h.processor().heldNotes[i].tag == -2;
    EXPECT_EQ (auditionNotes, (int) left.size());
    for (const auto& e : h.events)
    {
        if (e.sample >= stop)
        {
            // Releases caused by the stop land on the first sample of the next block, and nothing
            // else is sent in that block.
            EXPECT_EQ (e.sample, stop);
        }
    }
}

TEST (SelectionWhilePlaying, AuditionsSoundInTheKeyOfTheSelectedSlotWhileTheInterfaceChangesIt)
{
    // C major, then a change to G major at the second slot. While nothing plays, the key in force is
    // the selected slot's; the interface moves the selection while the audio thread plays blocks.
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = testsupport::chainOf ({ testsupport::degreeSlot (0), testsupport::withKeyChange (testsupport::degreeSlot (0), 7, 0) });
    }
    h.record = false;

    std::atomic<bool> done { false };
    std::thread audio ([&]
                       {
                           while (!done.load())
                               h.block (512); });
    for (int i = 0; i < 2000; ++i)
    {
        p.selectedSlot = i % 2;
        p.selectedSlotsMask = (juce::uint32) 1 << (i % 2);
    }
    done = true;
    // The harness is used from this thread again below, so the audio thread must have ended first.
    audio.join();

    const auto rootOfAnAudition = [&] (int selected)
    {
        p.selectedSlot = selected;
        h.events.clear();
        h.record = true;
        // A default slot is auditioned as the tonic, so its bass note gives the key in force: 7
        // for G, 0 for C.
        theory::Slot tonic;
        p.pushAudition (tonic);
        h.block (512);
        for (const auto& e : h.events)
            if (e.isNoteOn() && e.channel() == 2)
                return e.data1 % 12;
        return -1;
    };
    EXPECT_EQ (rootOfAnAudition (1), 7) << "the selected slot changes to G major";
    EXPECT_EQ (rootOfAnAudition (0), 0);
}
} // namespace liveinputtests
