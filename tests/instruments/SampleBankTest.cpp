/*
 * Follows a sound from its encoded entry in a pack to a set of 16-bit zones ready to play. The
 * trimming and loop helpers are tested first on plain arrays, then SampleBank::buildSet is called
 * directly with a callback that can stop it between zones. The last group runs a whole SampleBank,
 * whose background thread asks each client's providers for row numbers and publishes finished sets
 * through loadedSet. Providers capture local variables of the test, so a client has to be removed
 * before those variables go out of scope. Zones are indexed by layer first and then by position,
 * so for a row starting at note 24, note 60 is zone (60 - 24) / 3 = 12.
 */
#include "SynthVoiceTestSupport.h"

#include "instruments/InstrumentTable.h"
#include "instruments/SampleBank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace samplebanktest
{
namespace
{
using namespace voicetest;

constexpr int fluteRow = 10; // "flute": sustained, one layer, zones from note 24
constexpr int stringsRow = 7; // "strings_leg": sustained, two layers
constexpr int wurlitzerRow = 4; // synthesised only

TEST (SampleBankTrim, KeepsThirtyTwoSamplesBeforeTheFirstAudibleOne)
{
    struct Case
    {
        int onset; // first sample of magnitude 0.002 or more; -1: none
        int length;
        int expectedDrop;
    };

    // With an onset at 1000 the drop is 1000 - 32 = 968. Without any onset the last 32 samples
    // stay, so length 100 drops 68, while 20 and 0 are too short to lose anything.
    const Case cases[] = {
        { 0, 100, 0 },
        { 32, 100, 0 },
        { 33, 100, 1 },
        { 1000, 2000, 968 },
        { -1, 100, 68 },
        { -1, 20, 0 },
        { -1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        std::vector<float> x ((size_t) c.length, 0.0019f); // just below the threshold
        // The onset is negative so that a check of the signed value instead of the magnitude would
        // miss it.
        if (c.onset >= 0)
            x[(size_t) c.onset] = -0.002f;

        EXPECT_EQ (synth::leadingSilenceToDrop (x.data(), c.length), c.expectedDrop) << "onset " << c.onset;
    }
}

TEST (SampleBankLoop, LoopPointsFollowTheSampleRateAndTheSoundsLength)
{
    struct Case
    {
        double rate;
        int length;
        int start, end; // 0, 0: no loop
    };

    // Start is 0.9 s, the cross-fade 0.35 s, and the end lies 0.12 s before the end of the sound
    // but no later than 2.9 s. At 44.1 kHz the end must exceed 39690 + 2 * 15435 = 70560. Length
    // 75852 gives 75852 - 5292 = 70560, which is not enough; one more sample gives 70561 and a
    // loop.
    const Case cases[] = {
        { 44100.0, 75852, 0, 0 }, // the loop end would not clear start plus two cross-fades
        { 44100.0, 75853, 39690, 70561 },
        { 44100.0, 200000, 39690, 127890 }, // at most 2.9 s
        { 48000.0, 200000, 43200, 139200 },
        { 22050.0, 100000, 19845, 63945 },
        { 44100.0, 10, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.length << " samples");
        std::vector<float> left ((size_t) c.length), right ((size_t) c.length);
        for (int i = 0; i < c.length; ++i)
        {
            // Each sample holds its own index, so any value after the call tells which position it
            // came from. The mirrored right channel shows that both channels get the same
            // treatment without being mixed.
            left[(size_t) i] = (float) i;
            right[(size_t) i] = -(float) i;
        }

        float* channels[] = { left.data(), right.data() };
        const auto loop = synth::makeSeamlessLoop (channels, 2, c.length, c.rate);
        EXPECT_EQ (loop.start, c.start);
        EXPECT_EQ (loop.end, c.end);

        if (c.end == 0)
        {
            // A refused loop must leave both the length and the samples as they were, since the
            // zone is then played once through.
            EXPECT_EQ (loop.newLength, c.length);
            EXPECT_EQ (left[(size_t) c.length - 1], (float) (c.length - 1));
            continue;
        }

        // Two samples are kept beyond the last looped one, at indices end and end + 1; everything
        // after them is cut.
        EXPECT_EQ (loop.newLength, c.end + 2);
        // The fade length in whole samples, for example 15435 at 44.1 kHz; it must be rounded down
        // just as the loop code does or every index below shifts.
        const int fade = (int) (c.rate * 35 / 100);
        const int s = c.start, e = c.end;

        // Untouched before the cross-fade and after the loop end.
        EXPECT_EQ (left[(size_t) (e - fade - 1)], (float) (e - fade - 1));
        EXPECT_EQ (left[(size_t) e], (float) e);

        for (const int i : { 0, 1, fade / 3, fade / 2, fade - 1 })
        {
            const double t = (double) i / fade;
            // The fade mixes the samples leading up to the loop end with those leading up to the
            // loop start. At i = 0 only the original remains; at i = fade - 1 nearly all of it is
            // sample s - 1, so the jump from end back to start carries straight on. The
            // square-root weights have squares that add up to 1, which keeps the power even.
            const double expected = std::sqrt (1.0 - t) * (e - fade + i) + std::sqrt (t) * (s - fade + i);
            EXPECT_NEAR (left[(size_t) (e - fade + i)], expected, std::abs (expected) * 1e-5) << "i " << i;
            EXPECT_NEAR (right[(size_t) (e - fade + i)], -expected, std::abs (expected) * 1e-5) << "i " << i;
        }
    }
}

//==============================================================================
class SampleBankBuild : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int silenceBefore = 1000;
};

TEST_F (SampleBankBuild, DecodesTrimsLoopsAndConvertsEachZone)
{
    TestPack pack;
    // Zone 12 (note 60): 2.5 s after 1000 samples of silence, long enough for a loop.
    pack.writer.add ("flute_60_ogg", ogg (sineBuffer (1, 2.5, rate, 261.63, 0.5f, silenceBefore)));
    // Zone 13 (note 63): 1 s, too short for a loop.
    pack.writer.add ("flute_63_ogg", ogg (sineBuffer (1, 1.0, rate, 311.13, 0.25f)));
    // Zone 14 (note 66): not Ogg Vorbis at all.
    juce::MemoryBlock junk (5000);
    junk.fillWith (0x5a);
    pack.writer.add ("flute_66_ogg", junk);
    // A key of another layer count is not the flute's.
    pack.writer.add ("flute_69_v0_ogg", ogg (sineBuffer (1, 1.0, rate, 440.0, 0.9f)));

    const auto& table = synth::buildInstrumentTable();
    int stopChecks = 0;
    // The callback answers whether to stop, so false lets the build go on. It is asked for all 25
    // zones, although the pack has entries for only three of them under the flute's own keys.
    const auto set = synth::SampleBank::buildSet (table[fluteRow], pack.open(), [&stopChecks]
                                                  { ++stopChecks; return false; });
    ASSERT_NE (set, nullptr);

    EXPECT_EQ (stopChecks, 25); // asked once per zone
    EXPECT_EQ (set->lowestNote, 24);
    EXPECT_EQ (set->zoneCount, 25);
    EXPECT_EQ (set->layers, 1);
    EXPECT_EQ (set->sampleRate, rate);

    const auto& looped = set->zones[0][12];
    ASSERT_EQ (looped.channelCount, 1);
    EXPECT_TRUE (looped.data[1].empty());
    // 110250 samples of tone plus the 32 quiet ones that trimming keeps make 110282. The loop then
    // ends near 110282 - 5292 = 104990, still below the 2.9 s cap of 127890. The tolerance of 300
    // absorbs small shifts from the lossy encoding.
    const int trimmedLength = (int) (2.5 * rate) + 32;
    EXPECT_EQ (set->loopStart[0][12], 39690);
    EXPECT_NEAR (set->loopEnd[0][12], trimmedLength - 5292, 300);
    EXPECT_EQ (looped.length, set->loopEnd[0][12] + 2);
    EXPECT_EQ ((int) looped.data[0].size(), looped.length);

    // At most 32 quiet samples are left ahead of the sound.
    int onset = 0;
    // Multiplying a stored 16-bit value by the zone's scale gives back its amplitude, so the
    // threshold means the same here as in the loader.
    while (onset < looped.length && std::abs (looped.data[0][(size_t) onset] * looped.scale) < 0.002f)
        ++onset;
    EXPECT_GE (onset, 24);
    EXPECT_LE (onset, 32);

    // Each zone spans the whole int16 range of its own peak.
    int16_t biggest = 0;
    for (auto v : looped.data[0])
        biggest = std::max<int16_t> (biggest, (int16_t) std::abs (v));
    // Because the peak is stored as 32767, scale * 32767 is the zone's real peak, which the next
    // checks rely on.
    EXPECT_EQ (biggest, 32767);
    // The zone's peak after looping: the equal-power cross-fade of two parts of a 0.5 sine may add
    // up to 0.5 * sqrt (2) where they meet in phase.
    EXPECT_GE (looped.scale * 32767.0f, 0.49f);
    EXPECT_LE (looped.scale * 32767.0f, 0.73f);

    const auto& once = set->zones[0][13];
    EXPECT_EQ (once.channelCount, 1);
    EXPECT_NEAR (once.length, (int) rate, 64);
    // Start and end both 0 mean that the zone has no loop: 44100 samples are fewer than the 75853
    // needed.
    EXPECT_EQ (set->loopStart[0][13], 0);
    EXPECT_EQ (set->loopEnd[0][13], 0);
    EXPECT_NEAR (once.scale * 32767.0f, 0.25f, 0.02f);

    // Zone 14 holds the undecodable bytes and zone 15 belongs to note 69, whose only entry has a
    // layer in its key. The others have no entry. Each kind of failure leaves an empty zone and
    // does not fail the whole set.
    for (const int z : { 0, 11, 14, 15, 24 })
    {
        EXPECT_EQ (set->zones[0][z].channelCount, 0) << "zone " << z;
        EXPECT_EQ (set->zones[0][z].length, 0) << "zone " << z;
    }

    // 0.55 over the largest peak before looping.
    EXPECT_NEAR (set->gain, 0.55f / 0.5f, 0.06f);
}

TEST_F (SampleBankBuild, KeepsAtMostTwoChannelsAndUsesLayerKeys)
{
    TestPack pack;
    auto stereo = sineBuffer (2, 1.0, rate, 261.63, 0.4f); // right at half the level
    pack.writer.add ("strings_leg_60_v1_ogg", ogg (stereo));
    pack.writer.add ("strings_leg_63_v0_ogg", ogg (sineBuffer (3, 1.0, rate, 311.13, 0.6f)));
    pack.writer.add ("strings_leg_66_ogg", ogg (sineBuffer (1, 1.0, rate, 370.0, 0.6f))); // single-layer key: unused

    const auto& table = synth::buildInstrumentTable();
    // An empty callback is accepted and means that nothing can interrupt the build.
    const auto set = synth::SampleBank::buildSet (table[stringsRow], pack.open(), {});
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->layers, 2);

    const auto& twoChannels = set->zones[1][12];
    ASSERT_EQ (twoChannels.channelCount, 2);
    ASSERT_EQ (twoChannels.data[1].size(), twoChannels.data[0].size());
    double l = 0.0, r = 0.0;
    for (int i = 0; i < twoChannels.length; ++i)
    {
        l += std::abs ((double) twoChannels.data[0][(size_t) i]);
        r += std::abs ((double) twoChannels.data[1][(size_t) i]);
    }
    // Both channels share one scale, so the quieter right side keeps its half level. Scaling each
    // channel to its own peak would give a ratio of 1 and flatten the stereo image.
    EXPECT_NEAR (r / l, 0.5, 0.02);

    // Note 63 exists only as layer 0; layer 1 stays empty instead of borrowing it.
    EXPECT_EQ (set->zones[1][13].channelCount, 0);
    EXPECT_EQ (set->zones[0][13].channelCount, 2); // three channels in the file, two kept
    EXPECT_EQ (set->zones[0][14].channelCount, 0);
    EXPECT_EQ (set->zones[1][14].channelCount, 0);
    // One gain serves all layers and is set by the loudest zone: 0.55 / 0.6 is about 0.92. Using
    // the 0.4 sound instead would give about 1.38.
    EXPECT_NEAR (set->gain, 0.55f / 0.6f, 0.06f);
}

TEST_F (SampleBankBuild, WithoutAPackEveryZoneIsEmptyAndTheGainIsOne)
{
    const synth::SamplePack nothing; // no file accepted
    const auto& table = synth::buildInstrumentTable();
    const auto set = synth::SampleBank::buildSet (table[0], nothing, {});
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->zoneCount, 30);
    EXPECT_EQ (set->layers, 3);
    // Without any decoded sound there is no peak to divide by, so the gain must stay at a neutral
    // 1 and not become infinite.
    EXPECT_EQ (set->gain, 1.0f);

    // Goes through 32 slots although the row uses 30, so the unused ones are checked as well.
    for (int layer = 0; layer < 3; ++layer)
        for (int z = 0; z < 32; ++z)
            EXPECT_EQ (set->zones[layer][z].length, 0);
}

TEST_F (SampleBankBuild, StopsBetweenZonesAndDropsTheHalfBuiltSet)
{
    TestPack pack;
    const auto sound = ogg (sineBuffer (1, 0.2, rate, 261.63, 0.5f));
    // Notes 24 to 96 in steps of 3 fill all 25 zones, so each step of the build has real decoding
    // to do.
    for (int note = 24; note <= 96; note += 3)
        pack.writer.add ("flute_" + std::to_string (note) + "_ogg", sound);

    const auto& opened = pack.open();
    const auto& table = synth::buildInstrumentTable();

    for (const int stopAfter : { 0, 1, 7, 24 })
    {
        int asked = 0;
        // Answers false stopAfter times and then true. With stopAfter 7 the eighth question stops
        // the build, so asked ends at 8; with 24 the stop comes just before the last zone and must
        // still discard the other 24.
        const auto set = synth::SampleBank::buildSet (table[fluteRow], opened, [&]
                                                      { return asked++ >= stopAfter; });
        EXPECT_EQ (set, nullptr) << stopAfter;
        EXPECT_EQ (asked, stopAfter + 1) << stopAfter;
    }
}

TEST_F (SampleBankBuild, DamagedSoundsNeverCrashTheLoader)
{
    const auto good = ogg (sineBuffer (2, 1.0, rate, 261.63, 0.5f));
    TestPack pack;
    // The fixed seed damages the same bytes on each run, so a failure can be repeated.
    juce::Random random (11);

    // Cut short at several points, and with bytes flipped here and there.
    const int notes[] = { 24, 27, 30, 33, 36, 39, 42, 45 };
    for (int i = 0; i < 8; ++i)
    {
        juce::MemoryBlock damaged (good);
        // The first four copies keep one to four fifths of the bytes. The other four keep their
        // size and get 40, 80, 120 and 160 random overwrites.
        if (i < 4)
            damaged.setSize (good.getSize() * (size_t) (i + 1) / 5);
        else
            for (int f = 0; f < 40 * (i - 3); ++f)
                damaged[(size_t) random.nextInt ((int) damaged.getSize())] = (char) random.nextInt (256);

        pack.writer.add ("flute_" + std::to_string (notes[i]) + "_ogg", damaged);
    }

    const auto& table = synth::buildInstrumentTable();
    const auto set = synth::SampleBank::buildSet (table[fluteRow], pack.open(), {});
    ASSERT_NE (set, nullptr);

    // Whether a damaged sound still decodes is left open. What must hold is that channel count,
    // length and stored data agree, because a player reading up to length would otherwise run past
    // the data.
    for (int z = 0; z < 8; ++z)
    {
        const auto& zone = set->zones[0][z];
        EXPECT_LE (zone.channelCount, 2);
        EXPECT_LE (zone.length, 1 << 23);
        EXPECT_EQ ((int) zone.data[0].size(), zone.channelCount > 0 ? zone.length : 0);
    }

    // Damaged input may decode to odd values or to nothing at all; neither may turn the gain into
    // infinity or NaN.
    EXPECT_TRUE (std::isfinite (set->gain));
}

//==============================================================================
class SampleBankThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pack.writer.add ("flute_60_ogg", ogg (sineBuffer (1, 0.5, 44100.0, 261.63, 0.5f)));
        pack.writer.add ("strings_leg_60_v0_ogg", ogg (sineBuffer (1, 0.5, 44100.0, 261.63, 0.5f)));
        // The pack is opened before any bank gets a pointer to it. As a member of the fixture it
        // also outlives the bank that each test creates in its body.
        pack.open();
    }

    TestPack pack;
};

TEST_F (SampleBankThread, LoadsWhatProvidersAskForAndIgnoresTheRest)
{
    synth::SampleBank bank (&pack.pack);
    int owner = 0;
    // Only the first provider names a loadable row. -1, 99 and 64 lie outside the table of 62
    // rows, and the Wurlitzer row has no samples; none of these may stop the flute from loading.
    bank.addClient (&owner, { []
                              { return fluteRow; },
                              []
                              { return -1; },
                              []
                              { return 99; },
                              []
                              { return wurlitzerRow; },
                              []
                              { return 64; } });

    const auto* set = waitForSet (bank, fluteRow);
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->zones[0][12].channelCount, 1);

    // A second client asking for the same row gets the same set; nothing is loaded twice.
    int other = 0;
    bank.addClient (&other, { []
                              { return fluteRow; },
                              []
                              { return stringsRow; } });
    ASSERT_NE (waitForSet (bank, stringsRow), nullptr);
    // Gives the thread time for a wrong second load. An unchanged pointer afterwards also means
    // that a voice already using the set keeps valid data.
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    EXPECT_EQ (bank.loadedSet (fluteRow), set);

    // loadedSet has to answer null for a row without samples, for numbers outside the table and
    // for a valid row that nobody asked for.
    EXPECT_EQ (bank.loadedSet (wurlitzerRow), nullptr);
    EXPECT_EQ (bank.loadedSet (-1), nullptr);
    EXPECT_EQ (bank.loadedSet (64), nullptr);
    EXPECT_EQ (bank.loadedSet (1000), nullptr);
    EXPECT_EQ (bank.loadedSet (0), nullptr);

    bank.removeClient (&owner);
    bank.removeClient (&other);
}

TEST_F (SampleBankThread, NoProviderRunsAfterItsOwnerIsRemoved)
{
    synth::SampleBank bank (&pack.pack);
    // Atomic because the providers run on the bank's thread while the test reads the counters on
    // its own.
    std::atomic<int> calls { 0 }, callsAfterRemoval { 0 }, stayingCalls { 0 };
    std::atomic<bool> removed { false };
    int owner = 0, staying = 0;

    bank.addClient (&owner, { [&]
                              {
                                  ++calls;
                                  if (removed)
                                      ++callsAfterRemoval;
                                  std::this_thread::sleep_for (std::chrono::milliseconds (2)); // widen the window
                                  // Wishing for nothing keeps each pass short, so the test
                                  // measures only when providers are called.
                                  return -1;
                              } });
    bank.addClient (&staying, { [&]
                                { ++stayingCalls; return -1; } });

    // Each wake is a pass over every provider, as when an owner's wishes change.
    while (calls < 3)
    {
        bank.notify();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    bank.removeClient (&owner);
    // Raised only after removeClient has returned. From then on a call to the removed provider
    // would be counted, and in real use it would reach an owner that may already be gone.
    removed = true;
    const int stayingBefore = stayingCalls;
    // Seven wakes spaced 50 ms apart give the thread about 350 ms in which to make a forbidden
    // call.
    for (int wake = 0; wake < 7; ++wake)
    {
        bank.notify();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    EXPECT_EQ (callsAfterRemoval, 0);
    // Without this check a bank that had simply stopped asking anyone would pass too.
    EXPECT_GT (stayingCalls, stayingBefore); // the other client is still asked
    bank.removeClient (&staying);
}

TEST_F (SampleBankThread, BanksDestroyedWhileLoadingStopCleanly)
{
    // Long sounds for every flute zone, so that most banks die in the middle of a set.
    TestPack big;
    // Three seconds of stereo are long enough to need a loop, which makes every zone slower to
    // prepare and a stop in mid-set more likely.
    const auto sound = ogg (sineBuffer (2, 3.0, 44100.0, 261.63, 0.5f));
    for (int note = 24; note <= 96; note += 3)
        big.writer.add ("flute_" + std::to_string (note) + "_ogg", sound);
    big.open();

    for (int round = 0; round < 12; ++round)
    {
        auto bank = std::make_unique<synth::SampleBank> (&big.pack);
        int owner = 0;
        bank->addClient (&owner, { []
                                   { return fluteRow; } });
        // The wait grows from 0 to 99 ms in steps of 9, so the banks are destroyed at different
        // stages of loading.
        std::this_thread::sleep_for (std::chrono::milliseconds (round * 9));
        // The client goes first, while its owner still exists; only then is the bank destroyed.
        bank->removeClient (&owner);
        bank.reset(); // must neither hang nor crash
    }

    // Left alone, a bank finishes the set with every zone.
    synth::SampleBank bank (&big.pack);
    int owner = 0;
    bank.addClient (&owner, { []
                              { return fluteRow; } });
    const auto* set = waitForSet (bank, fluteRow, 120.0);
    ASSERT_NE (set, nullptr);
    for (int z = 0; z < 25; ++z)
        EXPECT_EQ (set->zones[0][z].channelCount, 2) << "zone " << z;
    bank.removeClient (&owner);
}

TEST_F (SampleBankThread, AsksItsClientsOnlyWhenOneComesOrAnOwnerWakesIt)
{
    // An idle bank costs the process no wake-ups: a changed wish is seen only once its owner says so.
    synth::SampleBank bank (&pack.pack);
    std::atomic<int> calls { 0 }, wanted { -1 };
    int owner = 0;
    bank.addClient (&owner, { [&]
                              { ++calls; return wanted.load(); } });
    // Adding a client must be enough to wake the thread, as notify has not been called yet;
    // otherwise this loop would not end.
    while (calls < 1)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    std::this_thread::sleep_for (std::chrono::milliseconds (350));
    // Taken after a pause, so that passes caused by adding the client are already counted.
    const int settled = calls;
    wanted = fluteRow;
    std::this_thread::sleep_for (std::chrono::milliseconds (350));
    // The wish changed 350 ms ago and the count has not moved, so the bank does not poll. An owner
    // that changes its wish therefore has to call notify, as the next step does.
    EXPECT_EQ (calls.load(), settled) << "asked again without being woken";
    EXPECT_EQ (bank.loadedSet (fluteRow), nullptr);

    bank.notify();
    EXPECT_NE (waitForSet (bank, fluteRow), nullptr);
    bank.removeClient (&owner);
}

TEST_F (SampleBankThread, BankWithoutClientsLoadsNothingAndStopsAtOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        synth::SampleBank bank (&pack.pack);
        // The thread runs from construction on, even with no client, so each of the 20 rounds also
        // tests stopping a thread that is idle or has barely started.
        EXPECT_TRUE (bank.isThreadRunning());
        for (int row = 0; row < 64; ++row)
            EXPECT_EQ (bank.loadedSet (row), nullptr);
    }
}

} // namespace
} // namespace samplebanktest
