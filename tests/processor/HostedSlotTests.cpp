/*
 * Checks what the processor plays when a plug-in sits in its hostSlot and takes the chords, and
 * with one bassSound setting the bass as well. Most tests prepare an application processor, load
 * an instrument with loadAndWait, and render notes by channel: 1 for chords, 2 for bass, 3 for
 * melody. Built-in sound is told from hosted sound by active voices in the processor's synths,
 * hosted sound by the level of the rendered buffer. Other tests pass a saved state between
 * processors, where the HOSTED element names the plug-in to load. The scanned plug-in list lives
 * in a file that all these processors share, so one processor's scan decides what a later one may
 * load.
 */
#include "tests/processor/HostedTestSupport.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/processor/RenderHarness.h"
#include "tests/processor/StateTestSupport.h"

#include "i18n/Translate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace hostedslottests
{
using namespace hostedtest;
using rendertest::anyVoiceActive;
using rendertest::rms;
using rendertest::setParameter;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int synthesisedChordSound = 18, synthesisedMelodySound = 23, synthesisedBassSound = 23;

std::unique_ptr<TonvexProcessor> preparedApplication()
{
    auto p = rendertest::makeProcessor();
    p->prepareToPlay (rate, blockSize);
    // Without reverb, the levels measured in short windows come from the notes and not from the
    // tail of earlier ones.
    setParameter (*p, "reverb", 0.0f);
    setParameter (*p, "chordSound", (float) synthesisedChordSound);
    setParameter (*p, "melodySound", (float) synthesisedMelodySound);
    return p;
}

// Gives the earliest sample frame at which either channel exceeds the level, or -1 when none does.
// A silent render therefore fails the onset check in HostedPiano, since -1 / rate is nowhere near
// 0.5 s.
int firstSampleAbove (const juce::AudioBuffer<float>& b, float level)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int c = 0; c < b.getNumChannels(); ++c)
            if (std::abs (b.getSample (c, i)) > level)
                return i;
    return -1;
}

// Rounds to the nearest sample, so a product that lands just below a whole number does not lose
// one: 0.5 s is 24000 samples.
int seconds (double s) { return (int) std::lround (s * rate); }

// The application's state with a HOSTED element that names `plugin`.
juce::MemoryBlock stateNaming (TonvexProcessor& p, const juce::PluginDescription& plugin)
{
    auto xml = statetest::xmlOf (statetest::stateOf (p));
    // A lookup by name, as in hostedIdentifierIn, finds the first match, so an old element left
    // here would hide the one added below.
    xml->deleteAllChildElementsWithTagName ("HOSTED"); // the instrument loaded now
    auto* hosted = xml->createNewChildElement ("HOSTED");
    hosted->setAttribute ("state", "");
    // The parent element takes ownership of the child, hence the release().
    hosted->addChildElement (plugin.createXml().release());
    return savedstate::toBlock (*xml);
}

// Reads back the identifier that PluginDescription::createXml stores in the "file" attribute. A
// state that does not parse, has no HOSTED element or has no PLUGIN in it gives an empty string,
// so callers cannot tell these cases apart.
juce::String hostedIdentifierIn (const juce::MemoryBlock& state)
{
    auto xml = statetest::xmlOf (state);
    auto* hosted = xml != nullptr ? xml->getChildByName ("HOSTED") : nullptr;
    auto* plugin = hosted != nullptr ? hosted->getChildByName ("PLUGIN") : nullptr;
    return plugin != nullptr ? plugin->getStringAttribute ("file") : juce::String();
}
} // namespace

//==============================================================================
struct BassRoute
{
    const char* name;
    int bassSound;
    // The expected route, not a setting: with bassSound 0 the bass goes wherever the chords go,
    // otherwise the bass synth plays it.
    bool bassThroughInstrument;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
inline void PrintTo (const BassRoute& c, std::ostream* os) { *os << c.name; }

class HostedPiano : public ::testing::TestWithParam<BassRoute>
{
};

TEST_P (HostedPiano, SoundsAtTheChordTimesInPlaceOfTheBuiltInVoices)
{
    ASSERT_TRUE (mdaInstalled()) << "the set-up script installs mda-lv2";
    auto p = preparedApplication();
    setParameter (*p, "bassSound", (float) GetParam().bassSound);
    ASSERT_EQ (loadAndWait (p->hostSlot, scanned (p->hostSlot, pianoUri)), "");
    ASSERT_TRUE (p->hostSlot.isLoaded());

    rendertest::RenderHarness h (*p);
    // The chord sounds from 0.5 to 0.8 s and the bass from 1.5 to 1.8 s. The long gap lets the
    // chord die down, so the bass onset shows as a rise in level.
    h.note (1, 60, 100, 0.5, 0.3);
    h.note (1, 64, 100, 0.5, 0.3);
    h.note (2, 36, 110, 1.5, 0.3);

    // The flags gather over every callback of the render. A look at the synths after it would miss
    // voices that had already ended.
    bool chordVoices = false, bassAsChordVoices = false, bassVoices = false;
    const auto out = h.render (seconds (2.2), blockSize, [&] (const auto&)
                               {
                                   chordVoices |= anyVoiceActive (p->chordSynth);
                                   bassAsChordVoices |= anyVoiceActive (p->bassAsChordsSynth);
                                   bassVoices |= anyVoiceActive (p->bassSynth); });

    EXPECT_FALSE (chordVoices) << "the built-in chord voices played as well";
    EXPECT_FALSE (bassAsChordVoices);
    EXPECT_EQ (bassVoices, !GetParam().bassThroughInstrument);

    // Silence until the chord, sound from its first block on.
    const int onset = firstSampleAbove (out, 1.0e-3f);
    // The tolerance of 5 ms is 240 samples, less than half a block. Counting blocks of 512 from
    // zero, the chord at sample 24000 lies 448 samples into its block, so a note moved to the
    // start of that block would come 9.3 ms early and fail.
    EXPECT_NEAR (onset / rate, 0.5, 0.005);
    EXPECT_GT (rms (out, seconds (0.5), seconds (0.3)), 5.0e-3);
    EXPECT_TRUE (rendertest::allFinite (out));

    // The bass note starts a new sound at its own time, whichever instrument plays it.
    EXPECT_GT (rms (out, seconds (1.5), seconds (0.1)), 2.0 * rms (out, seconds (1.4), seconds (0.1)));
}

INSTANTIATE_TEST_SUITE_P (Bass, HostedPiano,
                          ::testing::Values (BassRoute { "asTheChords", 0, true },
                                             BassRoute { "ownSound", synthesisedBassSound, false }),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

//==============================================================================
TEST (HostedInstrument, RemovingAndLoadingWhilePlayingLeavesNoHangingNotes)
{
    ASSERT_TRUE (mdaInstalled());
    playtest::Harness h (deliverable::Kind::application, blockSize, rate);
    auto& p = h.processor();
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = playtest::chainOf (8, 1.0);
    }
    // The checks below look at output level and voices, so the events of this long run need not be
    // kept.
    h.record = false;
    h.set ("sync", 0.0f);
    h.set ("reverb", 0.0f);
    // Sends the bass to the hosted instrument too, so each swap has to let go of notes from both
    // parts.
    h.set ("bassSound", 0.0f);
    h.set ("chordSound", (float) synthesisedChordSound);
    // A 4/4 bar at this tempo is 64000 samples, or 125 blocks, so waits of 40 and 20 blocks put
    // the swaps at varying places inside the bars.
    h.set ("tempo", 180.0f);
    // A synthesiser that holds its notes for as long as they are held: a lost note-off would ring on.
    const auto sustaining = scanned (p.hostSlot, "http://drobilla.net/plugins/mda/JX10");
    const auto piano = scanned (p.hostSlot, pianoUri);
    // Playing starts with an empty slot, so the first load takes over from built-in voices.
    p.ownPlaying.store (true);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Stands in for the audio callback. Until the join, only this thread runs blocks on the
    // harness, while the test thread works on the slot.
    std::thread audio ([&]
                       {
                           while (!stop.load())
                           {
                               h.block (blockSize);
                               blocks.fetch_add (1);
                               // Leaves a gap between blocks in which a load or removal can get
                               // hold of the slot.
                               std::this_thread::sleep_for (std::chrono::microseconds (500));
                           } });
    // Waits until at least `count` more blocks have finished, counted from the moment of the call,
    // so that each state of the slot is really played through before the next change.
    auto playFor = [&] (int count)
    {
        const int until = blocks.load() + count;
        EXPECT_TRUE (waitUntil ([&]
                                { return blocks.load() >= until; }));
    };

    // One round covers a load over whatever plays, a replacement, a removal and a load into an
    // empty slot; from the second round on, the piano replaces the sustaining synthesiser. These
    // checks must stay EXPECT: an ASSERT would leave the test with the audio thread still
    // joinable, and its destructor would end the whole program.
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ (loadAndWait (p.hostSlot, piano), "");
        playFor (40);
        EXPECT_EQ (loadAndWait (p.hostSlot, sustaining), ""); // replaces the piano mid-play
        playFor (40);
        p.hostSlot.unload();
        playFor (20);
        EXPECT_EQ (loadAndWait (p.hostSlot, sustaining), "");
        playFor (40);
    }
    stop.store (true);
    // The harness is used from this thread again below, so the audio thread must have ended first.
    audio.join();

    // Stop with the sustaining instrument loaded: every note it holds gets its note-off.
    p.ownPlaying.store (false);
    // Its pad has a release of a few seconds; a held note would sustain for ever.
    h.run (seconds (8.0));
    EXPECT_TRUE (p.hostSlot.isLoaded());
    // 1.0e-4 is 80 dB below full scale, low enough to count as silence once the release has run
    // out.
    EXPECT_LT (p.outputPeak.load(), 1.0e-4f) << "a note still sounds after the stop";
    EXPECT_FALSE (anyVoiceActive (p.chordSynth));
    EXPECT_FALSE (anyVoiceActive (p.bassAsChordsSynth));
}

TEST (HostedInstrument, BusySlotLeavesTheBlockToTheBuiltInVoices)
{
    auto p = preparedApplication();
    addFaultyInstruments (p->hostSlot);
    ASSERT_EQ (loadAndWait (p->hostSlot, FaultyFormat::describe (Fault::none)), "");

    rendertest::RenderHarness h (*p);
    h.note (1, 60, 100, 0.0, 0.5);

    // While the message thread holds the slot (a load or removal in progress), the block does not wait.
    std::atomic<bool> held { false }, release { false };
    // The lock has to be held by another thread. A juce::CriticalSection is re-entrant, so if the
    // test thread held it, the render on that same thread would get in as if the slot were free.
    std::thread holder ([&]
                        {
                            const juce::ScopedLock sl (p->hostSlot.lock);
                            held.store (true);
                            while (!release.load())
                                std::this_thread::yield(); });
    // Only once the lock is known to be taken does the render below meet a busy slot.
    while (!held.load())
        std::this_thread::yield();
    // This single block carries the note-on at 0.0 s, so the built-in synth starts a note whose
    // note-off at 0.5 s falls in blocks that the instrument plays.
    h.render (blockSize, blockSize);
    EXPECT_TRUE (anyVoiceActive (p->chordSynth));
    release.store (true);
    holder.join();

    // Back with the instrument: it plays, and the built-in note it will never see the end of fades.
    const auto out = h.render (seconds (1.0), blockSize);
    // The window lies after the note's end at 0.5 s, so the level comes from the test instrument,
    // which sounds whether or not a note is held.
    EXPECT_GT (rms (out, seconds (0.9), seconds (0.1)), 1.0e-2) << "the instrument's steady tone";
    EXPECT_FALSE (anyVoiceActive (p->chordSynth));
}

//==============================================================================
TEST (HostedInstrument, SavedStateBringsBackThePluginWithItsOwnSettings)
{
    ASSERT_TRUE (mdaInstalled());
    auto first = preparedApplication();
    ASSERT_EQ (loadAndWait (first->hostSlot, scanned (first->hostSlot, pianoUri)), "");
    auto& parameters = first->hostSlot.instance->getParameters();
    ASSERT_FALSE (parameters.isEmpty());
    auto* changed = parameters[0];
    // Picks the value on the far side of the middle, so it differs from the current one by at
    // least 0.3125: 0.2 becomes 0.8125 and 0.5 becomes 0.1875. A plug-in restored with its default
    // value cannot pass by accident.
    const float wanted = changed->getValue() < 0.5f ? 0.8125f : 0.1875f;
    changed->setValue (wanted);
    rendertest::RenderHarness (*first).render (blockSize, blockSize); // an LV2 host hands values over in a block
    const auto saved = statetest::stateOf (*first);
    EXPECT_EQ (hostedIdentifierIn (saved), pianoUri);

    auto second = preparedApplication();
    statetest::restore (*second, saved);
    // Loaded after the reader has returned; meanwhile a save names the same instrument.
    EXPECT_FALSE (second->hostSlot.isLoaded());
    // The slot is still empty here, so the name must come from the pending request. A save made
    // during the load would otherwise lose the instrument.
    EXPECT_EQ (hostedIdentifierIn (statetest::stateOf (*second)), pianoUri);
    ASSERT_TRUE (waitUntil ([&]
                            { return second->hostSlot.isLoaded(); }))
        << second->hostSlot.takeNotice();
    EXPECT_EQ (second->hostSlot.description.fileOrIdentifier, pianoUri);
    EXPECT_NEAR (second->hostSlot.instance->getParameters()[0]->getValue(), wanted, 1.0e-3);
    EXPECT_EQ (second->hostSlot.takeNotice(), "");

    // A state of this application without the element hosts nothing; undo steps and sections leave
    // the instrument alone.
    second->snapshotting = true;
    statetest::restore (*second, juce::XmlElement ("PARAMS"));
    second->snapshotting = false;
    // Gives work queued by the restore time to run, so that a late removal would show in the next
    // check.
    settle();
    EXPECT_TRUE (second->hostSlot.isLoaded());
    auto plain = preparedApplication();
    statetest::restore (*second, statetest::stateOf (*plain));
    // Checked with no wait: the removal has to be done by the time the restore returns, unlike a
    // load, which finishes later.
    EXPECT_FALSE (second->hostSlot.isLoaded());
    EXPECT_EQ (hostedIdentifierIn (statetest::stateOf (*second)), "");
}

//==============================================================================
// A state or preset names a plug-in that the user's scanned list does not hold as named.
struct NotInListCase
{
    const char* name;
    bool scanFirst;
    // Applied to the description after the scan, so the list still holds the unaltered entry when
    // the case scans again.
    std::function<void (juce::PluginDescription&)> alter;
};

inline void PrintTo (const NotInListCase& c, std::ostream* os) { *os << c.name; }

class HostedAllowList : public ::testing::TestWithParam<NotInListCase>
{
};

TEST_P (HostedAllowList, NamedPluginOutsideTheScannedListIsNotLoadedAndTheUserIsTold)
{
    ASSERT_TRUE (mdaInstalled());
    juce::PluginDescription named;
    {
        // The piano as a scan describes it, then forgotten unless the case keeps it in the list.
        auto scout = preparedApplication();
        named = scanned (scout->hostSlot, pianoUri);
        // The list file outlives the processor that wrote it; if it stayed, the next processor
        // would read the piano back from it.
        ASSERT_TRUE (pluginhost::pluginListFile().deleteFile());
    }
    GetParam().alter (named);

    auto p = preparedApplication();
    if (GetParam().scanFirst)
        scanned (p->hostSlot, pianoUri);
    addFaultyInstruments (p->hostSlot);
    // A working instrument goes in first, so the later check shows that the restore empties the
    // slot and not merely that nothing was loaded.
    ASSERT_EQ (loadAndWait (p->hostSlot, FaultyFormat::describe (Fault::none)), "");

    statetest::restore (*p, stateNaming (*p, named));
    juce::String notice;
    // The notice is stored by the poll itself, so the text that ended the wait is the one checked
    // below, without a second takeNotice().
    ASSERT_TRUE (waitUntil ([&]
                            { return (notice = p->hostSlot.takeNotice()).isNotEmpty(); }));
    settle();

    EXPECT_FALSE (p->hostSlot.isLoaded()) << "the earlier instrument stays in place of the named one";
    EXPECT_TRUE (notice.contains (named.name)) << notice;
    EXPECT_TRUE (notice.startsWith (i18n::translate ("Этого синтезатора нет в списке найденных плагинов, аккорды играют встроенные звуки:")));
    // Nothing is lost: the next save still names what the state asked for.
    EXPECT_EQ (hostedIdentifierIn (statetest::stateOf (*p)), named.fileOrIdentifier);
}

// The first case leaves the description as scanned but the piano out of the list. The others scan
// it and then change one field each, so an entry has to match in identifier, format and unique id
// together. The exclusive or with a non-zero number changes the id whatever its value was.
INSTANTIATE_TEST_SUITE_P (
    Cases, HostedAllowList,
    ::testing::Values (
        NotInListCase { "listNeverScanned", false, [] (juce::PluginDescription&) {} },
        NotInListCase { "pathTheListDoesNotHold", true, [] (juce::PluginDescription& d)
                        { d.fileOrIdentifier = "file:///tmp/elsewhere.lv2/Piano"; } },
        NotInListCase { "otherFormatSameIdentifier", true, [] (juce::PluginDescription& d)
                        { d.pluginFormatName = "VST3"; } },
        NotInListCase { "otherUniqueId", true, [] (juce::PluginDescription& d)
                        { d.uniqueId ^= 0x5a5a; } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

//==============================================================================
class HostedFault : public ::testing::TestWithParam<Fault>
{
};

// The same faulty instrument arrives by two routes with different outcomes: a direct load that
// fails keeps the earlier instrument, while a failed restore leaves the slot empty, because the
// state asked for something other than what was playing.
TEST_P (HostedFault, InstrumentThatCannotPlayLeavesTheSlotAndTheChainPlaysOnBuiltInSound)
{
    auto p = preparedApplication();
    addFaultyInstruments (p->hostSlot);
    const auto faulty = FaultyFormat::describe (GetParam());

    // Chosen from the menu: refused, and the instrument that played keeps playing.
    ASSERT_EQ (loadAndWait (p->hostSlot, FaultyFormat::describe (Fault::none)), "");
    EXPECT_NE (loadAndWait (p->hostSlot, faulty), "");
    EXPECT_EQ (p->hostSlot.description.fileOrIdentifier, "none");

    // Named by a restored state: the slot is left empty and the user is told.
    statetest::restore (*p, stateNaming (*p, faulty));
    juce::String notice;
    ASSERT_TRUE (waitUntil ([&]
                            { return (notice = p->hostSlot.takeNotice()).isNotEmpty(); }));
    EXPECT_FALSE (p->hostSlot.isLoaded());
    EXPECT_TRUE (notice.startsWith (i18n::translate ("Не получилось загрузить"))) << notice;

    rendertest::RenderHarness h (*p);
    h.note (1, 60, 100, 0.0, 0.3);
    bool builtIn = false;
    const auto out = h.render (seconds (0.3), blockSize, [&] (const auto&)
                               { builtIn |= anyVoiceActive (p->chordSynth); });
    // With the slot empty, the chord note must reach the built-in synth again; the level check
    // after it shows that the voice is heard as well.
    EXPECT_TRUE (builtIn);
    EXPECT_GT (rms (out), 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Faults, HostedFault,
                          ::testing::Values (Fault::failsToInstantiate, Fault::noOutputs, Fault::refusesItsOwnLayout,
                                             Fault::tooManyChannels),
                          [] (const auto& testCase)
                          { return std::string (faultName (testCase.param)); });

TEST (HostedInstrument, NotANumberFromTheInstrumentMutesItsBlockOnly)
{
    auto p = preparedApplication();
    addFaultyInstruments (p->hostSlot);
    ASSERT_EQ (loadAndWait (p->hostSlot, FaultyFormat::describe (Fault::returnsNaN)), "");

    rendertest::RenderHarness h (*p);
    h.note (1, 60, 100, 0.0, 0.3);
    h.note (3, 72, 100, 0.0, 0.3); // the melody stays built in
    const auto out = h.render (seconds (0.3), blockSize);

    // NaN added to the melody's samples would make the sum NaN. Finite output with an audible
    // melody therefore shows that the instrument's block is dropped before it reaches the mix.
    EXPECT_TRUE (rendertest::allFinite (out));
    EXPECT_GT (p->hostSlot.mutedBlocks.load(), 0);
    EXPECT_GT (rms (out), 1.0e-4) << "the melody went silent with the instrument";
    EXPECT_FALSE (anyVoiceActive (p->chordSynth)) << "the instrument took the chords";
}

//==============================================================================
TEST (HostedInstrument, SlotEdgeCases)
{
    auto p = preparedApplication();
    auto& slot = p->hostSlot;
    addFaultyInstruments (slot);
    int changes = 0;
    slot.onChange = [&]
    { ++changes; };

    // Removing nothing still reports a change.
    slot.unload();
    EXPECT_EQ (changes, 1);

    // A format this platform does not have.
    ASSERT_EQ (loadAndWait (slot, FaultyFormat::describe (Fault::none)), "");
    auto audioUnit = FaultyFormat::describe (Fault::none);
    audioUnit.pluginFormatName = "AudioUnit";
    // The text is JUCE's own message from its plug-in format manager, handed on unchanged, so a
    // change of wording there would fail this line.
    EXPECT_EQ (loadAndWait (slot, audioUnit), "No compatible plug-in format exists for this plug-in");
    EXPECT_TRUE (slot.isLoaded());

    // A device change prepares the instrument, and those loaded later, at the new settings.
    p->prepareToPlay (96000.0, 256);
    // Exact comparison is fine for the rate: the value is stored and handed back, not computed.
    EXPECT_EQ (slot.instance->getSampleRate(), 96000.0);
    EXPECT_EQ (slot.instance->getBlockSize(), 256);
    ASSERT_EQ (loadAndWait (slot, FaultyFormat::describe (Fault::returnsNaN)), "");
    EXPECT_EQ (slot.instance->getSampleRate(), 96000.0);
    EXPECT_EQ (slot.instance->getBlockSize(), 256);

    // A removal after a load was asked for wins over that load.
    bool finished = false;
    slot.load (FaultyFormat::describe (Fault::none), {}, [&] (juce::String)
               { finished = true; });
    slot.unload();
    // The callback comes even though the load was overruled. Without waiting for it, the slot
    // would look empty simply because the load had not finished yet, and `finished` must outlive
    // the callback that writes to it.
    ASSERT_TRUE (waitUntil ([&]
                            { return finished; }));
    EXPECT_FALSE (slot.isLoaded());
}

TEST (HostedInstrument, ScannedListIsKeptInTheSettingsFolder)
{
    ASSERT_TRUE (mdaInstalled());
    {
        auto p = preparedApplication();
        EXPECT_GT (p->hostSlot.scan ("LV2", juce::FileSearchPath ("/usr/lib/lv2")), 0);
        // An unknown format finds nothing and returns 0 instead of failing.
        EXPECT_EQ (p->hostSlot.scan ("NoSuchFormat", {}), 0);
    }
    auto xml = juce::parseXML (pluginhost::pluginListFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KNOWNPLUGINS"));

    // A later run reads it back, and a damaged file allows nothing rather than failing.
    auto p = preparedApplication();
    bool found = false;
    for (const auto& type : p->hostSlot.knownPlugins().getTypes())
        found |= type.fileOrIdentifier == pianoUri;
    EXPECT_TRUE (found);

    // The text breaks off inside a tag, so it does not parse as XML, and the processor made next
    // has to start with an empty list.
    ASSERT_TRUE (pluginhost::pluginListFile().replaceWithText ("<KNOWNPLUGINS><PLUGIN"));
    auto damaged = preparedApplication();
    EXPECT_EQ (damaged->hostSlot.knownPlugins().getNumTypes(), 0);
}

//==============================================================================
TEST (HostedInstrument, RenderingThroughThePianoAllocatesNothing)
{
    ASSERT_TRUE (mdaInstalled());
    auto p = preparedApplication();
    setParameter (*p, "bassSound", 0.0f);
    ASSERT_EQ (loadAndWait (p->hostSlot, scanned (p->hostSlot, pianoUri)), "");

    rendertest::RenderHarness h (*p);
    // Chord notes start every 0.1 s and last 0.25 s, so up to three overlap, with bass notes in
    // between. The last ones end at 1.75 s, inside the 2 s that the two renders cover together.
    for (int i = 0; i < 16; ++i)
    {
        h.note (1, 60 + i % 12, 100, 0.1 * i, 0.25);
        h.note (2, 36 + i % 12, 100, 0.1 * i + 0.05, 0.2);
    }
    h.render (seconds (0.5), blockSize); // warm-up
    // Resets the count after the warm-up, so one-time allocations on the first notes are left out.
    // The second render carries on from 0.5 s and still meets note starts and ends.
    h.allocationsWhileRendering = 0;
    h.render (seconds (1.5), blockSize);
    EXPECT_EQ (h.allocationsWhileRendering, 0);
}
} // namespace hostedslottests
