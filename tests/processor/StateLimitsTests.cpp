// Damaged states that hosts, hand edits and broken project files produce: every size in them is
// checked before anything of that size is parsed or allocated, and what breaks a limit is refused
// (the state stays as it was) or cut at the limit, with a line in the state log. Each case is
// restored through setStateInformation of both deliverables.

#include "tests/processor/HostedTestSupport.h"
#include "tests/processor/StateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace statelimitstests
{
using namespace statetest;

namespace
{

juce::String textOf (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// What the state log gained since it was last asked.
class LogWatch
{
public:
    LogWatch() : start (savedstate::logFile().getSize()) {}
    juce::String added() const
    {
        const auto all = savedstate::logFile().loadFileAsString();
        return all.substring ((int) juce::jmin<juce::int64> (start, all.length()));
    }

private:
    juce::int64 start;
};

juce::String repeated (const juce::String& piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

juce::String hostedNameIn (const juce::MemoryBlock& state)
{
    auto xml = xmlOf (state);
    auto* hosted = xml != nullptr ? xml->getChildByName ("HOSTED") : nullptr;
    auto* plugin = hosted != nullptr ? hosted->getChildByName ("PLUGIN") : nullptr;
    return plugin != nullptr ? plugin->getStringAttribute ("name") : juce::String();
}

enum class Outcome
{
    refused, // nothing changes
    restored // the state is applied; `check` says what became of the damaged part
};

struct DamageCase
{
    const char* name;
    // The damaged block, made from the processor's own full state.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& full)> make;
    Outcome outcome;
    const char* logSays; // null: the log stays silent
    std::function<void (TonvexProcessor&, bool application)> check;
    bool onlyTheApplicationReadsIt = false; // the plug-in keeps the element unread and says nothing
};

void PrintTo (const DamageCase& c, std::ostream* os) { *os << c.name; }

juce::MemoryBlock withSections (const char* sections)
{
    return wrappedText (juce::String ("<PARAMS><VARIANTS>") + sections + "</VARIANTS></PARAMS>");
}

// The full state with one attribute replaced by a long text, written into the text as it stands
// (`value` is already escaped).
juce::MemoryBlock withAttribute (const juce::MemoryBlock& full, const char* name, const juce::String& value)
{
    auto xml = xmlOf (full);
    xml->removeAttribute (name);
    const auto text = textOf (*xml);
    const int afterTag = text.indexOf ("<PARAMS") + 7;
    return wrappedText (text.substring (0, afterTag) + " " + name + "=\"" + value + "\"" + text.substring (afterTag));
}

void sectionsAreEmpty (TonvexProcessor& p, bool)
{
    EXPECT_EQ (p.activeVariant.load(), 0);
    for (const auto& slot : p.variantSlots)
        EXPECT_EQ (slot.getSize(), 0u);
    // The next save is as small as a state without sections.
    EXPECT_LT (stateOf (p).getSize(), (size_t) 64 * 1024);
}

const DamageCase damageCases[] {
    { "SectionClaimingANegativeSize", [] (const auto&)
      { return withSections (R"(<V i="1" data="-1."/>)"); },
      Outcome::restored, "Section B", sectionsAreEmpty },
    { "SectionClaimingThreeGigabytes", [] (const auto&)
      { return withSections (R"(<V i="1" data="3000000000."/>)"); },
      Outcome::restored, "Section B", sectionsAreEmpty },
    { "TwoSectionsClaimingNearlyTwoGigabytes", [] (const auto&)
      { return withSections (R"(<V i="1" data="2147483000.QUJD"/><V i="2" data="2147483000.QUJD"/>)"); },
      Outcome::restored, "Section C", sectionsAreEmpty },
    { "SectionWithMoreDigitsThanAnyNumber", [] (const auto&)
      { return withSections (R"(<V i="2" data="99999999999999999999999999.QUJD"/>)"); },
      Outcome::restored, "Section C", sectionsAreEmpty },
    { "SectionCutShort", [] (const auto&)
      { return withSections (R"(<V i="1" data="300.QUJD"/>)"); },
      Outcome::restored, "cut short", sectionsAreEmpty },
    { "SectionWithASignedSize", [] (const auto&)
      { return withSections (R"(<V i="1" data="+3.QUJD"/>)"); },
      Outcome::restored, "not readable", sectionsAreEmpty },
    { "AMegabyteOfReferencesInAnAttribute", [] (const auto& full)
      { return withAttribute (full, "explore", repeated ("&lt;&gt;&amp;", 80000)); },
      Outcome::refused, "character references", nullptr },
    { "StateFarLargerThanAnyWritten", [] (const auto& full)
      { return withAttribute (full, "notes", repeated ("x", 50 * 1024 * 1024)); },
      Outcome::refused, "more than the", nullptr },
    { "UserStyleTextLongerThanAnyWritten", [] (const auto& full)
      { return withAttribute (full, "userStyle", "{&quot;rows&quot;:[[1]],&quot;name&quot;:&quot;" + repeated ("n", 70000) + "&quot;}"); },
      Outcome::restored, "user style", [] (TonvexProcessor& p, bool)
      { EXPECT_EQ (p.userStyles.userStyleInUse(), nullptr) << "the built-in style plays"; } },
    { "MelodyRhythmTextLongerThanAnyWritten", [] (const auto& full)
      { return withAttribute (full, "userMelRhythm", "{&quot;steps&quot;:[1],&quot;name&quot;:&quot;" + repeated ("n", 70000) + "&quot;}"); },
      Outcome::restored, "melody rhythm", [] (TonvexProcessor& p, bool)
      { EXPECT_FALSE (p.userStyles.melodyRhythm().has_value()) << "the built-in rhythms play"; } },
    { "KeptMelodyOfThreeThousandNotes", [] (const auto&)
      { return wrappedText (R"(<PARAMS><MELODYKEEP bars="1">)" + repeated (R"(<NOTE start="1" length="1" pitch="60"/>)", 3000) + "</MELODYKEEP></PARAMS>"); },
      Outcome::restored, "first 1024", [] (TonvexProcessor& p, bool)
      {
          EXPECT_EQ (p.keptMelody.notes.size(), (size_t) savedstate::maxKeptNotes);
          EXPECT_EQ (p.keptMelody.lockedBars, 1u); } },
    { "FiveThousandGuitarShapes", [] (const auto& full)
      {
          juce::StringArray shapes;
          for (int i = 0; i < 5000; ++i)
              shapes.add ("Chord" + juce::String (i) + "=2");
          return withAttribute (full, "guitarShapes", shapes.joinIntoString (";")); },
      Outcome::restored, "guitar shapes", [] (TonvexProcessor& p, bool)
      { EXPECT_EQ (p.guitarShapes.size(), (size_t) savedstate::maxGuitarShapes); } },
    { "ChainOfFortySlots", [] (const auto&)
      { return wrappedText ("<PARAMS><PROGRESSION>" + repeated (R"(<SLOT degree="3"/>)", 40) + "</PROGRESSION></PARAMS>"); },
      Outcome::restored, "first 32", [] (TonvexProcessor& p, bool)
      { EXPECT_EQ (chainOf (p).count, 32); } },
    { "HostedInstrumentStateClaimingANegativeSize", [] (const auto&)
      { return wrappedText (R"(<PARAMS><HOSTED state="-1."><PLUGIN name="Piano"/></HOSTED></PARAMS>)"); },
      Outcome::restored, "hosted instrument", [] (TonvexProcessor& p, bool)
      { EXPECT_EQ (hostedNameIn (stateOf (p)), "Piano") << "the instrument is still named, without its settings"; },
      true },
};

class DamagedState : public ::testing::TestWithParam<std::tuple<DamageCase, juce::AudioProcessor::WrapperType>>
{
};

TEST_P (DamagedState, IsRefusedOrCutAtItsLimitAndTheLogSaysSo)
{
    const auto& [c, wrapper] = GetParam();
    const bool application = wrapper == juce::AudioProcessor::wrapperType_Standalone;
    auto p = makeProcessor (wrapper);
    fillEverything (*p);
    const auto before = stateOf (*p);
    const auto damaged = c.make (before);

    const LogWatch log;
    restore (*p, damaged);

    if (c.outcome == Outcome::refused)
    {
        EXPECT_EQ (stateOf (*p), before) << "a refused state changes nothing";
        EXPECT_TRUE (log.added().contains ("was not restored")) << log.added();
    }
    else
    {
        c.check (*p, application);
    }

    const char* expected = c.onlyTheApplicationReadsIt && !application ? nullptr : c.logSays;
    if (expected != nullptr)
        EXPECT_TRUE (log.added().contains (expected)) << log.added();
    else
        EXPECT_TRUE (log.added().isEmpty()) << log.added();

    // Still a working processor: its own state restores in full.
    restore (*p, before);
    EXPECT_EQ (chainOf (*p).count, 32);
    EXPECT_EQ (p->keptMelody.notes.size(), 64u);
}

INSTANTIATE_TEST_SUITE_P (BothDeliverables, DamagedState,
                          ::testing::Combine (::testing::ValuesIn (damageCases),
                                              ::testing::Values (juce::AudioProcessor::wrapperType_Standalone,
                                                                 juce::AudioProcessor::wrapperType_VST3)),
                          [] (const auto& testInfo)
                          {
                              const auto wrapper = std::get<1> (testInfo.param);
                              return std::string (std::get<0> (testInfo.param).name) + (wrapper == juce::AudioProcessor::wrapperType_Standalone ? "_Application" : "_Plugin");
                          });
} // namespace

//==============================================================================
TEST (StateLimits, TheLargestStateTheProgramWritesIsReadBack)
{
    // Everything at its largest: a full chain, a kept melody of 1024 notes in every section, the
    // longest user texts the editors make and a guitar shape for many chords.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    fillEverything (*p);
    p->keptMelody.notes.clear();
    for (int i = 0; i < savedstate::maxKeptNotes; ++i)
        p->keptMelody.notes.push_back ({ 0.123456789 * i, 0.0987654321, 127, 127 });
    p->keptMelody.lockedBars = 0xFFFFFFFFu;
    for (int i = 0; i < 2000; ++i)
        p->guitarShapes["C#m7b5/G#" + juce::String (i)] = 12;
    p->switchVariant (1);
    p->switchVariant (2);
    p->switchVariant (0);

    const auto largest = stateOf (*p);
    EXPECT_LT (largest.getSize(), (size_t) savedstate::maxOwnStateBytes / 4) << "the limits leave a wide margin";
    for (const auto& slot : p->variantSlots)
        EXPECT_LT (slot.getSize(), (size_t) savedstate::maxSectionBytes / 4);

    const LogWatch log;
    auto q = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    restore (*q, largest);
    EXPECT_EQ (stateOf (*q), largest);
    EXPECT_TRUE (log.added().isEmpty()) << log.added();
}

TEST (StateLimits, StoredBlocksAreCheckedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* text;
        size_t limit;
        bool accepted;
    };
    const juce::MemoryBlock abc ("abc", 3);
    const Case cases[] {
        { "3.QUJD", 3, true },
        { "0.", 3, true },
        { "4.QUJD", 10, false }, // cut short: four bytes need six characters
        { "3.QUJD", 2, false }, // over the limit
        { "-1.", 1 << 20, false },
        { "3000000000.", 1 << 20, false },
        { ".QUJD", 10, false },
        { "3QUJD", 10, false },
        { " 3.QUJD", 10, false },
        { "", 10, false },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_EQ (savedstate::isStoredBlock (c.text, c.limit, why), c.accepted) << c.text;
        EXPECT_EQ (why.isEmpty(), c.accepted) << c.text;
    }
    juce::String why;
    const auto decoded = savedstate::decodeStoredBlock (abc.toBase64Encoding(), 3, why);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, abc);
}

namespace
{
// A hosted instrument whose own state is larger than a saved state may carry.
struct HugeStateInstrument : hostedtest::FaultyInstrument
{
    HugeStateInstrument() : FaultyInstrument (hostedtest::Fault::none) {}
    void getStateInformation (juce::MemoryBlock& block) override { block.setSize ((size_t) savedstate::maxHostedStateBytes + 1, true); }
};

struct HugeStateFormat : hostedtest::FaultyFormat
{
protected:
    void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
    {
        callback (std::make_unique<HugeStateInstrument>(), {});
    }
};
} // namespace

TEST (StateLimits, TheApplicationSavesAHostedInstrumentWithoutOwnSettingsTooLargeToReadBack)
{
    // What the saver writes is what the reader accepts: the instrument is saved by name alone, so
    // the song is not refused with it.
    auto app = makeProcessor();
    app->prepareToPlay (48000.0, 512);
    app->hostSlot.formats().addFormat (new HugeStateFormat());
    const auto instrument = hostedtest::FaultyFormat::describe (hostedtest::Fault::none);
    app->hostSlot.knownPlugins().addType (instrument);
    ASSERT_EQ (hostedtest::loadAndWait (app->hostSlot, instrument), "");

    const LogWatch log;
    const auto saved = stateOf (*app);
    auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("HOSTED"), nullptr);
    EXPECT_FALSE (xml->getChildByName ("HOSTED")->hasAttribute ("state"));
    EXPECT_TRUE (log.added().contains ("not saved")) << log.added();

    auto other = makeProcessor();
    const LogWatch restoring;
    restore (*other, saved);
    EXPECT_EQ (chainOf (*other).count, chainOf (*app).count);
    EXPECT_FALSE (restoring.added().contains ("was not restored")) << restoring.added();
}
} // namespace statelimitstests
