/*
 * Tests how presets are saved, read back and listed, using real processors, files on disk and
 * hand-built bytes. Most round trips take a processor's state, reduce it with panel::presetState,
 * wrap it as a VST 3 preset or a property list, and load it into a second, fresh processor whose
 * parameters or chain are then compared. Python serves as an independent reader and writer of
 * property lists. The files go through the shared scratch folder or the user's preset folders, so
 * tests that write there directly must create the folder first.
 */
#include "core/PropertyList.h"
#include "processor/SavedState.h"
#include "processor/TonvexProcessor.h"
#include "tests/processor/HostedTestSupport.h"
#include "tests/ui/chain/ChainTestHelpers.h"
#include "tests/ui/panel/HostilePresets.h"
#include "tests/support/ProcessorFixture.h"
#include "ui/panel/Presets.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace presetstests
{
namespace
{
using testsupport::ProcessorFixture;
using Build = ProcessorFixture::Build;

// Returns the full state, with the window's settings and the sections still in it. Tests that need
// what a preset carries pass the result through panel::presetState.
juce::MemoryBlock stateOf (TonvexProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Takes ints so that 255 or 254 can be written plainly in the braces; the cast to char keeps the
// low eight bits, so 255 becomes the byte FF.
juce::MemoryBlock bytesOf (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    for (int b : bytes)
    {
        const auto c = (char) b;
        block.append (&c, 1);
    }
    return block;
}

// The length comes from strlen, so the closing zero is left out and "abc" gives three bytes. Text
// with a zero inside would be cut there.
juce::MemoryBlock asciiBlock (const char* text) { return { text, strlen (text) }; }

// Value is in the parameter's own units, such as 7 for "key", and is mapped to 0..1 because
// setValueNotifyingHost accepts only that range. A failed assertion leaves this helper only; the
// calling test carries on.
void setParameter (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Gives the value in the parameter's own units, the counterpart of setParameter. The id must
// exist, as the pointer is read without a check.
float parameterValue (TonvexProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// What Python's property-list reader finds in a file, as JSON.
juce::var readWithPython (const juce::File& file)
{
    juce::ChildProcess python;
    const auto script = juce::File (QL_SOURCE_DIR).getChildFile ("tests/ui/panel/read_plist.py");
    // If Python can't be started the result is a void var, which the caller has to catch with
    // isObject.
    if (!python.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), file.getFullPathName() }))
        return {};
    // Reading all output waits until the process closes it, so the exit code is asked for only
    // afterwards.
    const auto output = python.readAllProcessOutput();
    if (python.getExitCode() != 0)
    {
        ADD_FAILURE() << output;
        return {};
    }
    // Output that isn't JSON also ends as a void var, with no failure recorded here.
    return juce::JSON::parse (output);
}

// Group size 0 means no spaces between the bytes, so the text can be compared with the hex that
// the Python script prints, and a mismatch is readable in the test log.
juce::String hexOf (const juce::MemoryBlock& block) { return juce::String::toHexString (block.getData(), (int) block.getSize(), 0); }

// A vstpreset's first Comp chunk, found by the layout's fixed offsets.
juce::MemoryBlock compChunkOf (const juce::MemoryBlock& file)
{
    const auto* data = static_cast<const juce::uint8*> (file.getData());
    // The list's position is stored at byte 40, after 4 bytes of "VST3", 4 of version and 32 of
    // class id.
    const auto listAt = (size_t) juce::ByteOrder::littleEndianInt64 (data + 40);
    // Within the list, "List", the count and the first entry's id take 4 bytes each, so that
    // entry's offset is at 12 and its size 8 bytes later at 20. Neither the id nor any bound is
    // checked, so pass only files that the writer under test has made.
    const auto offset = (size_t) juce::ByteOrder::littleEndianInt64 (data + listAt + 12);
    const auto size = (size_t) juce::ByteOrder::littleEndianInt64 (data + listAt + 20);
    return { data + offset, size };
}

// Only names the folder and doesn't create it.
juce::File scratchFolder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch"); }

//==============================================================================
class SavedPresetPair : public ::testing::TestWithParam<Build>
{
};

TEST_P (SavedPresetPair, TwoFilesCarryTheSameStateAndTheBuildsCode)
{
    ProcessorFixture f (GetParam());
    // Neither of these two folder levels is made here, so saving has to create them.
    const auto folder = scratchFolder().getChildFile ("deeper/still");
    // The given extension is dropped: "Song.whatever" must yield Song.aupreset and Song.vstpreset
    // side by side.
    ASSERT_TRUE (panel::savePresetFiles (f.processor(), folder.getChildFile ("Song.whatever")));

    const auto au = folder.getChildFile ("Song.aupreset");
    const auto vst = folder.getChildFile ("Song.vstpreset");
    ASSERT_TRUE (au.existsAsFile());
    ASSERT_TRUE (vst.existsAsFile());

    const auto expectedState = panel::presetState (stateOf (f.processor()));
    juce::MemoryBlock vstBytes;
    ASSERT_TRUE (vst.loadFileAsData (vstBytes));
    // The wrapping is a 48-byte header, 8 bytes for "List" and the count, and two entries of 20
    // bytes: 48 + 8 + 40 = 96.
    EXPECT_EQ (vstBytes.getSize(), expectedState.getSize() + 96);
    EXPECT_EQ (compChunkOf (vstBytes), expectedState);

    const auto read = readWithPython (au);
    ASSERT_TRUE (read.isObject()) << au.loadFileAsString();
    EXPECT_EQ ((juce::int64) read["manufacturer"], 1299740260);
    // The subtype is the one number here that differs between the application and the plugin; the
    // rest are the same for both builds.
    EXPECT_EQ ((juce::int64) read["subtype"], GetParam() == Build::application ? 1366061689 : 1366061677);
    EXPECT_EQ ((juce::int64) read["type"], 1635085685);
    EXPECT_EQ ((juce::int64) read["version"], 0);
    EXPECT_EQ (read["name"].toString(), "Song");
    EXPECT_EQ (read["jucePluginState"]["data"].toString(), hexOf (expectedState));
}

// For each writing build, both files are opened in both builds, which makes four loads per writer.
// The key and the chain are set away from an untouched processor's state so that a load which does
// nothing can't pass.
TEST_P (SavedPresetPair, EitherFileOpensInEitherBuild)
{
    ProcessorFixture writer (GetParam());
    setParameter (writer.processor(), "key", 7.0f);
    writer.chain ({ testsupport::degreeSlot (5), testsupport::degreeSlot (3, 0, 2.0) });
    ASSERT_TRUE (panel::savePresetFiles (writer.processor(), scratchFolder().getChildFile ("Round")));

    for (auto reader : { Build::plugin, Build::application })
        for (const char* extension : { ".aupreset", ".vstpreset" })
        {
            SCOPED_TRACE (juce::String (reader == Build::plugin ? "plugin" : "application") + extension);
            // A new processor for each load, so that values left by the previous one can't make
            // this one pass.
            ProcessorFixture opened (reader);
            ASSERT_TRUE (panel::loadPresetFile (opened.processor(), scratchFolder().getChildFile (juce::String ("Round") + extension)));
            EXPECT_EQ (parameterValue (opened.processor(), "key"), 7.0f);
            EXPECT_TRUE (chaintest::sameChain (opened.chainCopy(), writer.chainCopy()));
        }
}

// The lambda's text becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Builds, SavedPresetPair, ::testing::Values (Build::plugin, Build::application),
                          [] (const auto& param)
                          { return std::string (param.param == Build::plugin ? "plugin" : "application"); });

//==============================================================================
TEST (PresetState, LeavesOutTheWindowsSettingsAndTheSectionsOnly)
{
    // The state is built by hand rather than taken from a processor, so every attribute is certain
    // to be present before presetState runs and its absence afterwards means it was removed.
    juce::XmlElement root ("PARAMS");
    for (auto* name : { "uiScale", "language", "moodSetsMode", "resultGuitar", "resultInstr", "scoreView" })
        root.setAttribute (name, 1);
    root.setAttribute ("explore", "1,2,3,1");
    root.setAttribute ("soundList", 2);
    root.createNewChildElement ("PARAM")->setAttribute ("id", "key");
    root.createNewChildElement ("VARIANTS")->createNewChildElement ("A");
    root.createNewChildElement ("PROGRESSION");

    // presetState works on the binary form, so the XML is packed with toBlock before the call and
    // parsed again after it.
    const auto state = panel::presetState (savedstate::toBlock (root));
    auto xml = savedstate::parse (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* name : { "uiScale", "language", "moodSetsMode", "resultGuitar", "resultInstr", "scoreView" })
        EXPECT_FALSE (xml->hasAttribute (name)) << name;
    EXPECT_EQ (xml->getStringAttribute ("explore"), "1,2,3,1");
    EXPECT_EQ (xml->getIntAttribute ("soundList"), 2);
    EXPECT_NE (xml->getChildByName ("PARAM"), nullptr);
    EXPECT_NE (xml->getChildByName ("PROGRESSION"), nullptr);
    EXPECT_EQ (xml->getChildByName ("VARIANTS"), nullptr);
}

// The two processors start with opposite moodSetsMode values, and the opened one has its own scale
// and a filled section. Anything carried over from the file, or reset by loading, would therefore
// show.
TEST (PresetState, OpeningKeepsTheWindowsSettingsAndTheSections)
{
    ProcessorFixture writer;
    writer->moodSetsMode = true;
    ASSERT_TRUE (panel::savePresetFiles (writer.processor(), scratchFolder().getChildFile ("P")));

    ProcessorFixture opened;
    opened->moodSetsMode = false;
    opened->uiScale = 1.1f;
    opened->variantSlots[1] = panel::presetState (stateOf (opened.processor()));
    // A copy taken before loading. The preset holds no sections, and that lack must not be taken
    // as an order to empty the slot.
    const auto section = opened->variantSlots[1];
    ASSERT_TRUE (panel::loadPresetFile (opened.processor(), scratchFolder().getChildFile ("P.aupreset")));
    EXPECT_FALSE (opened->moodSetsMode);
    EXPECT_FLOAT_EQ (opened->uiScale, 1.1f);
    EXPECT_EQ (opened->variantSlots[1], section);
}

//==============================================================================
// The layout written out by hand, byte for byte, for a three-byte state.
TEST (VstPresetLayout, MatchesTheFormatByteForByte)
{
    // The payload needn't be a valid state, because the writer only wraps the bytes it is given.
    const auto bytes = panel::vstpresetBytes (asciiBlock ("abc"), panel::fourCharCode ("Qlrm"));

    juce::MemoryOutputStream expected;
    // Each write states its length, since the binary fields contain zero bytes at which a plain
    // string would end.
    expected.write ("VST3", 4);
    expected.write ("\x01\x00\x00\x00", 4);
    // The last eight digits, 516C726D, are the ASCII codes of "Qlrm", the code passed in above.
    expected.write ("ABCDEF019182FAEB4D787664516C726D", 32);
    expected.write ("\x33\x00\x00\x00\x00\x00\x00\x00", 8); // 48 + 3
    expected.write ("abc", 3);
    expected.write ("List", 4);
    expected.write ("\x02\x00\x00\x00", 4);
    expected.write ("Comp", 4);
    // The Comp entry: offset 0x30 is 48, right after the header, and the size is 3.
    expected.write ("\x30\x00\x00\x00\x00\x00\x00\x00", 8);
    expected.write ("\x03\x00\x00\x00\x00\x00\x00\x00", 8);
    expected.write ("Cont", 4);
    // The Cont entry is empty: its offset 0x33 is 51, where the state ends and the list begins,
    // and its size is 0.
    expected.write ("\x33\x00\x00\x00\x00\x00\x00\x00", 8);
    expected.write ("\x00\x00\x00\x00\x00\x00\x00\x00", 8);

    EXPECT_EQ (bytes.getSize(), 3u + 96u);
    EXPECT_EQ (hexOf (bytes), hexOf (expected.getMemoryBlock()));
}

//==============================================================================
// VST 3 presets assembled entry by entry, for the reader's checks.
struct Entry
{
    // Must point to at least four characters, as vstFile writes exactly four.
    const char* id;
    // Offsets count from the start of the file, so the payload's first byte is 48. Both are signed
    // so that tests can give impossible values.
    juce::int64 offset, size;
};

// Writes whatever it is told, without checking entries against the payload. listAt changes only
// the header's pointer, while the list itself still follows the payload; count changes only the
// stored number, and -1 means the real one. This lets a test spoil one field and keep the rest
// correct.
juce::MemoryBlock vstFile (const juce::MemoryBlock& payload, std::vector<Entry> entries, std::optional<juce::int64> listAt = {}, int count = -1)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write ("ABCDEF019182FAEB4D787664516C726D", 32);
    // With a 3-byte payload the list starts at 48 + 3 = 51.
    out.writeInt64 (listAt ? *listAt : 48 + (juce::int64) payload.getSize());
    out.write (payload.getData(), payload.getSize());
    out.write ("List", 4);
    out.writeInt (count >= 0 ? count : (int) entries.size());
    for (const auto& e : entries)
    {
        out.write (e.id, 4);
        out.writeInt64 (e.offset);
        out.writeInt64 (e.size);
    }
    return out.getMemoryBlock();
}

TEST (VstPresetReading, CompChunksAreJoinedInFileOrderAndOthersIgnored)
{
    // The temporary fixture lives until the end of the statement, so the processor is still there
    // while its state is copied.
    const auto state = panel::presetState (stateOf (ProcessorFixture().processor()));
    // Rounds down, so the second half is given the remaining bytes: a state of 101 bytes splits
    // into 50 and 51.
    const auto half = state.getSize() / 2;
    juce::MemoryBlock payload;
    payload.append (static_cast<const char*> (state.getData()) + half, state.getSize() - half); // second half first
    payload.append (state.getData(), half);
    const auto n = (juce::int64) state.getSize();

    // The first Comp entry points at the later bytes: with n = 101 and half = 50 it is 50 bytes at
    // 99, then come 51 bytes at 48. Only joining in the order of the entries, not of their
    // positions, restores the state. The Cont entry overlaps the payload, so including it would
    // add five stray bytes.
    const auto file = vstFile (payload, { { "Comp", 48 + n - (juce::int64) half, (juce::int64) half }, { "Cont", 48, 5 }, { "Comp", 48, n - (juce::int64) half } });
    const auto read = panel::stateFromPresetBytes (file, false);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (*read, state);

    const auto written = scratchFolder().getChildFile ("two.vstpreset");
    ASSERT_TRUE (scratchFolder().createDirectory());
    ASSERT_TRUE (written.replaceWithData (file.getData(), file.getSize()));
    // The same bytes must also pass the whole way through a file and into a processor.
    EXPECT_TRUE (panel::loadPresetFile (ProcessorFixture().processor(), written));
}

struct DamagedCase
{
    // Also the test's name, so letters, digits and underscores only, and different for each case.
    const char* name;
    // The extension decides which reader gets the bytes. Each case has its own file name, so they
    // don't overwrite one another.
    const char* fileName;
    // A function, so that the bytes are made when the test runs. Many cases build a processor
    // through validState, which would otherwise happen while the tests are being registered.
    std::function<juce::MemoryBlock()> bytes;
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo (const DamagedCase& c, std::ostream* os) { *os << c.name; }

juce::MemoryBlock validState() { return panel::presetState (stateOf (ProcessorFixture().processor())); }

// dictBody goes in unescaped and must be markup itself. The surrounding list is well formed, so
// what a case tests lies in the dictionary's content.
juce::MemoryBlock plistWith (const juce::String& dictBody)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + dictBody + "</dict>\n</plist>\n";
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

class DamagedPreset : public ::testing::TestWithParam<DamagedCase>
{
};

// The key and chain are set first so that a load which resets or half applies something changes
// the state. Comparing the whole state before and after catches that even where loadPresetFile
// correctly returns false.
TEST_P (DamagedPreset, IsRefusedAndChangesNothing)
{
    ASSERT_TRUE (scratchFolder().createDirectory());
    const auto file = scratchFolder().getChildFile (GetParam().fileName);
    const auto bytes = GetParam().bytes();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ProcessorFixture f;
    setParameter (f.processor(), "key", 3.0f);
    f.chain ({ testsupport::degreeSlot (4) });
    const auto before = stateOf (f.processor());

    EXPECT_FALSE (panel::loadPresetFile (f.processor(), file));
    EXPECT_EQ (stateOf (f.processor()), before);
}

// Most VST 3 cases wrap a valid state and spoil one field of the container. In listOffsetNotAtList
// the header points at 48, the payload, instead of "List"; in compSizeHuge, adding the offset 48
// to the size would overflow 64 bits, so a plain end-of-chunk sum can't be relied on.
// vstpresetNamedAupreset is sound inside and is refused for its extension.
INSTANTIATE_TEST_SUITE_P (
    Cases, DamagedPreset,
    ::testing::Values (
        DamagedCase { "emptyFile", "e.vstpreset", []
                      { return juce::MemoryBlock(); } },
        DamagedCase { "plainText", "t.vstpreset", []
                      { return asciiBlock ("this is not a preset at all, just some words of text"); } },
        DamagedCase { "shorterThanHeader", "s.vstpreset", []
                      { return asciiBlock ("VST3\x01"); } },
        DamagedCase { "listOffsetPastTheEnd", "l.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } }, 1 << 20); } },
        DamagedCase { "listOffsetNegative", "n.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } }, -8); } },
        DamagedCase { "listOffsetNotAtList", "m.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } }, 48); } },
        DamagedCase { "compSizeZero", "z.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, 0 } }); } },
        DamagedCase { "compPastTheEnd", "p.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() + 4096 } }); } },
        DamagedCase { "compSizeHuge", "h.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, std::numeric_limits<juce::int64>::max() } }); } },
        DamagedCase { "noEntries", "c.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } }, std::nullopt, 0); } },
        DamagedCase { "contOnly", "o.vstpreset", []
                      { auto s = validState(); return vstFile (s, { { "Cont", 48, (juce::int64) s.getSize() } }); } },
        DamagedCase { "compNotAState", "x.vstpreset", []
                      { auto s = asciiBlock ("<PARAMS/> but not in the binary form"); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } }); } },
        DamagedCase { "stateOfAnotherProgram", "y.vstpreset", []
                      { auto s = savedstate::toBlock (juce::XmlElement ("OTHER")); return vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } }); } },
        DamagedCase { "aupresetNotAPropertyList", "a.aupreset", []
                      { return asciiBlock ("<?xml version=\"1.0\"?><plist><dict><key>x</key></dict>"); } },
        DamagedCase { "aupresetWithoutState", "b.aupreset", []
                      { return plistWith ("<key>name</key><string>x</string>\n"); } },
        DamagedCase { "aupresetEmptyState", "d.aupreset", []
                      { return plistWith ("<key>jucePluginState</key><data></data>\n"); } },
        DamagedCase { "aupresetStateNotData", "f.aupreset", []
                      { return plistWith ("<key>jucePluginState</key><string>AAAA</string>\n"); } },
        DamagedCase { "aupresetBadBase64", "g.aupreset", []
                      { return plistWith ("<key>jucePluginState</key><data>!!!!</data>\n"); } },
        DamagedCase { "aupresetDeclaresEntities", "i.aupreset", []
                      {
                          const juce::String text = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\">]><plist><dict><key>name</key><string>&a;</string></dict></plist>";
                          return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); } },
        DamagedCase { "aupresetNestedTooDeep", "j.aupreset", []
                      {
                          // All 5000 arrays are open at once before the first one closes, so a
                          // reader that recurses per level would go that deep. The test also needs
                          // the process to survive.
                          const auto text = "<plist>" + juce::String::repeatedString ("<array>", 5000) + juce::String::repeatedString ("</array>", 5000) + "</plist>";
                          return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); } },
        DamagedCase { "aupresetNestingHiddenBehindSlashAngleInValues", "q.aupreset", presettest::nestingHiddenInAttributeValues },
        DamagedCase { "aupresetNestingHiddenBehindClosersInAComment", "r.aupreset", []
                      {
                          juce::MemoryOutputStream out;
                          out << "<?xml version=\"1.0\"?><plist version=\"1.0\"><!--";
                          // A depth counter that also counted tags in comments would stand at
                          // -200000 here, and the 200000 real openings that follow would bring it
                          // back to just 0, hiding the true depth.
                          for (int i = 0; i < 200000; ++i)
                              out << "</array>";
                          out << "-->";
                          for (int i = 0; i < 200000; ++i)
                              out << "<array>";
                          out << "</plist>";
                          return out.getMemoryBlock(); } },
        DamagedCase { "vstpresetNamedAupreset", "k.aupreset", []
                      { auto s = validState(); return panel::vstpresetBytes (s, panel::fourCharCode ("Qlrm")); } },
        DamagedCase { "largerThanAnyPreset", "big.vstpreset", []
                      {
                          // One byte over the limit and filled with zeros. A complete, valid
                          // preset is then copied over the start, leaving the size as the reason
                          // for refusal.
                          juce::MemoryBlock b ((size_t) panel::maxPresetFileBytes (false) + 1, true);
                          auto s = validState();
                          auto head = vstFile (s, { { "Comp", 48, (juce::int64) s.getSize() } });
                          b.copyFrom (head.getData(), 0, head.getSize());
                          return b; } }),
    [] (const auto& param)
    { return std::string (param.param.name); });

TEST (AupresetReading, AnyLetterCaseOfTheExtensionReadsAPropertyList)
{
    ProcessorFixture writer;
    setParameter (writer.processor(), "key", 9.0f);
    // Builds the text directly because savePresetFiles chooses the extension itself and couldn't
    // produce the upper-case one.
    const auto text = panel::aupresetText (panel::presetState (stateOf (writer.processor())), "X", panel::fourCharCode ("Qlry"));
    ASSERT_TRUE (scratchFolder().createDirectory());
    const auto file = scratchFolder().getChildFile ("X.AUPRESET");
    ASSERT_TRUE (file.replaceWithText (text));

    ProcessorFixture opened;
    ASSERT_TRUE (panel::loadPresetFile (opened.processor(), file));
    EXPECT_EQ (parameterValue (opened.processor(), "key"), 9.0f);
}

TEST (AupresetReading, PlistWrittenByPythonIsRead)
{
    // A list in the layout of Python's writer (other indentation, keys in its own order).
    ProcessorFixture writer;
    setParameter (writer.processor(), "key", 2.0f);
    const auto state = panel::presetState (stateOf (writer.processor()));
    ASSERT_TRUE (scratchFolder().createDirectory());
    const auto stateFile = scratchFolder().getChildFile ("state.bin");
    // The state goes to Python as a raw file, so the Base64 in the preset is entirely Python's
    // work.
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    const auto preset = scratchFolder().getChildFile ("py.aupreset");

    juce::ChildProcess python;
    // plistlib breaks long Base64 data into indented lines, so the reader has to accept white
    // space inside a data element.
    const juce::String script = "import plistlib,sys\n"
                                "d={'version':0,'name':'Py','jucePluginState':open(sys.argv[1],'rb').read(),"
                                "'manufacturer':1299740260,'subtype':1366061689,'type':1635085685}\n"
                                "open(sys.argv[2],'wb').write(plistlib.dumps(d))\n";
    ASSERT_TRUE (python.start (juce::StringArray { "/usr/bin/python3", "-c", script, stateFile.getFullPathName(), preset.getFullPathName() }));
    // The output isn't needed, but reading it waits for the script to finish, so the preset is
    // complete before it is opened.
    python.readAllProcessOutput();
    ASSERT_EQ (python.getExitCode(), 0u);

    ProcessorFixture opened;
    ASSERT_TRUE (panel::loadPresetFile (opened.processor(), preset));
    EXPECT_EQ (parameterValue (opened.processor(), "key"), 2.0f);
}

//==============================================================================
TEST (PropertyList, ValuesSurviveOurWriterAndReader)
{
    auto* dict = new juce::DynamicObject();
    // Has the characters that XML must escape, and letters that take several bytes in UTF-8.
    dict->setProperty ("text", juce::String::fromUTF8 ("a < b & c > \"d\" — ёж"));
    dict->setProperty ("negative", (juce::int64) -2147483648LL);
    // 2 to the power 40 doesn't fit in 32 bits, so integers must stay 64-bit in both directions.
    dict->setProperty ("large", (juce::int64) 1LL << 40);
    dict->setProperty ("real", 0.1);
    dict->setProperty ("yes", true);
    // Includes a zero byte and values above 127, which would be damaged if the data were handled
    // as plain text.
    dict->setProperty ("data", juce::var (bytesOf ({ 0, 1, 2, 255, 254 })));
    juce::Array<juce::var> items { 1, "two" };
    dict->setProperty ("list", items);
    // From here the var shares ownership of the object, which is reference counted, so dict is
    // never deleted by hand.
    const juce::var root (dict);

    const auto back = plist::read (plist::write (root));
    ASSERT_TRUE (back.has_value());
    auto* read = back->getDynamicObject();
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getProperty ("text").toString(), juce::String::fromUTF8 ("a < b & c > \"d\" — ёж"));
    EXPECT_EQ ((juce::int64) read->getProperty ("negative"), -2147483648LL);
    EXPECT_EQ ((juce::int64) read->getProperty ("large"), 1LL << 40);
    EXPECT_DOUBLE_EQ ((double) read->getProperty ("real"), 0.1);
    EXPECT_TRUE ((bool) read->getProperty ("yes"));
    // getBinaryData gives null when the value isn't binary, so this has to be asserted before the
    // next line reads through it.
    ASSERT_NE (read->getProperty ("data").getBinaryData(), nullptr);
    EXPECT_EQ (*read->getProperty ("data").getBinaryData(), bytesOf ({ 0, 1, 2, 255, 254 }));
    ASSERT_EQ (read->getProperty ("list").size(), 2);
    EXPECT_EQ (read->getProperty ("list")[1].toString(), "two");
}

//==============================================================================
void touch (const juce::File& file, const juce::String& text = "x")
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

TEST (UserPresetsFolder, LiesInTheSettingsFolderUnderTheMakersName)
{
    // Spelled out from the home folder, so the test suits platforms that keep settings in .config,
    // as Linux does.
    const auto config = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quellory");
    EXPECT_EQ (panel::userPresetsFolder(), config.getChildFile ("Presets/Kestrane"));
    EXPECT_EQ (panel::presetsFolder ("Orvane"), config.getChildFile ("Presets/Orvane"));
}

TEST (UserPresetsFolder, NamesListBothKindsOnceInNaturalOrder)
{
    const auto folder = panel::userPresetsFolder();
    for (auto* name : { "Song 10.aupreset", "Song 10.vstpreset", "Song 2.vstpreset", "beta.aupreset", "Alpha.aupreset",
                        "notes.txt", "inner/Deep.aupreset" })
        touch (folder.getChildFile (name));

    // Numbers compare by value, so "Song 2" precedes "Song 10", and case is ignored, or "beta"
    // would come last. "Song 10" exists in both formats but appears once; the text file and the
    // one in the inner folder are left out. The exact match requires that the folder held no other
    // presets beforehand.
    EXPECT_EQ (panel::listPresetNames(), juce::StringArray ({ "Alpha", "beta", "Song 2", "Song 10" }));

    juce::StringArray files;
    for (const auto& f : panel::listUserPresets())
        files.add (f.getFileName());
    // This list has only .aupreset files, so "Song 2", saved here only as .vstpreset, is missing.
    EXPECT_EQ (files, juce::StringArray ({ "Alpha.aupreset", "beta.aupreset", "Song 10.aupreset" }));
}

TEST (UserPresetsFolder, OlderPresetsAreCopiedWithoutOverwritingTheUsersOwn)
{
    const auto older = scratchFolder().getChildFile ("older");
    const auto newer = scratchFolder().getChildFile ("newer");
    touch (older.getChildFile ("A.aupreset"), "old A");
    touch (older.getChildFile ("B.vstpreset"), "old B");
    touch (older.getChildFile ("readme.txt"), "text");
    touch (older.getChildFile ("sub/C.aupreset"), "old C");
    touch (newer.getChildFile ("B.vstpreset"), "my B");

    // B exists in both folders with different text, which shows whose version wins. Only preset
    // files lying directly in the older folder are expected to be copied.
    panel::copyOlderPresets (older, newer);

    EXPECT_EQ (newer.getChildFile ("A.aupreset").loadFileAsString(), "old A");
    EXPECT_EQ (newer.getChildFile ("B.vstpreset").loadFileAsString(), "my B");
    EXPECT_FALSE (newer.getChildFile ("readme.txt").exists());
    EXPECT_FALSE (newer.getChildFile ("sub").exists());
    EXPECT_EQ (older.getChildFile ("A.aupreset").loadFileAsString(), "old A") << "the older folder stays as it was";
}

TEST (UserPresetsFolderFirstUse, CopiesTheOlderFolderOnceAndNeverOverwritesAnEdit)
{
    // Must come before the first userPresetsFolder call, because that call is what brings the
    // older presets over.
    touch (panel::presetsFolder ("Orvane").getChildFile ("A.aupreset"), "old A");
    const auto copy = panel::userPresetsFolder().getChildFile ("A.aupreset");
    EXPECT_EQ (copy.loadFileAsString(), "old A");

    touch (copy, "edited");
    // Called for its effect alone: a repeated copy would put "old A" back over the edit.
    panel::userPresetsFolder();
    EXPECT_EQ (copy.loadFileAsString(), "edited");
}

//==============================================================================
TEST (PresetNamingAPlugin, OutsideTheScannedListLeavesTheSlotEmptyAndTellsTheUser)
{
    ProcessorFixture writer (Build::application);
    auto xml = savedstate::parse (stateOf (writer.processor()).getData(), (int) stateOf (writer.processor()).getSize());
    ASSERT_NE (xml, nullptr);
    juce::PluginDescription named;
    named.name = "NeverScannedSynth";
    named.pluginFormatName = "LV2";
    named.fileOrIdentifier = "urn:example:never-scanned";
    named.isInstrument = true;
    // Removes any existing entry so that the one added below is the only plugin the state names.
    xml->deleteAllChildElementsWithTagName ("HOSTED");
    auto* hosted = xml->createNewChildElement ("HOSTED");
    hosted->setAttribute ("state", "");
    // addChildElement takes ownership of the raw pointer, hence the release.
    hosted->addChildElement (named.createXml().release());
    const auto state = panel::presetState (savedstate::toBlock (*xml));
    const auto bytes = panel::vstpresetBytes (state, panel::fourCharCode ("Qlry"));
    ASSERT_TRUE (scratchFolder().createDirectory());
    const auto file = scratchFolder().getChildFile ("named.vstpreset");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ProcessorFixture opened (Build::application);
    // Loading still counts as successful; the missing plugin is reported through the slot's notice
    // instead.
    ASSERT_TRUE (panel::loadPresetFile (opened.processor(), file));
    juce::String notice;
    // The notice may arrive after loading has returned, so it is polled for. The lambda stores it
    // in the outer variable, which keeps the text for the check below.
    ASSERT_TRUE (hostedtest::waitUntil ([&]
                                        { return (notice = opened->hostSlot.takeNotice()).isNotEmpty(); }));
    EXPECT_TRUE (notice.contains ("NeverScannedSynth")) << notice;
    EXPECT_FALSE (opened->hostSlot.isLoaded());
}
} // namespace
} // namespace presetstests
