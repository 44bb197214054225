/*
 * Tests the sample pack reader, the writer, the search for the pack file and the key names. Reader
 * tests describe a pack as a RawPack, turn it into bytes with image(), save it in a temporary
 * folder through the fixture and open it with a SamplePack. Entry offsets count from the start of
 * the file, so a test first measures its entry table with tableSize() and then places the entries
 * behind it. The last two tests start from the real writer instead: one decodes what was written,
 * the other damages it in 300 repeatable ways.
 */
#include "instruments/SamplesPack.h"
#include "instruments/SamplesPackWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace samplespacktest
{
namespace
{
using synth::PackEntry;
using synth::SamplePack;

// Hand-made pack images, so damaged files can be described exactly.
struct RawEntry
{
    std::string key;
    // Counted from the start of the file, not from the end of the entry table.
    uint64_t offset;
    uint32_t size;
};

// The tests fill this by position, as in { "QLSP", 1, std::nullopt, entries, 8 }, so changing the
// order of the fields changes the meaning of those lists. A default RawPack is a valid pack
// without entries.
struct RawPack
{
    std::string magic = "QLSP";
    uint32_t version = 1;
    std::optional<uint32_t> count; // defaults to the number of entries
    std::vector<RawEntry> entries;
    size_t dataBytes = 0; // filler bytes after the entry table
};

// Writes the fields as given and checks nothing, which is what lets a test state a false count or
// an impossible offset. JUCE's writeInt, writeShort and writeInt64 store the low byte first.
juce::MemoryBlock image (const RawPack& p)
{
    juce::MemoryOutputStream out;
    out.write (p.magic.data(), p.magic.size());
    // The casts keep the bit pattern, so a count of 4294967295 still goes out as four 0xff bytes.
    out.writeInt ((int) p.version);
    out.writeInt ((int) p.count.value_or ((uint32_t) p.entries.size()));

    for (const auto& e : p.entries)
    {
        // The length field has 16 bits and counts bytes, not characters.
        out.writeShort ((short) (uint16_t) e.key.size());
        out.write (e.key.data(), e.key.size());
        out.writeInt64 ((juce::int64) e.offset);
        out.writeInt ((int) e.size);
    }

    // Filler byte i holds i modulo 128, so nearby bytes differ and a read from a slightly wrong
    // offset shows up in a comparison.
    for (size_t i = 0; i < p.dataBytes; ++i)
        out.writeByte ((char) (i & 0x7f));

    return out.getMemoryBlock();
}

// Gives the offset of the first byte behind the entry table. It depends only on the number of
// entries and their key lengths, so tests can pass entries with zero offsets, take the result and
// then build the real entries from it. One entry named "x_ogg" gives 12 + 14 + 5 = 31.
size_t tableSize (const std::vector<RawEntry>& entries)
{
    size_t size = synth::packformat::headerSize;

    for (const auto& e : entries)
        size += synth::packformat::entryFixedSize + e.key.size();

    return size;
}

class SamplesPackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Picks a name not yet in use, so tests running side by side don't share files.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pack", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Runs after the test body has returned, when its local SamplePack objects are gone and their
    // mappings released. Some platforms refuse to delete a file that is still mapped.
    void TearDown() override { folder.deleteRecursively(); }

    // Each sub is a folder of its own, because the pack's file name is fixed. A second call with
    // the same sub replaces the earlier file, so tests that need several packs at once pass
    // different names.
    juce::File write (const juce::MemoryBlock& bytes, const juce::String& sub = "a")
    {
        auto file = folder.getChildFile (sub).getChildFile (synth::samplePackFileName);
        file.getParentDirectory().createDirectory();
        // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
        // function that returns a File.
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // For tests that need only the verdict: the pack is local, so its mapping ends before the
    // caller writes the next image.
    bool opens (const RawPack& p)
    {
        SamplePack pack;
        return pack.open (write (image (p)));
    }

    juce::File folder;
};

// Twelve bytes are the bare header: 4 of magic, 4 of version and 4 of count.
TEST_F (SamplesPackTest, EmptyPackOfTwelveBytesIsAcceptedAndFindsNothing)
{
    const auto file = write (image (RawPack {}));
    ASSERT_EQ (file.getSize(), 12);

    SamplePack pack;
    ASSERT_TRUE (pack.open (file));
    EXPECT_TRUE (pack.isMapped());
    EXPECT_EQ (pack.keyCount(), 0u);
    EXPECT_FALSE (pack.find ("salamander_60_v0_ogg").has_value());
    EXPECT_EQ (pack.file(), file);
}

TEST_F (SamplesPackTest, HeaderAndEntryTableChecks)
{
    struct Case
    {
        const char* what;
        RawPack pack;
        std::optional<size_t> trimTo; // cut the image to this many bytes
        bool accepted;
    };

    const std::vector<RawEntry> two = { { "a_ogg", 0, 4 }, { "b_ogg", 0, 4 } };
    // With two five-letter keys the table ends at 12 + 2 * (14 + 5) = 50, so twoPlaced puts its
    // data at 50 and 54 and needs 8 filler bytes.
    const auto twoEnd = (uint64_t) tableSize (two);
    const std::vector<RawEntry> twoPlaced = { { "a_ogg", twoEnd, 4 }, { "b_ogg", twoEnd + 4, 4 } };

    // Filler doubles as a broken table where the count promises more entries than exist. With 2
    // filler bytes, 0 and 1, the reader meets a name length of 256 and then the end of the file.
    // Cutting at twoEnd - 6 removes the last entry's 4 size bytes and 2 of its 8 offset bytes. The
    // 300-letter name cut at 100 leaves 86 letters after the header and length field.
    const Case cases[] = {
        { "count 1 in 12 bytes", { "QLSP", 1, 1u, {}, 0 }, std::nullopt, false },
        { "count 1 in 13 bytes", { "QLSP", 1, 1u, {}, 1 }, std::nullopt, false },
        { "count 1, length present but no name", { "QLSP", 1, 1u, {}, 2 }, std::nullopt, false },
        { "shorter than a header", {}, 11, false },
        { "empty file", {}, 0u, false },
        { "wrong magic", { "QLSQ", 1, std::nullopt, {}, 0 }, std::nullopt, false },
        { "lower-case magic", { "qlsp", 1, std::nullopt, {}, 0 }, std::nullopt, false },
        { "version 2", { "QLSP", 2, std::nullopt, {}, 0 }, std::nullopt, false },
        { "version 0", { "QLSP", 0, std::nullopt, {}, 0 }, std::nullopt, false },
        { "two entries placed after the table", { "QLSP", 1, std::nullopt, twoPlaced, 8 }, std::nullopt, true },
        { "count larger than the entries present", { "QLSP", 1, 3u, twoPlaced, 8 }, std::nullopt, false },
        { "huge count", { "QLSP", 1, std::numeric_limits<uint32_t>::max(), twoPlaced, 8 }, std::nullopt, false },
        { "entry cut inside its offset", { "QLSP", 1, std::nullopt, twoPlaced, 0 }, twoEnd - 6, false },
        { "data overlapping the table is allowed", { "QLSP", 1, std::nullopt, two, 0 }, std::nullopt, true },
        { "name length beyond the file", { "QLSP", 1, std::nullopt, { { std::string (300, 'k'), 0, 1 } }, 0 }, 100, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = image (c.pack);

        // Cut after the image is built, so the header and lengths still describe the full content.
        if (c.trimTo.has_value())
            bytes.setSize (*c.trimTo);

        SamplePack pack;
        EXPECT_EQ (pack.open (write (bytes)), c.accepted);
        EXPECT_EQ (pack.isMapped(), c.accepted);

        if (!c.accepted)
        {
            EXPECT_EQ (pack.keyCount(), 0u);
        }
    }
}

TEST_F (SamplesPackTest, DataMayEndExactlyAtTheEndOfTheFileButNotOneBytePast)
{
    // Only the key length matters here. The data starts at 31 and, with 10 filler bytes, the file
    // ends at 41.
    const std::vector<RawEntry> probe = { { "x_ogg", 0, 0 } };
    const auto dataStart = (uint64_t) tableSize (probe);

    // In turn the entries end at 41, 42, 42, 41 and 42, and only 41 is accepted. An empty entry
    // follows the same rule: it may sit at the very end but not beyond.
    EXPECT_TRUE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", dataStart, 10 } }, 10 }));
    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", dataStart, 11 } }, 10 }));
    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", dataStart + 1, 10 } }, 10 }));
    EXPECT_TRUE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", dataStart + 10, 0 } }, 10 }));
    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", dataStart + 11, 0 } }, 10 }));
}

TEST_F (SamplesPackTest, OffsetAndSizeThatWouldWrapAroundAreRejected)
{
    const auto max64 = std::numeric_limits<uint64_t>::max();
    // The sum wraps to 7, which lies inside the file, so a plain comparison of offset + size with
    // the file size would let this entry through.
    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", max64 - 2, 10 } }, 10 }));
    // Nothing wraps here, as the size is 0: the offset alone is out of range.
    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", max64, 0 } }, 10 }));
    // The sum fits in 64 bits but would wrap to 19 in 32-bit arithmetic.
    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "x_ogg", 20, std::numeric_limits<uint32_t>::max() } }, 10 }));
}

TEST_F (SamplesPackTest, FirstOfDuplicateKeysWinsButLaterDuplicatesAreStillChecked)
{
    const std::vector<RawEntry> shape = { { "k_ogg", 0, 0 }, { "k_ogg", 0, 0 }, { "K_ogg", 0, 0 } };
    const auto start = (uint64_t) tableSize (shape);

    const auto file = write (image ({ "QLSP", 1, std::nullopt, { { "k_ogg", start, 3 }, { "k_ogg", start + 3, 5 }, { "K_ogg", start + 1, 2 } }, 8 }));
    SamplePack pack;
    ASSERT_TRUE (pack.open (file));
    // Three entries but two keys: "k_ogg" counts once, and "K_ogg" is separate because case
    // matters.
    EXPECT_EQ (pack.keyCount(), 2u);

    const auto first = pack.find ("k_ogg");
    ASSERT_TRUE (first.has_value());
    // Offset and size both tell the two "k_ogg" entries apart: the second has start + 3 and 5.
    EXPECT_EQ (first->offset, start);
    EXPECT_EQ (first->size, 3u);

    const auto upper = pack.find ("K_ogg");
    ASSERT_TRUE (upper.has_value());
    EXPECT_EQ (upper->offset, start + 1);

    EXPECT_FALSE (pack.find ("k_OGG").has_value());
    EXPECT_FALSE (pack.find ("k_ogg ").has_value());
    EXPECT_FALSE (pack.find ("k_og").has_value());

    EXPECT_FALSE (opens ({ "QLSP", 1, std::nullopt, { { "k_ogg", start, 3 }, { "k_ogg", start + 3, 50 } }, 8 }));
}

TEST_F (SamplesPackTest, KeysAreExactBytes)
{
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "a". The lookup of "a" below then fails only if the reader compares whole keys.
    const std::string withZero ("a\0b", 3);
    const std::vector<RawEntry> shape = { { withZero, 0, 0 }, { "я_ogg", 0, 0 } };
    const auto start = (uint64_t) tableSize (shape);

    SamplePack pack;
    // Both entries start at the same byte: data ranges may overlap each other.
    ASSERT_TRUE (pack.open (write (image ({ "QLSP", 1, std::nullopt, { { withZero, start, 1 }, { "я_ogg", start, 2 } }, 2 }))));
    EXPECT_TRUE (pack.find (withZero).has_value());
    EXPECT_FALSE (pack.find ("a").has_value());
    EXPECT_TRUE (pack.find ("я_ogg").has_value());
}

TEST_F (SamplesPackTest, EntryBytesComeStraightFromTheMapping)
{
    const std::vector<RawEntry> shape = { { "x_ogg", 0, 0 } };
    const auto start = (uint64_t) tableSize (shape);
    const auto bytes = image ({ "QLSP", 1, std::nullopt, { { "x_ogg", start + 2, 5 } }, 10 });

    SamplePack pack;
    ASSERT_TRUE (pack.open (write (bytes)));
    const auto entry = pack.find ("x_ogg");
    ASSERT_TRUE (entry.has_value());

    const auto* mapped = static_cast<const char*> (pack.bytesOf (*entry));
    // Compares addresses, not content, so a reader that handed out a copy would fail here. The
    // next check compares the content with the image.
    EXPECT_EQ (mapped, static_cast<const char*> (pack.mapping->getData()) + start + 2);
    EXPECT_EQ (std::string (mapped, 5), std::string (static_cast<const char*> (bytes.getData()) + start + 2, 5));

    auto stream = pack.openEntry (*entry);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 5);

    // The entry comes from another pack. Without a mapping there is nothing to point into, so both
    // calls return null.
    SamplePack empty;
    EXPECT_EQ (empty.bytesOf (*entry), nullptr);
    EXPECT_EQ (empty.openEntry (*entry), nullptr);
}

TEST_F (SamplesPackTest, FoldersMissingFilesAndRejectedFilesLeaveThePackEmpty)
{
    SamplePack pack;
    EXPECT_FALSE (pack.open (folder.getChildFile ("missing")));
    folder.getChildFile ("dir").createDirectory();
    EXPECT_FALSE (pack.open (folder.getChildFile ("dir")));

    // A good pack is opened first so that the failed open after it has something to drop: a
    // rejected file must not leave the previous pack in use.
    ASSERT_TRUE (pack.open (write (image ({}), "good")));
    EXPECT_FALSE (pack.open (write (image ({ "QLSP", 2 }), "bad")));
    EXPECT_FALSE (pack.isMapped());
    EXPECT_EQ (pack.file(), juce::File());
}

TEST_F (SamplesPackTest, SearchTakesTheFirstFileThatPassesAllChecks)
{
    const std::vector<RawEntry> shape = { { "x_ogg", 0, 0 } };
    const auto start = (uint64_t) tableSize (shape);

    const auto version2 = write (image ({ "QLSP", 2, std::nullopt, { { "x_ogg", start, 1 } }, 1 }), "first");
    // Claims two entries but holds one, so it passes the magic and version checks and fails only
    // in the table.
    const auto damaged = write (image ({ "QLSP", 1, 2u, { { "x_ogg", start, 1 } }, 1 }), "second");
    const auto good = write (image ({ "QLSP", 1, std::nullopt, { { "x_ogg", start, 1 } }, 1 }), "third");
    const auto alsoGood = write (image ({}), "fourth");

    SamplePack pack;
    // The list holds one missing file and two rejected ones before the first good one. "fourth" is
    // valid too, but has no entries, so finding "x_ogg" also shows that the search stopped at
    // "third".
    ASSERT_TRUE (pack.openFirst ({ folder.getChildFile ("none/Quellory.samples"), version2, damaged, good, alsoGood }));
    EXPECT_EQ (pack.file(), good);
    EXPECT_TRUE (pack.find ("x_ogg").has_value());

    // The pack still holds "third" at this point, and a search without a result must release it.
    EXPECT_FALSE (pack.openFirst ({ version2, damaged }));
    EXPECT_FALSE (pack.isMapped());
    EXPECT_FALSE (pack.openFirst ({}));
}

TEST (SamplesPackSearch, FoldersInOrderEachTriedOnce)
{
    const juce::File home ("/home/u");
    const auto list = synth::samplePackCandidates (juce::File ("/opt/q/bin"), "/data", home);

    const juce::StringArray expected = {
        "/opt/q/Resources/Quellory.samples",
        "/opt/q/bin/Quellory.samples",
        "/data/Quellory/Quellory.samples",
        "/usr/local/share/Quellory/Quellory.samples",
        "/usr/share/Quellory/Quellory.samples",
        "/opt/q/bin/Quellory.vst3/Contents/Resources/Quellory.samples",
    };

    // Stops the test on a different length, so the loop below can't index past the end of
    // expected.
    ASSERT_EQ (list.size(), expected.size());

    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].getFullPathName(), expected[i]);

    // An executable inside a folder named Resources reaches that folder twice.
    const auto inResources = synth::samplePackCandidates (juce::File ("/opt/q/Resources"), "/data", home);
    // The sibling folder Resources and the executable's own folder are the same path here. The
    // later copy is dropped, which moves the data folder up to index 1.
    EXPECT_EQ (inResources.size(), expected.size() - 1);
    EXPECT_EQ (inResources[0].getFullPathName(), "/opt/q/Resources/Quellory.samples");
    EXPECT_EQ (inResources[1].getFullPathName(), "/data/Quellory/Quellory.samples");

    // Installed under /usr/share: the executable's folder and the system folder are one file.
    const auto installed = synth::samplePackCandidates (juce::File ("/usr/share/Quellory"), "/data", home);
    EXPECT_EQ (installed.size(), expected.size() - 1);
}

TEST (SamplesPackSearch, DataHomeFallsBackToTheDefaultWhenUnsetOrRelative)
{
    const juce::File home ("/home/u");

    for (const auto* value : { "", "relative/data" })
    {
        const auto list = synth::samplePackCandidates (juce::File ("/opt/q/bin"), value, home);
        ASSERT_GE (list.size(), 3);
        // Index 2 is the user's data folder, behind the two places derived from the executable's
        // folder.
        EXPECT_EQ (list[2].getFullPathName(), "/home/u/.local/share/Quellory/Quellory.samples") << value;
    }
}

TEST (SamplesPackSearch, ProcessWidePackIsLoadedOnceForAllThreads)
{
    // Each thread writes only its own slot and the slots are read after the joins, so the array
    // needs no lock.
    const SamplePack* seen[4] {};
    std::thread threads[4];

    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread ([&seen, i]
                                  { seen[i] = &synth::loadSamplePack(); });

    for (auto& t : threads)
        t.join();

    for (auto* pack : seen)
        EXPECT_EQ (pack, &synth::loadSamplePack());

    // Holds whether or not a pack is installed on the machine that runs the tests.
    EXPECT_EQ (synth::findPackEntry ("no such key").has_value(), false);
}

TEST (SamplesPackKeys, InstrumentAndDrumKeys)
{
    EXPECT_EQ (synth::instrumentSampleKey ("salamander", 60, 0, 3), "salamander_60_v0_ogg");
    // With a single layer the "_v" part is left out, unlike drum keys, which carry both numbers
    // even when they are 0.
    EXPECT_EQ (synth::instrumentSampleKey ("flute", 24, 0, 1), "flute_24_ogg");
    EXPECT_EQ (synth::instrumentSampleKey ("strings_leg", 96, 1, 2), "strings_leg_96_v1_ogg");
    EXPECT_EQ (synth::drumSampleKey ("lofi", "snare", 2, 1), "dk_lofi_snare_v2_r1_ogg");
    EXPECT_EQ (synth::drumSampleKey ("perc", "claves", 0, 0), "dk_perc_claves_v0_r0_ogg");
}

TEST_F (SamplesPackTest, WrittenPackReadsBackAndItsSoundsDecode)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> tone (2, 22050);

    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        const auto x = 0.5f * std::sin ((float) i * 2.0f * juce::MathConstants<float>::pi * 440.0f / (float) rate);
        tone.setSample (0, i, x);
        // The right channel mirrors the left, so swapped, merged or dropped channels show up after
        // decoding.
        tone.setSample (1, i, -x);
    }

    const auto ogg = synth::SamplesPackWriter::encodeOggVorbis (tone, rate, 3);
    ASSERT_GT (ogg.getSize(), 100u);

    synth::SamplesPackWriter writer;
    EXPECT_TRUE (writer.add ("tone_ogg", ogg));
    EXPECT_TRUE (writer.add ("raw", juce::MemoryBlock ("abc", 3)));
    EXPECT_TRUE (writer.add ("tone_ogg", juce::MemoryBlock ("zz", 2))); // ignored by readers: first wins
    EXPECT_TRUE (writer.add ("", {}));
    // 70000 bytes don't fit the 16-bit length field, so the writer refuses the key and the entry
    // count stays at 4.
    EXPECT_FALSE (writer.add (std::string (70000, 'k'), {}));
    EXPECT_EQ (writer.entryCount(), 4u);

    const auto file = folder.getChildFile ("out/Quellory.samples");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (writer.writeToFile (file));
    EXPECT_EQ ((uint64_t) file.getSize(), writer.fileSize());

    SamplePack pack;
    ASSERT_TRUE (pack.open (file));
    // One less than the writer's count, because the reader merges the two "tone_ogg" entries. The
    // size check further down shows that the sound was kept and not "zz".
    EXPECT_EQ (pack.keyCount(), 3u);

    const auto raw = pack.find ("raw");
    ASSERT_TRUE (raw.has_value());
    EXPECT_EQ (std::string (static_cast<const char*> (pack.bytesOf (*raw)), raw->size), "abc");
    EXPECT_TRUE (pack.find ("").has_value());

    const auto entry = pack.find ("tone_ogg");
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->size, ogg.getSize());

    juce::OggVorbisAudioFormat format;
    // The reader takes over the released stream and deletes it. The true covers the other outcome:
    // the format deletes the stream if it can't create a reader.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (pack.openEntry (*entry).release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, tone.getNumSamples());

    juce::AudioBuffer<float> decoded (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true));
    // Vorbis is lossy, so level and samples are compared with a tolerance, while rate, channels
    // and length must match exactly.
    EXPECT_NEAR (decoded.getMagnitude (0, 0, decoded.getNumSamples()), 0.5f, 0.05f);
    EXPECT_NEAR (decoded.getSample (0, 1000), -decoded.getSample (1, 1000), 0.02f);
}

TEST_F (SamplesPackTest, ArbitraryDamageNeverCrashesTheReader)
{
    // Flip, cut and extend a valid pack at many places: each result is either accepted whole
    // (and then every entry lies inside the file) or rejected whole.
    synth::SamplesPackWriter writer;

    for (int i = 0; i < 8; ++i)
        writer.add ("key_" + std::to_string (i) + "_ogg", juce::MemoryBlock ((size_t) (10 + i * 7), true));

    juce::MemoryOutputStream out;
    ASSERT_TRUE (writer.write (out));
    const auto good = out.getMemoryBlock();
    // The fixed seed makes each run damage the same places, so a failing round can be repeated.
    juce::Random random (1234);

    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;

        switch (round % 3)
        {
            // The random value may equal the old one, and a changed sound byte breaks no rule of
            // the format, so acceptance is a legitimate result here.
            case 0: bytes[(size_t) random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256); break;
            // nextInt stays below its argument, so at least one byte goes and the result may be an
            // empty file.
            case 1: bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize())); break;
            // Aims at the first 12 + 60 = 72 bytes: the header, two whole entries of 14 + 9 = 23
            // bytes and part of the third. A 0xff there tends to produce huge counts, lengths or
            // offsets.
            default: bytes[(size_t) random.nextInt ((int) tableSize ({}) + 60)] = (char) 0xff; break;
        }

        SamplePack pack;

        if (pack.open (write (bytes, "fuzz")))
        {
            for (const auto& [key, entry] : pack.index)
                EXPECT_LE (entry.offset + entry.size, (uint64_t) bytes.getSize()) << key;
        }
        else
        {
            EXPECT_EQ (pack.keyCount(), 0u);
        }
    }
}

} // namespace
} // namespace samplespacktest
