/*
 * Checks that a saved state reads back the same, that old, partial or damaged states are read
 * within fixed limits, and that restoring on another thread disturbs neither the chain, the style
 * nor sounding notes. A typical test builds XML or a raw block, passes it to `restore`, then looks
 * at the processor's fields or saves again and compares the bytes. The case tables keep an input
 * next to its expected result. The two threaded tests take their full and small states before the
 * threads start, so that later reads have known contents to be compared with.
 */
#include "tests/processor/StateTestSupport.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/chain/BarLockStrip.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/PanelMenus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

namespace statetests
{
using namespace statetest;

namespace
{
using Attributes = std::vector<std::pair<const char*, const char*>>;

// The attributes are stored as plain text, so a case can hold what a number could not express,
// such as "nan" or "  +3rd". The rest of the state is absent.
juce::XmlElement stateWithSlot (const Attributes& attributes)
{
    juce::XmlElement xml ("PARAMS");
    auto* slot = xml.createNewChildElement ("PROGRESSION")->createNewChildElement ("SLOT");
    for (const auto& [name, value] : attributes)
        slot->setAttribute (name, value);
    return xml;
}

// Takes the value as text for the same reason: the tests store "nan" and "inf" through it.
juce::XmlElement& addParam (juce::XmlElement& xml, const char* id, const juce::String& value)
{
    auto* e = xml.createNewChildElement ("PARAM");
    e->setAttribute ("id", id);
    e->setAttribute ("value", value);
    return *e;
}
} // namespace

//==============================================================================
class StateRoundTrip : public ::testing::TestWithParam<juce::AudioProcessor::WrapperType>
{
};

// Sends one filled state through three processors in a row and then compares the last with the
// first, field by field, so a value lost on both writes is still noticed although the bytes agree.
TEST_P (StateRoundTrip, SecondWriteIsByteIdenticalAndEverythingComesBack)
{
    auto p = makeProcessor (GetParam());
    fillEverything (*p);
    const auto first = stateOf (*p);

    auto q = makeProcessor (GetParam());
    restore (*q, first);
    const auto second = stateOf (*q);
    auto r = makeProcessor (GetParam());
    restore (*r, second);
    // Byte identity is asked for from the second write on; `first` itself is not compared.
    EXPECT_EQ (stateOf (*r), second);
    // `q` already holds this content, so this catches a restore that adds to what is there: 64
    // kept notes would become 128.
    restore (*q, second);
    EXPECT_EQ (stateOf (*q), second);

    const auto a = chainOf (*p), b = chainOf (*r);
    ASSERT_EQ (b.count, 32);
    for (int i = 0; i < 32; ++i)
    {
        const auto& x = a.slots[(size_t) i];
        const auto& y = b.slots[(size_t) i];
        // Exact comparison of `bars` is sound here, because the lengths are multiples of 0.25,
        // which a double holds exactly.
        EXPECT_TRUE (x.degree == y.degree && x.type == y.type && x.inversion == y.inversion && x.bars == y.bars && x.chromatic == y.chromatic && x.rootSemi == y.rootSemi && x.quality == y.quality && x.bassSemi == y.bassSemi && x.rest == y.rest && x.keyTo == y.keyTo && x.keyMode == y.keyMode)
            << "slot " << i;
    }
    // The top bit is set on purpose: the mask is written as a signed number and has to come back
    // with bit 31 intact.
    EXPECT_EQ (r->keptMelody.lockedBars, 0x80000005u);
    ASSERT_EQ (r->keptMelody.notes.size(), 64u);
    EXPECT_EQ (r->keptMelody.notes[63].pitch, p->keptMelody.notes[63].pitch);
    // Note 63 starts at 63 * 0.5 = 31.5 quarters.
    EXPECT_DOUBLE_EQ (r->keptMelody.notes[63].start, 31.5);
    EXPECT_EQ (r->activeVariant, 0);
    EXPECT_EQ (r->variantSlots[0].getSize(), 0u) << "the live state is the active section's content";
    EXPECT_EQ (r->variantSlots[1], p->variantSlots[1]);
    EXPECT_EQ (r->variantSlots[2], p->variantSlots[2]);
    ASSERT_NE (r->userStyles.userStyleInUse(), nullptr);
    EXPECT_EQ (r->userStyles.userStyleInUse()->name, "Mine");
    ASSERT_TRUE (r->userStyles.melodyRhythm().has_value());
    EXPECT_EQ (r->userStyles.melodyRhythm()->name, "Pulse");
    EXPECT_FLOAT_EQ (r->uiScale, 1.1f);
    EXPECT_FALSE (r->moodSetsMode);
    EXPECT_EQ (r->resultInstr, 2);
    EXPECT_EQ (r->scoreView, 1);
    EXPECT_EQ (r->exploreState.genre, 4);
    EXPECT_EQ (r->exploreState.mood, 2);
    EXPECT_EQ (r->exploreState.shift, -3);
    EXPECT_FALSE (r->exploreState.dynamic);
    EXPECT_EQ (r->guitarShapes, (std::map<juce::String, int> { { "Am", 2 }, { "C", 1 } })) << "shape 0 is not saved";
    // Section A's key. Section C was edited last and has key 2, so a 2 here would mean that the
    // wrong section is live.
    EXPECT_FLOAT_EQ (r->param.key->load(), 4.0f);
    EXPECT_FLOAT_EQ (r->param.tempo->load(), 97.0f);
}

INSTANTIATE_TEST_SUITE_P (BothDeliverables, StateRoundTrip,
                          ::testing::Values (juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3),
                          [] (const auto& testInfo)
                          { return testInfo.param == juce::AudioProcessor::wrapperType_Standalone ? "Application" : "Plugin"; });

TEST (State, AttributesAreWrittenInTheirOrderAndElementsAfterTheParameters)
{
    auto p = makeProcessor();
    fillEverything (*p);
    auto xml = xmlOf (stateOf (*p));
    ASSERT_NE (xml, nullptr);
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The positions are taken relative to the first name, so attributes ahead of this group do not
    // matter, but a swap or a foreign attribute between two of them fails.
    const juce::StringArray expected { "moodSetsMode", "uiScale", "resultGuitar", "resultInstr", "scoreView", "guitarShapes",
                                       "explore", "language", "soundList", "userStyle", "userMelRhythm" };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (names.indexOf (expected[i]) - names.indexOf (expected[0]), i) << expected[i];
    EXPECT_EQ (xml->getStringAttribute ("soundList"), "2");
    // Genre, mood and shift, then the dynamic flag as 0 or 1.
    EXPECT_EQ (xml->getStringAttribute ("explore"), "4,2,-3,0");
    EXPECT_EQ (xml->getStringAttribute ("guitarShapes"), "Am=2;C=1");

    juce::StringArray tags;
    // The parameters are skipped, so the list below fixes the order of the remaining elements
    // among themselves.
    for (auto* e : xml->getChildIterator())
        if (!e->hasTagName ("PARAM"))
            tags.add (e->getTagName());
    EXPECT_EQ (tags, (juce::StringArray { "VARIANTS", "MELODYKEEP", "PROGRESSION" }));
    auto* variants = xml->getChildByName ("VARIANTS");
    EXPECT_EQ (variants->getStringAttribute ("active"), "0");
    // Three sections exist but two are written: A is open, so its content is the state itself and
    // its slot is empty.
    ASSERT_EQ (variants->getNumChildElements(), 2);
    EXPECT_EQ (variants->getChildElement (0)->getStringAttribute ("i"), "1");
    EXPECT_EQ (variants->getChildElement (1)->getStringAttribute ("i"), "2");
    // The mask 0x80000005 is 2147483653 unsigned; less 2^32 that is -2147483643 as a signed 32-bit
    // number.
    EXPECT_EQ (xml->getChildByName ("MELODYKEEP")->getStringAttribute ("bars"), "-2147483643");
}

TEST (State, NothingOptionalIsWrittenForAFreshProcessor)
{
    auto p = makeProcessor();
    auto xml = xmlOf (stateOf (*p));
    ASSERT_NE (xml, nullptr);
    for (auto* name : { "guitarShapes", "userStyle", "userMelRhythm" })
        EXPECT_FALSE (xml->hasAttribute (name)) << name;
    EXPECT_EQ (xml->getChildByName ("VARIANTS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("MELODYKEEP"), nullptr);
    ASSERT_NE (xml->getChildByName ("PROGRESSION"), nullptr);
    // The chain is written even when nobody has edited it: a new processor starts with four slots.
    EXPECT_EQ (xml->getChildByName ("PROGRESSION")->getNumChildElements(), 4);
}

//==============================================================================
namespace
{
struct SlotCase
{
    const char* name;
    Attributes attributes;
    std::function<void (const theory::Slot&)> check;
};

// GoogleTest finds this overload through the argument's namespace and shows the case name in a
// failure instead of the object's raw bytes.
void PrintTo (const SlotCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class StoredSlot : public ::testing::TestWithParam<SlotCase>
{
};

TEST_P (StoredSlot, ReadsAsTheLegacyRulesSay)
{
    auto p = makeProcessor();
    restore (*p, stateWithSlot (GetParam().attributes));
    const auto chain = chainOf (*p);
    // Has to stop the test on failure, as the checks below read slot 0 as the restored one.
    ASSERT_EQ (chain.count, 1);
    GetParam().check (chain.slots[0]);
}

// A slot's length comes from `bars`, or from `beats` divided by four when `bars` is absent or not
// a number: 6 beats give 1.5 bars and 8 give 2. With neither readable it is one bar. The result is
// held between 0.125 and 8, and infinities go to the nearer end, whereas NaN has no nearer end and
// therefore counts as absent. Root, key and bass numbers are reduced by twelve, so a root of -1
// becomes 11 and a bass of 14 becomes 2, but a negative bass or key means none.
INSTANTIATE_TEST_SUITE_P (Cases, StoredSlot, ::testing::Values (SlotCase { "BeatsSixIsOneAndAHalfBars", { { "beats", "6" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 1.5); } },
                                                                SlotCase { "TinyBarsLimited", { { "bars", "0.01" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 0.125); } },
                                                                SlotCase { "TwentyBarsLimited", { { "bars", "20" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 8.0); } },
                                                                SlotCase { "InfiniteBeatsLimited", { { "beats", "inf" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 8.0); } },
                                                                SlotCase { "NegativeInfiniteBarsLimited", { { "bars", "-inf" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 0.125); } },
                                                                SlotCase { "NaNBarsFallsBackToBeats", { { "bars", "nan" }, { "beats", "8" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 2.0); } },
                                                                SlotCase { "NaNEverywhereIsOneBar", { { "bars", "nan" }, { "beats", "nan" } }, [] (auto& s)
                                                                           { EXPECT_DOUBLE_EQ (s.bars, 1.0); } },
                                                                SlotCase { "NothingIsDefault", {}, [] (auto& s)
                                                                           {
        // For the bass and the key change, -1 stands for none, since 0 is a valid note.
        EXPECT_EQ (s.degree, 0); EXPECT_EQ (s.bassSemi, -1); EXPECT_EQ (s.keyTo, -1); EXPECT_DOUBLE_EQ (s.bars, 1.0); } },
                                                                SlotCase { "RootSemiMinusOneWraps", { { "rootSemi", "-1" } }, [] (auto& s)
                                                                           { EXPECT_EQ (s.rootSemi, 11); } },
                                                                SlotCase { "KeyToFourteenIsTwo", { { "keyTo", "14" }, { "keyMode", "3" } }, [] (auto& s)
                                                                           {
        // 14 - 12 = 2, and the mode is kept because there is a key to go with it.
        EXPECT_EQ (s.keyTo, 2); EXPECT_EQ (s.keyMode, 3); } },
                                                                SlotCase { "NegativeKeyToClearsKeyMode", { { "keyTo", "-1" }, { "keyMode", "5" } }, [] (auto& s)
                                                                           {
        // A mode without a key change has no meaning, so it is set back to 0 rather than kept for
        // later.
        EXPECT_EQ (s.keyTo, -1); EXPECT_EQ (s.keyMode, 0); } },
                                                                SlotCase { "AbsentKeyToClearsKeyMode", { { "keyMode", "5" } }, [] (auto& s)
                                                                           { EXPECT_EQ (s.keyMode, 0); } },
                                                                SlotCase { "KeyModeLimited", { { "keyTo", "3" }, { "keyMode", "40" } }, [] (auto& s)
                                                                           { EXPECT_EQ (s.keyMode, 8); } },
                                                                SlotCase { "BassSemiReducedIntoItsRange", { { "bassSemi", "14" } }, [] (auto& s)
                                                                           { EXPECT_EQ (s.bassSemi, 2); } },
                                                                SlotCase { "NegativeBassSemiIsNone", { { "bassSemi", "-7" } }, [] (auto& s)
                                                                           { EXPECT_EQ (s.bassSemi, -1); } },
                                                                SlotCase { "LeadingIntegerWithBlanksAndSign", { { "degree", "  +3rd" }, { "quality", "12.9" } }, [] (auto& s)
                                                                           {
        // Reading stops at the first character that does not belong to the integer: "  +3rd" gives
        // 3 and "12.9" gives 12, without rounding.
        EXPECT_EQ (s.degree, 3); EXPECT_EQ (s.quality, 12); } },
                                                                SlotCase { "HugeNumbersSaturate", { { "degree", "99999999999999999999" }, { "type", "-99999999999999999999" } }, [] (auto& s)
                                                                           {
        // Numbers too long for an integer stop at its largest or smallest value and are then
        // limited to the field's range, 6 and 0 here. Wrapping round instead would give an
        // arbitrary degree.
        EXPECT_EQ (s.degree, 6); EXPECT_EQ (s.type, 0); } },
                                                                SlotCase { "TextIsZero", { { "inversion", "x2" }, { "chromatic", "yes" }, { "rest", "1" } }, [] (auto& s)
                                                                           {
        // Text without a leading number reads as 0, which also makes "yes" false; a flag needs a
        // number such as 1.
        EXPECT_EQ (s.inversion, 0); EXPECT_FALSE (s.chromatic); EXPECT_TRUE (s.rest); } }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (State, EveryChildOfTheChainIsASlotUpToThirtyTwo)
{
    juce::XmlElement xml ("PARAMS");
    auto* list = xml.createNewChildElement ("PROGRESSION");
    // 33 children alternate between two names, so this covers both the limit and the rule that the
    // name is ignored. Were the odd ones skipped, 17 slots would be left instead of 32.
    for (int i = 0; i < 33; ++i)
        list->createNewChildElement (i % 2 == 0 ? "SLOT" : "CHORD")->setAttribute ("degree", i % 7);
    auto p = makeProcessor();
    restore (*p, xml);
    const auto chain = chainOf (*p);
    ASSERT_EQ (chain.count, 32);
    EXPECT_EQ (chain.slots[1].degree, 1) << "a child of another name is a slot too";
    // The last slot kept is child 31, with degree 31 % 7 = 3; child 32 is cut off.
    EXPECT_EQ (chain.slots[31].degree, 3);

    // Without the element the chain stays.
    juce::XmlElement bare ("PARAMS");
    restore (*p, bare);
    EXPECT_EQ (chainOf (*p).count, 32);
}

//==============================================================================
struct SoundCase
{
    const char* name;
    const char* soundList; // null: absent
    const char* id;
    // Whole numbers in the file, but compared as float below, because the parameter's raw value is
    // a float.
    int stored, expected;
};

inline void PrintTo (const SoundCase& c, std::ostream* os) { *os << c.name; }

class LegacySound : public ::testing::TestWithParam<SoundCase>
{
};

// `soundList` says which numbering the sound parameters of a state were written in. The reader has
// to look at it before it can interpret them, since the same 49 means different entries with and
// without it.
TEST_P (LegacySound, OldNumbersAreRenumbered)
{
    const auto& c = GetParam();
    juce::XmlElement xml ("PARAMS");
    if (c.soundList != nullptr)
        xml.setAttribute ("soundList", c.soundList);
    addParam (xml, c.id, juce::String (c.stored));
    auto p = makeProcessor();
    restore (*p, xml);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue (c.id)->load(), (float) c.expected);
}

// Without the attribute, or with "1", the stored number is moved to its place in the current list;
// with "2" it is taken as it stands. The shift depends on the number and the parameter: chord 49
// moves down by two and chord 55 by one, while chord 10 lies before the changes and stays.
INSTANTIATE_TEST_SUITE_P (Cases, LegacySound, ::testing::Values (SoundCase { "ChordFortyNineBecomesFortySeven", nullptr, "chordSound", 49, 47 }, SoundCase { "ChordFiftyFiveBecomesFiftyFour", nullptr, "chordSound", 55, 54 }, SoundCase { "ChordTenStays", nullptr, "chordSound", 10, 10 }, SoundCase { "MelodyFiftyBecomesFortyNine", "1", "melodySound", 50, 49 }, SoundCase { "BassFiftyBecomesFortyEight", nullptr, "bassSound", 50, 48 }, SoundCase { "BassAsTheChordsStays", nullptr, "bassSound", 0, 0 }, SoundCase { "CurrentListsKeepFortyNine", "2", "chordSound", 49, 49 }, SoundCase { "CurrentListsKeepBassFifty", "2", "bassSound", 50, 50 }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (State, VelocitySpreadComesFromTheTimingSpreadWhenAbsent)
{
    juce::XmlElement old ("PARAMS");
    addParam (old, "humanize", "0.3");
    auto p = makeProcessor();
    restore (*p, old);
    EXPECT_FLOAT_EQ (p->param.humanizeVel->load(), 0.3f);

    juce::XmlElement both ("PARAMS");
    addParam (both, "humanize", "0.3");
    addParam (both, "humanizeVel", "0.7");
    // Restored into the same processor, so the stored 0.7 has to replace the 0.3 that was derived
    // a moment ago.
    restore (*p, both);
    EXPECT_FLOAT_EQ (p->param.humanizeVel->load(), 0.7f);
}

// One unreadable value must not cost the state its other values: the tempo keeps its 100 in each
// round while `humanize` from the same block is applied.
TEST (State, UnreadableParameterValuesKeepTheCurrentValue)
{
    auto p = makeProcessor();
    setParam (*p, "tempo", 100.0f);
    for (auto* bad : { "nan", "inf", "-inf" })
    {
        juce::XmlElement xml ("PARAMS");
        addParam (xml, "tempo", bad);
        addParam (xml, "humanize", "0.5");
        restore (*p, xml);
        EXPECT_FLOAT_EQ (p->param.tempo->load(), 100.0f) << bad;
        EXPECT_FLOAT_EQ (p->param.humanize->load(), 0.5f) << bad;
    }
}

//==============================================================================
TEST (State, InterfaceAttributesAreLimited)
{
    auto p = makeProcessor();
    p->uiScale = 1.0f;
    p->exploreState = { 1, 1, 1, false };
    const int language = p->interfaceLanguage.load();

    juce::XmlElement xml ("PARAMS");
    xml.setAttribute ("uiScale", "5");
    xml.setAttribute ("resultGuitar", "1");
    xml.setAttribute ("scoreView", "-2");
    // Covers the ways an entry can be odd: "junk" has no equals sign and is dropped, "G=x" reads
    // as 0 and "D=3=4" as 3. A shape of 0 is kept on reading, although the writer leaves such
    // entries out.
    xml.setAttribute ("guitarShapes", "C=2;Am=0;junk;G=x;D=3=4");
    // The first three numbers lie outside their ranges and are limited to 9, 2 and -11; the
    // trailing 0 switches dynamic off.
    xml.setAttribute ("explore", "12,5,-20,0");
    // Three steps on in a cycle of eight gives a language other than the present one, so the check
    // below cannot pass by coincidence.
    xml.setAttribute ("language", (language + 3) % 8);
    xml.setAttribute ("moodSetsMode", "0");
    restore (*p, xml);
    EXPECT_FLOAT_EQ (p->uiScale, 1.3f);
    EXPECT_EQ (p->resultInstr, 1) << "resultGuitar counts only without resultInstr";
    EXPECT_EQ (p->scoreView, 0);
    EXPECT_EQ (p->guitarShapes, (std::map<juce::String, int> { { "C", 2 }, { "Am", 0 }, { "G", 0 }, { "D", 3 } }));
    EXPECT_EQ (p->exploreState.genre, 9);
    EXPECT_EQ (p->exploreState.mood, 2);
    EXPECT_EQ (p->exploreState.shift, -11);
    EXPECT_FALSE (p->exploreState.dynamic);
    EXPECT_EQ (p->interfaceLanguage.load(), language) << "a song never changes the interface language";
    EXPECT_FALSE (p->moodSetsMode);

    juce::XmlElement second ("PARAMS");
    second.setAttribute ("resultInstr", "9");
    second.setAttribute ("resultGuitar", "0");
    // Two numbers only: the genre is limited to 0, the mood is taken as 1 and the missing shift
    // becomes 0, not the -11 left by the first restore.
    second.setAttribute ("explore", "-4,1");
    restore (*p, second);
    EXPECT_EQ (p->resultInstr, 3);
    EXPECT_EQ (p->exploreState.genre, 0);
    EXPECT_EQ (p->exploreState.mood, 1);
    EXPECT_EQ (p->exploreState.shift, 0);
    EXPECT_TRUE (p->exploreState.dynamic) << "fewer than four numbers: dynamic";
    EXPECT_TRUE (p->guitarShapes.empty()) << "absent shapes empty the map";
    EXPECT_FLOAT_EQ (p->uiScale, 1.3f) << "absent: the current value, limited";
    EXPECT_FALSE (p->moodSetsMode) << "absent: unchanged";
}

TEST (State, SectionsAreReadWithTheirLimits)
{
    auto p = makeProcessor();
    // These bytes are not states at all. Restoring keeps a section's content as it is without
    // parsing it, so the blocks must come back unchanged.
    juce::MemoryBlock blockB ("B-data", 6), blockC ("C-data", 6);

    juce::XmlElement xml ("PARAMS");
    auto* variants = xml.createNewChildElement ("VARIANTS");
    // Limited to the last section, 2, and not dropped. This in turn decides which slot is emptied.
    variants->setAttribute ("active", "7");
    // A null `i` leaves the attribute out. Such an entry, like those numbered -1 and 3, is skipped
    // and does not end up in section 0, whose slot has to stay empty below.
    auto addV = [variants] (const char* i, const juce::MemoryBlock& data)
    {
        auto* v = variants->createNewChildElement ("V");
        if (i != nullptr)
            v->setAttribute ("i", i);
        v->setAttribute ("data", data.toBase64Encoding());
    };
    addV ("1", blockB);
    addV ("2", blockC); // the active section: emptied
    addV ("-1", blockC);
    addV ("3", blockC);
    addV (nullptr, blockC);
    restore (*p, xml);
    EXPECT_EQ (p->activeVariant, 2);
    EXPECT_EQ (p->variantSlots[0].getSize(), 0u);
    EXPECT_EQ (p->variantSlots[1], blockB);
    EXPECT_EQ (p->variantSlots[2].getSize(), 0u) << "the active section's slot is always empty after a restore";

    // Without the element the sections stay.
    restore (*p, juce::XmlElement ("PARAMS"));
    EXPECT_EQ (p->variantSlots[1], blockB);
    EXPECT_EQ (p->activeVariant, 2);

    // The element is present but has no children, which differs from its absence above: section B
    // is now emptied, and -3 is limited to section 0.
    juce::XmlElement negative ("PARAMS");
    negative.createNewChildElement ("VARIANTS")->setAttribute ("active", "-3");
    restore (*p, negative);
    EXPECT_EQ (p->activeVariant, 0);
    EXPECT_EQ (p->variantSlots[1].getSize(), 0u);
}

TEST (State, KeptMelodyIsClearedWhenAbsentAndLimitedWhenPresent)
{
    auto p = makeProcessor();
    // Gives the processor something to lose; otherwise the checks after the restore would hold
    // from the start.
    p->keptMelody.lockedBars = 3;
    p->keptMelody.notes.push_back ({ 0.0, 1.0, 60, 90 });
    restore (*p, juce::XmlElement ("PARAMS"));
    EXPECT_EQ (p->keptMelody.lockedBars, 0u);
    EXPECT_TRUE (p->keptMelody.notes.empty());

    // Set before the restore, because a kept melody without a `key` attribute takes over the key
    // in force at that time.
    setParam (*p, "key", 7.0f);
    juce::XmlElement xml ("PARAMS");
    auto* keep = xml.createNewChildElement ("MELODYKEEP");
    // -1 has all 32 bits set, so read back as a mask it locks every bar it can describe.
    keep->setAttribute ("bars", "-1");
    keep->setAttribute ("mode", "44");
    auto* n1 = keep->createNewChildElement ("NOTE");
    n1->setAttribute ("start", "-5");
    n1->setAttribute ("length", "nan");
    n1->setAttribute ("pitch", "200");
    n1->setAttribute ("velocity", "0");
    auto* n2 = keep->createNewChildElement ("ANYTHING");
    n2->setAttribute ("start", "inf");
    // 3002 children in total, counting the two above. The first `maxKeptNotes` are kept, so `n1`
    // and `n2` remain at positions 0 and 1.
    for (int i = 0; i < 3000; ++i)
        keep->createNewChildElement ("NOTE");
    restore (*p, xml);
    EXPECT_EQ (p->keptMelody.lockedBars, 0xFFFFFFFFu);
    EXPECT_EQ (p->keptMelody.key, 7) << "absent: the current key";
    EXPECT_EQ (p->keptMelody.mode, 8);
    ASSERT_EQ (p->keptMelody.notes.size(), (size_t) savedstate::maxKeptNotes);
    const auto& a = p->keptMelody.notes[0];
    EXPECT_DOUBLE_EQ (a.start, 0.0);
    // NaN becomes 0 here; passed on, it would make later comparisons with the length false.
    EXPECT_DOUBLE_EQ (a.length, 0.0);
    EXPECT_EQ (a.pitch, 127);
    // The lowest velocity is 1, because MIDI treats a note-on with velocity 0 as a note-off.
    EXPECT_EQ (a.velocity, 1);
    const auto& b = p->keptMelody.notes[1];
    // An infinite start is cut to the longest possible chain. The pitch and velocity after it show
    // the defaults for absent attributes, 0 and 90.
    EXPECT_DOUBLE_EQ (b.start, savedstate::maxChainQuarters);
    EXPECT_EQ (b.pitch, 0);
    EXPECT_EQ (b.velocity, 90);
}

//==============================================================================
TEST (State, ForeignDamagedOrTooDeepBlocksChangeNothing)
{
    auto p = makeProcessor();
    fillEverything (*p);
    const auto before = stateOf (*p);

    juce::XmlElement foreign ("OTHER");
    // A slot that would replace the chain of 32 if the reader looked for the element without
    // checking the name of the root.
    foreign.createNewChildElement ("PROGRESSION")->createNewChildElement ("SLOT");
    restore (*p, foreign);

    juce::String deep;
    for (int i = 0; i < 20000; ++i)
        deep << "<a>";
    // The inner scope ends the stream before the block is used, since a `MemoryOutputStream` trims
    // its target block to the final size when it is destroyed.
    juce::MemoryBlock deepBlock;
    {
        juce::MemoryOutputStream out (deepBlock, false);
        out.writeInt (0x21324356);
        out.writeInt (deep.getNumBytesAsUTF8());
        out << deep;
    }
    restore (*p, deepBlock);
    restore (*p, juce::MemoryBlock());
    // The length field, low byte first, claims 0x7FFFFFFF bytes, about two gigabytes, while eight
    // bytes follow it. The reader has to compare the claim with what is really there.
    const char junk[] = "VC2!\xff\xff\xff\x7f<PARAMS";
    p->setStateInformation (junk, (int) sizeof (junk));

    // One comparison for the four blocks above, which works because a refused block leaves the
    // state as it was, so a change made by an earlier one would still show.
    EXPECT_EQ (stateOf (*p), before);
    EXPECT_NE (p->userStyles.userStyleInUse(), nullptr);
    EXPECT_EQ (p->keptMelody.lockedBars, 0x80000005u);
}

TEST (State, NestingCheckAcceptsRealStatesAndRefusesDeepOnes)
{
    auto p = makeProcessor();
    fillEverything (*p);
    // The other side of the limit: it must not be so tight that a fully filled state is refused.
    EXPECT_NE (xmlOf (stateOf (*p)), nullptr);

    juce::XmlElement root ("PARAMS");
    auto* e = &root;
    // Builds a single path of `maxNesting` + 1 elements below the root. The writer accepts such a
    // tree, so the refusal has to come from the reader.
    for (int i = 0; i < savedstate::maxNesting + 1; ++i)
        e = e->createNewChildElement ("x");
    EXPECT_EQ (xmlOf (savedstate::toBlock (root)), nullptr);
}

namespace
{
juce::String repeatedText (const char* piece, int times)
{
    // Collects the pieces in one growing buffer and makes the string once at the end; the cases
    // below ask for 200000 pieces at a time.
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toString();
}


struct HostileStateCase
{
    const char* name;
    // A function rather than a finished text, so the megabytes are built when the case runs and
    // not when the tests are registered.
    std::function<juce::String()> text;
    const char* reason;
};

class HostileState : public ::testing::TestWithParam<HostileStateCase>
{
};
} // namespace

TEST_P (HostileState, IsRefusedBeforeTheParserWithItsReason)
{
    const auto block = wrappedText (GetParam().text());
    savedstate::Problems problems;
    // Calls the parser directly, because `restore` gives no access to the problems it met. The
    // reason is checked too: a null result alone could come from some other limit.
    EXPECT_EQ (savedstate::parse (block.getData(), (int) block.getSize(), savedstate::maxStateBytes (false), &problems), nullptr);
    EXPECT_TRUE (problems.text().contains (GetParam().reason)) << problems.text();
}

// These texts mislead a check that counts tags without following quotes, comments and references.
// In the first, "/>" stands inside a quoted value and closes nothing, so the elements really nest
// 200000 deep. In the second, the closing tags are in a comment; counting them would offset the
// opening tags that follow. In the third, a stray quote makes the tags after it look like part of
// a value. In the fourth, the reference has no semicolon of its own, and looking for one further
// on would swallow the start of the comment.
INSTANTIATE_TEST_SUITE_P (
    Cases, HostileState,
    ::testing::Values (
        HostileStateCase { "NestingHiddenBehindSlashAngleInValues", []
                           { return "<PARAMS>" + repeatedText ("<a x=\"/>\">", 200000) + repeatedText ("</a>", 200000) + "</PARAMS>"; },
                           "nest more than" },
        HostileStateCase { "NestingHiddenBehindClosersInAComment", []
                           { return "<PARAMS><!--" + repeatedText ("</a>", 200000) + "-->" + repeatedText ("<a>", 200000) + repeatedText ("</a>", 200000) + "</PARAMS>"; },
                           "nest more than" },
        HostileStateCase { "NestingHiddenBehindAStrayQuote", []
                           { return "<PARAMS><a \">" + repeatedText ("<a>", 200000) + "\">" + repeatedText ("</a>", 200000) + "</PARAMS>"; },
                           "not readable XML" },
        HostileStateCase { "ReferenceRunningOnToALaterSemicolon", []
                           { return "<PARAMS>&a<!--;" + repeatedText ("<a>", 200000) + "--></PARAMS>"; },
                           "not readable XML" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

//==============================================================================
TEST (State, HistorySnapshotDropsInterfaceAttributesAndTheSections)
{
    auto p = makeProcessor();
    fillEverything (*p);
    auto base = stateOf (*p);
    // A snapshot is made from a saved block and not from the processor, so two saves can be
    // compared after reduction.
    auto snapshot = [] (const juce::MemoryBlock& b)
    { return TonvexProcessor::historySnapshot (b.getData(), (int) b.getSize()); };

    p->uiScale = 0.6f;
    p->exploreState.genre = 7;
    p->scoreView = 2;
    // Drops section B from the save, to show that the sections do not count towards a history step
    // either.
    p->variantSlots[1].reset();
    const auto changed = stateOf (*p);
    // Needed for the next line to mean something: the full saves differ, while their snapshots are
    // equal.
    EXPECT_NE (changed, base);
    EXPECT_EQ (snapshot (changed), snapshot (base));

    auto xml = xmlOf (snapshot (base));
    ASSERT_NE (xml, nullptr);
    for (auto* name : { "uiScale", "language", "moodSetsMode", "resultGuitar", "resultInstr", "scoreView", "explore" })
        EXPECT_FALSE (xml->hasAttribute (name)) << name;
    // These belong to the song rather than to the window, so an undo step has to carry them.
    for (auto* name : { "guitarShapes", "soundList", "userStyle", "userMelRhythm" })
        EXPECT_TRUE (xml->hasAttribute (name)) << name;
    EXPECT_EQ (xml->getChildByName ("VARIANTS"), nullptr);
    EXPECT_NE (xml->getChildByName ("MELODYKEEP"), nullptr);

    const char junk[] = "junk";
    // A block that cannot be read gives an empty snapshot, which a caller can tell from a real one
    // by its size.
    EXPECT_EQ (TonvexProcessor::historySnapshot (junk, 4).getSize(), 0u);
}

//==============================================================================
namespace
{
juce::XmlElement hostedElement (const char* name)
{
    juce::XmlElement hosted ("HOSTED");
    hosted.setAttribute ("state", juce::MemoryBlock ("abc", 3).toBase64Encoding());
    hosted.createNewChildElement ("PLUGIN")->setAttribute ("name", name);
    return hosted;
}

// Returns an empty string when a level is missing, so comparing with "" means that the state names
// no instrument.
juce::String hostedNameIn (const juce::MemoryBlock& state)
{
    auto xml = xmlOf (state);
    auto* hosted = xml != nullptr ? xml->getChildByName ("HOSTED") : nullptr;
    auto* plugin = hosted != nullptr ? hosted->getChildByName ("PLUGIN") : nullptr;
    return plugin != nullptr ? plugin->getStringAttribute ("name") : juce::String();
}
} // namespace

TEST (State, HostedInstrumentElementRoundTripsAndSurvivesForeignAndSnapshotRestores)
{
    auto app = makeProcessor();
    auto withInstrument = xmlOf (stateOf (*app));
    // The tree takes ownership of the new element and deletes it along with itself.
    withInstrument->addChildElement (new juce::XmlElement (hostedElement ("Piano")));
    restore (*app, *withInstrument);
    EXPECT_EQ (hostedNameIn (stateOf (*app)), "Piano");

    // An undo step or a section switch does not touch it, and snapshots leave it out.
    juce::MemoryBlock snap;
    // While this flag is set, a save omits the instrument and a restore does not take its absence
    // to mean that there is none. It has to be cleared again before the next check, or that save
    // would omit the instrument as well.
    app->snapshotting = true;
    app->getStateInformation (snap);
    EXPECT_EQ (hostedNameIn (snap), "");
    restore (*app, juce::XmlElement ("PARAMS"));
    app->snapshotting = false;
    EXPECT_EQ (hostedNameIn (stateOf (*app)), "Piano");

    // A preset from the plug-in says nothing about the application's instrument.
    auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The plug-in's state has no instrument element, and here that changes nothing.
    restore (*app, stateOf (*plugin));
    EXPECT_EQ (hostedNameIn (stateOf (*app)), "Piano");

    // The plug-in keeps the element it does not use and writes it back.
    restore (*plugin, stateOf (*app));
    EXPECT_EQ (hostedNameIn (stateOf (*plugin)), "Piano");
    // The way back: the application accepts the element from the plug-in's state just as from its
    // own.
    restore (*app, stateOf (*plugin));
    EXPECT_EQ (hostedNameIn (stateOf (*app)), "Piano");

    // The application's own state without an instrument means none.
    auto other = makeProcessor();
    // The element is absent as in the plug-in's state above, yet the result is the opposite. What
    // decides is which deliverable wrote the state.
    restore (*app, stateOf (*other));
    EXPECT_EQ (hostedNameIn (stateOf (*app)), "");
}

//==============================================================================
TEST (State, RepeatedRestoresKeepAtMostTwoUserStylesAlive)
{
    auto p = makeProcessor();
    fillEverything (*p);
    const auto saved = stateOf (*p);
    // Filling the processor has built styles already, so the growth is measured from here.
    const auto builtBefore = p->userStyles.builtStyleCount();
    for (int i = 0; i < 1000; ++i)
    {
        restore (*p, saved);
        if (i % 7 == 0)
            (void) p->currentStyle(); // the audio thread takes the style now and then
    }
    // A style is built on each restore although the text is the same. The exact count shows that
    // the bound on the next line was reached by releasing styles and not by skipping the work.
    EXPECT_EQ (p->userStyles.builtStyleCount(), builtBefore + 1000u);
    EXPECT_LE (p->userStyles.liveStyleCount(), 2u);
    EXPECT_EQ (p->currentStyle().name, "Mine");
}

// A host restores and saves on its own thread while the audio thread copies the chain and the
// message thread does its own work on the same state: the 250 ms timer's recomposition, the undo
// samples, section switches, the section menu (its state, and clearing a section), bar-lock clicks,
// the strip painting and the panel's tick following the interface settings. Nothing is torn,
// ThreadSanitizer sees no race, and the panel ends up showing the settings restored last.
TEST (State, RestoringOnAnotherThreadNeverTearsTheChainOrTheStyle)
{
    auto p = makeProcessor();
    fillEverything (*p);
    const auto full = stateOf (*p);
    // The small state must differ from the full one in its chain as well, so that the reading
    // thread can tell which of them it has.
    setChain (*p, { 1, 1, 1 });
    p->setUserStyle (nullptr);
    // Every restore changes each interface setting, so the panel's tick has something to follow.
    p->uiScale = 0.7f;
    p->moodSetsMode = true;
    p->resultInstr = 3;
    p->scoreView = 2;
    p->exploreState = { 1, 0, 5, true };
    const auto small = stateOf (*p);
    restore (*p, full); // the panel opens on the other settings
    setParam (*p, "autoMelody", 1.0f);
    chords::BarLockStrip strip (*p);
    strip.setSize (900, 26);
    // The section menu as the panel runs it, with the panel's own 33 ms timer ticking: it follows
    // the interface settings a restore writes (the view modes, the explorer's choices, the window
    // size) while the host's thread restores.
    panel::MainPanel panel (*p);

    // The threads end one after the other: the host sets `hostDone`, the loop on this thread then
    // finishes, and `stop` ends the audio thread last.
    std::atomic<bool> stop { false }, hostDone { false };
    std::atomic<int> torn { 0 }, reads { 0 }, badSaves { 0 };
    std::thread audio ([&]
                       {
        while (! stop.load())
        {
            // Copied under the lock and examined after its release, so the lock is held briefly
            // and the checks see one fixed chain.
            theory::Progression copy;
            {
                const juce::SpinLock::ScopedLockType sl (p->progressionLock);
                copy = p->progression;
            }
            // The host's two chains, or those of sections B and C, which switches and undo steps
            // bring in.
            auto degreesAre = [&copy] (std::initializer_list<int> degrees)
            {
                int i = 0;
                // Compares in both directions: a chain that is too short fails inside the loop,
                // and one that is too long fails at the final count. Against { 1, 1, 1 }, a chain
                // of 1, 1, 1, 4 leaves `i` at 3 with a count of 4.
                for (int d : degrees)
                    if (i >= copy.count || copy.slots[(size_t) i++].degree != d)
                        return false;
                return i == copy.count;
            };
            // Samples the full chain at its length, its last slot (31 % 7 = 3) and a key change in
            // between (7 * 5 % 12 = 11). A mixture of two chains would miss one of these.
            const bool isFull = copy.count == 32 && copy.slots[31].degree == 31 % 7 && copy.slots[7].keyTo == 11;
            if (! isFull && ! degreesAre ({ 1, 1, 1 }) && ! degreesAre ({ 1, 4, 5 }) && ! degreesAre ({ 3, 3, 0, 6 }))
                torn.fetch_add (1);
            // Taken once per pass, as in playback, while restores replace the style. The styles
            // used here have names, so an empty one counts as damage.
            const auto& style = p->currentStyle();
            if (style.name.isEmpty())
                torn.fetch_add (1);
            reads.fetch_add (1);
        } });
    std::thread host ([&]
                      {
        for (int i = 0; i < 300; ++i)
        {
            // 300 restores, with the full state on even turns. The last turn is 299, so the small
            // state is the one left at the end, and the checks after the loop rely on that.
            restore (*p, i % 2 == 0 ? full : small);
            if (i % 3 == 0)
            {
                // A save in between: whole, with the sections, never a snapshot's reduced form.
                auto xml = xmlOf (stateOf (*p));
                // `uiScale` is among the attributes that a history snapshot drops, so its absence
                // would show that this save got the reduced form meant for the undo history.
                if (xml == nullptr || ! xml->hasAttribute ("uiScale"))
                    badSaves.fetch_add (1);
            }
        }
        hostDone = true; });

    // The message thread's side, as the timers and the interface do it.
    auto* mm = juce::MessageManager::getInstance();
    for (int turn = 0; !hostDone.load(); ++turn)
    {
        p->regenerateMelody();
        p->undoTick();
        // Asked again on each turn, since a restore may have changed the chain meanwhile. The test
        // for zero also protects the remainder below from a division by zero.
        const int cells = strip.cellCount();
        if (cells > 0)
        {
            const auto cell = strip.cellBox (turn % cells, cells).getCentre();
            strip.mouseDown (testsupport::mouseAt (strip, cell.x, cell.y));
        }
        if (turn % 5 == 0)
            p->requestVariant (turn % 3);
        // Turns 0, 7, 14 and so on, alternately one way and the other through the history.
        if (turn % 7 == 0)
            p->stepHistory (turn % 2 == 0);
        if (turn % 3 == 0)
        {
            // The section menu of a section, and its "clear" (ignored for the open one).
            const int section = (turn / 3) % 3;
            (void) panel.sectionMenuState (section);
            panel.applySectionChoice (section, panel::sectionClearItem, 0, 0);
        }
        if (turn % 4 == 0)
            testsupport::paintToImage (strip, strip.getWidth(), strip.getHeight());
        // Lets the message loop run for a millisecond, which is when the timers fire. Without it
        // the panel would not tick while the states are changing.
        mm->runDispatchLoopUntil (1);
    }
    // The host is joined first, so the audio thread goes on checking until the last restore is
    // done.
    host.join();
    stop.store (true);
    audio.join();
    EXPECT_EQ (torn.load(), 0);
    // Without a single read, a count of zero torn chains would prove nothing.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (badSaves.load(), 0);

    // The host's last restore was the small state: the panel's tick shows its settings.
    EXPECT_TRUE (p->moodSetsMode);
    // Waits, because the panel follows the settings on its timer and not during the restore. The
    // combo box ids are one higher than the stored numbers: genre 1 is id 2 and mood 0 is id 1.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&panel]
                                                   { return panel.viewModeButton.getButtonText() == panel::viewModeCaption (3) && panel.scoreModeButton.getButtonText() == panel::scoreModeCaption (2) && panel.sizeButton.getButtonText() == panel::windowSizeCaption (0.7f) && panel.exploreView.genreCombo.getSelectedId() == 2 && panel.exploreView.moodCombo.getSelectedId() == 1 && panel.exploreView.dynamicToggle.getToggleState(); }));
    EXPECT_LE (p->keptMelody.notes.size(), (size_t) savedstate::maxKeptNotes);
    // Left set, the flag would reduce later saves, so it has to be clear once the undo and section
    // work is over.
    EXPECT_FALSE (p->snapshotting);
}

//==============================================================================
TEST (State, DamagedAndTruncatedStatesRestoreSafely)
{
    auto source = makeProcessor();
    fillEverything (*source);
    const auto real = stateOf (*source);
    const auto text = xmlOf (real)->toString (juce::XmlElement::TextFormat().singleLine());
    const auto snapshot = source->variantState (1);

    auto p = makeProcessor();
    // A fixed seed repeats the same damage on each run, so the round number in a failure message
    // is enough to find the block again.
    juce::Random random (1234);

    constexpr int rounds = 3000;
    // One processor goes through all the rounds, so a block meets whatever the earlier ones left
    // behind and not a fresh start.
    for (int i = 0; i < rounds; ++i)
    {
        juce::MemoryBlock damaged;
        switch (i % 4)
        {
            case 0: // truncated bytes
                // The remainder by eight splits this case evenly: rounds 0, 8, 16 cut a section's
                // block, rounds 4, 12, 20 the full state.
                damaged = i % 8 == 0 ? snapshot : real;
                // The new size lies between 0 and one byte less than the old, so the block is
                // really shortened and may be empty.
                damaged.setSize ((size_t) random.nextInt ((int) damaged.getSize()));
                break;
            case 1: // flipped bytes, header included
            {
                damaged = real;
                // The limit is drawn again on each pass, which gives at least one changed byte and
                // at most eight.
                for (int k = 0; k < 1 + random.nextInt (8); ++k)
                    damaged[(size_t) random.nextInt ((int) damaged.getSize())] = (char) random.nextInt (256);
                break;
            }
            case 2: // text that still parses: digits and names changed
            {
                auto t = text;
                for (int k = 0; k < 1 + random.nextInt (12); ++k)
                {
                    const int at = random.nextInt (t.length());
                    const char* pieces[] { "-", "9999999999", "nan", "inf", "\"", "1e308", "-1", ",", ";", "=", "0" };
                    // Replaces one character with a piece that may be longer, so the text can
                    // grow. Wrapping it afterwards gives a header that matches the new length, and
                    // the damage gets past the size check.
                    t = t.substring (0, at) + pieces[random.nextInt (11)] + t.substring (at + 1);
                }
                damaged = wrappedText (t);
                break;
            }
            default: // a chunk cut out of the text
            {
                const int from = random.nextInt (text.length());
                // Removes 0 to 199 characters; near the end of the text the second part is simply
                // empty.
                damaged = wrappedText (text.substring (0, from) + text.substring (from + random.nextInt (200)));
                break;
            }
        }
        p->setStateInformation (damaged.getData(), (int) damaged.getSize());

        const auto chain = chainOf (*p);
        // The ranges must hold whether the block was refused or applied: in the first case the
        // earlier contents stay, in the second they have been limited. The count comes first
        // because the loop below indexes with it.
        ASSERT_TRUE (chain.count >= 0 && chain.count <= 32) << i;
        for (int s = 0; s < chain.count; ++s)
        {
            const auto& slot = chain.slots[(size_t) s];
            ASSERT_TRUE (slot.bars >= 0.125 && slot.bars <= 8.0 && slot.degree >= 0 && slot.degree <= 6 && slot.bassSemi >= -1 && slot.bassSemi <= 11 && slot.keyTo >= -1 && slot.keyTo <= 11)
                << i;
        }
        ASSERT_TRUE (p->activeVariant >= 0 && p->activeVariant <= 2) << i;
        ASSERT_LE ((int) p->keptMelody.notes.size(), savedstate::maxKeptNotes) << i;
        ASSERT_TRUE (p->uiScale >= 0.5f && p->uiScale <= 1.3f) << i;
        if (i % 50 == 0)
        {
            // Rounds 0, 50 and 100 open sections 0, 1 and 2, and so on in turn. A restore keeps a
            // section's bytes unparsed, so opening it is what puts damaged ones to use.
            p->switchVariant ((i / 50) % 3);
            int key = -1, mode = -1;
            for (int section = 0; section < 3; ++section)
            {
                // A section without a readable key returns false and is passed over; the limits
                // apply to the values that are reported.
                if (p->variantKeyMode (section, key, mode))
                {
                    ASSERT_TRUE (key >= 0 && key <= 11 && mode >= 0 && mode <= 8) << i;
                }
            }
        }
    }
    // Still a working processor: a clean state restores fully.
    restore (*p, real);
    EXPECT_EQ (chainOf (*p).count, 32);
}

// While a host plays, its state thread restores two states with
// different chains again and again; when playback stops, every note that started has ended.
TEST (State, RestoringWhilePlayingLeavesNoHangingNote)
{
    // A transport the test controls. Both values are atomic, because they may be read through the
    // processor from a thread other than the one changing them.
    struct Head : juce::AudioPlayHead
    {
        std::atomic<juce::int64> sample { 0 };
        std::atomic<bool> playing { true };
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing.load());
            info.setBpm (120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setTimeInSamples (sample.load());
            // At 120 beats per minute a second has two quarters, so sample 48000 is position 2.0.
            info.setPpqPosition ((double) sample.load() / 48000.0 * 2.0);
            return info;
        }
    } head;

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    fillEverything (*p);
    // Both states are taken before playback starts; from then on this thread only restores them.
    const auto full = stateOf (*p);
    setChain (*p, { 1, 4 });
    const auto small = stateOf (*p);
    setParam (*p, "sync", 1.0f);
    p->setPlayHead (&head);
    p->prepareToPlay (48000.0, 128);

    // A plain array is enough: the audio thread alone uses it until the join, and this thread
    // reads it afterwards.
    std::array<int, 128> sounding {};
    std::atomic<bool> stop { false };
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 128);
        auto run = [&] {
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
            for (const auto m : midi)
            {
                // Counted by note number across the channels. The floor at zero keeps a surplus
                // note-off from cancelling a note that starts later and then hangs.
                auto& count = sounding[(size_t) m.getMessage().getNoteNumber()];
                if (m.getMessage().isNoteOn())
                    ++count;
                else if (m.getMessage().isNoteOff())
                    count = std::max (0, count - 1);
            }
            // Moves on by one block after processing, so the next block continues where this one
            // ended.
            head.sample += 128;
        };
        while (! stop.load())
            run();
        // The transport stops before the last blocks. These eight, 1024 samples together, give the
        // processor the chance to send the note-offs that are still due.
        head.playing = false;
        for (int i = 0; i < 8; ++i)
            run(); });
    for (int i = 0; i < 200; ++i)
        restore (*p, i % 2 == 0 ? full : small);
    stop = true;
    audio.join();
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (sounding[(size_t) note], 0) << "note " << note << " hangs";
    p->setPlayHead (nullptr);
}
} // namespace statetests
