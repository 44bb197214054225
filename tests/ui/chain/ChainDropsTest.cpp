/*
 * Checks the rules for dropping things on the chord chain, from reading the drag text to changing
 * the chain. A horizontal position becomes a place, either on a slot or between two; a text
 * becomes a chord, a slot number or a mask of slots; and the place and the chord together replace
 * or insert a slot. Swapping two slots and moving a selected group are tested on the chain
 * directly. Most rules are plain functions on values, so no component or processor is created
 * here.
 */
#include "core/ChordSymbols.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/chain/ChainTestHelpers.h"
#include "ui/chain/ChainDrops.h"

#include <gtest/gtest.h>

namespace chaindropstest
{
using namespace chords;
using testsupport::chainOf;
using testsupport::degreeSlot;
using testsupport::withKeyChange;

namespace
{
juce::Array<juce::Range<float>> spans (std::initializer_list<std::pair<float, float>> list)
{
    juce::Array<juce::Range<float>> out;
    // The pairs give a start and a width, while a JUCE range is built from its start and end.
    for (const auto& [start, width] : list)
        out.add ({ start, start + width });
    return out;
}
} // namespace

//==============================================================================
struct PlaceCase
{
    const char* name;
    float x;
    // With onSlot set this is the slot that was hit; otherwise it is the position to insert at,
    // where the number of slots means after the last one.
    int index;
    bool onSlot;
};

inline void PrintTo (const PlaceCase& c, std::ostream* os) { *os << c.name; }

class DropPlaceRule : public ::testing::TestWithParam<PlaceCase>
{
};

// Two slots of 100 px from x 8, then one narrower than a pixel.
TEST_P (DropPlaceRule, LandsBeforeOnOrAfterBySlotFraction)
{
    const auto& c = GetParam();
    const auto place = dropPlaceAt (c.x, spans ({ { 8, 100 }, { 108, 100 }, { 208, 0.5f } }));
    EXPECT_EQ (place.index, c.index);
    EXPECT_EQ (place.onSlot, c.onSlot);
}

// The place depends on how far into the slot the point falls: 20 of 100 px is before it, 22 to 78
// with both ends included is on it, and 80 is after it, which is index 1. For x = 160 the second
// slot gives 52 of 100, so it is hit. The point 208.1 lies only 0.1 px into the third slot and
// lands before it.
INSTANTIATE_TEST_SUITE_P (Places, DropPlaceRule,
                          ::testing::Values (PlaceCase { "LeftOfLane", 2, 0, false }, PlaceCase { "TwentyIn", 28, 0, false },
                                             PlaceCase { "FiftyIn", 58, 0, true }, PlaceCase { "EightyIn", 88, 1, false },
                                             PlaceCase { "ExactlyTwentyTwoIn", 30, 0, true },
                                             PlaceCase { "ExactlySeventyEightIn", 86, 0, true },
                                             PlaceCase { "SecondSlotMiddle", 160, 1, true },
                                             PlaceCase { "TinySlotMeasuredAsOnePixel", 208.1f, 2, false },
                                             PlaceCase { "PastTheEnd", 400, 3, false }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (ChainDrops, EmptyChainTakesTheDropAtZero)
{
    // Without slots there is nothing to hit or measure, so any position means inserting at the
    // start.
    const auto place = dropPlaceAt (300, {});
    EXPECT_EQ (place.index, 0);
    EXPECT_FALSE (place.onSlot);
}

//==============================================================================
struct ChordTextCase
{
    const char* name;
    const char* text;
    theory::Slot expected;
};

inline void PrintTo (const ChordTextCase& c, std::ostream* os) { *os << c.name; }

// Starts from a default slot, so a field that a case does not set is expected to keep its default.
// This is how the cases show that a value was ignored.
theory::Slot slotWith (std::function<void (theory::Slot&)> set)
{
    theory::Slot s;
    set (s);
    return s;
}

class DroppedChordReader : public ::testing::TestWithParam<ChordTextCase>
{
};

TEST_P (DroppedChordReader, LimitsEveryField)
{
    const auto& c = GetParam();
    EXPECT_TRUE (chaintest::sameSlot (readDroppedChord (c.text), c.expected)) << c.text;
}

// The fields are, in order: chromatic, degree, type, root, quality, bass, rest, key and key mode.
// At least six are needed, otherwise the result is a default slot; rest may be missing, and a key
// change needs all nine. Degree, type, quality and key mode are clamped to their range, while
// root, bass and key wrap within the octave. A negative bass or key means there is none.
INSTANTIATE_TEST_SUITE_P (
    Texts, DroppedChordReader,
    ::testing::Values (
        ChordTextCase { "FifthAsTriad", "chord:0,4,0,0,0,-1,0", slotWith ([] (auto& s)
                                                                          { s.degree = 4; }) },
        ChordTextCase { "NineFieldsOutOfRange", "chord:1,0,0,13,30,14,0,14,9",
                        slotWith ([] (auto& s)
                                  {
                                      // Root 13 wraps to 1, bass and key 14 wrap to 2, quality 30
                                      // is clamped to 26 and key mode 9 to 8.
                                      s.chromatic = true;
                                      s.rootSemi = 1;
                                      s.quality = 26;
                                      s.bassSemi = 2;
                                      s.keyTo = 2;
                                      s.keyMode = 8; }) },
        ChordTextCase { "FewerThanSixFields", "chord:1,5,3", theory::Slot {} },
        ChordTextCase { "SixFieldsNoRest", "chord:0,9,-3,0,0,-7", slotWith ([] (auto& s)
                                                                            { s.degree = 6; }) },
        ChordTextCase { "NegativeRootWraps", "chord:1,0,0,-1,-5,5,1", slotWith ([] (auto& s)
                                                                                {
                                                                                   s.chromatic = true;
                                                                                   // A root of -1 wraps upwards to 11; a plain
                                                                                   // remainder in C++ would leave it at -1.
                                                                                   s.rootSemi = 11;
                                                                                   s.bassSemi = 5;
                                                                                   s.rest = true; }) },
        ChordTextCase { "EightFieldsIgnoreKey", "chord:0,2,1,0,0,-1,0,5", slotWith ([] (auto& s)
                                                                                    {
                                                                                       // The eighth field holds a 5, but without a ninth no
                                                                                       // key change is read.
                                                                                       s.degree = 2;
                                                                                       s.type = 1; }) },
        ChordTextCase { "NegativeKeyIsNone", "chord:0,2,0,0,0,-1,0,-1,4", slotWith ([] (auto& s)
                                                                                    { s.degree = 2; }) },
        ChordTextCase { "HugeNumbersSaturate", "chord:99999999999999999999999,99999999999999999999,-99999999999999999999,"
                                               "99999999999999999999,99999999999,99999999999999,0,99999999999999999999,77",
                        slotWith ([] (auto& s)
                                  {
                                      s.chromatic = true;
                                      s.degree = 6;
                                      // A number too long for 64 bits stops at the largest 64-bit
                                      // value before it is wrapped, which leaves 7 as the root.
                                      // The bass, 14 nines, still fits and wraps to 3 from its
                                      // full value.
                                      s.rootSemi = (int) (std::numeric_limits<juce::int64>::max() % 12);
                                      s.quality = 26;
                                      s.bassSemi = (int) (99999999999999LL % 12);
                                      s.keyTo = (int) (std::numeric_limits<juce::int64>::max() % 12);
                                      s.keyMode = 8; }) },
        ChordTextCase { "BlanksLettersAndEmptyFields", "chord: 1x,,  3,abc,7.5,,1,,", slotWith ([] (auto& s)
                                                                                                {
                                                                                              // Reading stops at the first character that is no
                                                                                              // digit, so "1x" gives 1 and 7.5 gives 7; leading
                                                                                              // blanks are skipped, and letters or an empty field
                                                                                              // give 0. An empty bass or key is therefore a real 0
                                                                                              // and not "none", and the two empty fields at the
                                                                                              // end still bring the count to nine.
                                                                                              s.chromatic = true;
                                                                                              s.type = 3;
                                                                                              s.quality = 7;
                                                                                              s.bassSemi = 0;
                                                                                              s.rest = true;
                                                                                              s.keyTo = 0; }) },
        ChordTextCase { "ExtraFieldsIgnored", "chord:0,1,3,0,0,-1,0,4,1,9,9,9", slotWith ([] (auto& s)
                                                                                          {
                                                                                            // Nine fields are read, and the three after them
                                                                                            // change nothing.
                                                                                            s.degree = 1;
                                                                                            s.type = 3;
                                                                                            s.keyTo = 4;
                                                                                            s.keyMode = 1; }) }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST (ChainDrops, ReadsWhatThePalettesWrite)
{
    theory::Slot slot;
    slot.chromatic = true;
    slot.rootSemi = 10;
    slot.quality = 15;
    slot.bassSemi = 2;
    slot.keyTo = 5;
    slot.keyMode = 3;
    // The description carries no prefix of its own, so it is added here. The slot's values all lie
    // inside the limits, so neither clamping nor wrapping can hide a field written in the wrong
    // place.
    EXPECT_TRUE (chaintest::sameSlot (readDroppedChord ("chord:" + theory::describeSlot (slot)), slot));
}

TEST (ChainDrops, SlotAndGroupDescriptionsKeepToThirtyTwoBits)
{
    EXPECT_EQ (readDraggedSlot ("slot:7"), 7);
    // Negative numbers pass through the reader, so whoever uses the result has to check its range,
    // as swapSlots does further down.
    EXPECT_EQ (readDraggedSlot ("slot:-3"), -3);
    EXPECT_EQ (readDraggedSlot ("slot:999999999999999"), std::numeric_limits<int>::max());
    // 4294967297 is 2^32 + 1, so only bit 0 is left.
    EXPECT_EQ (readDraggedMask ("slots:4294967297"), 1u); // bit 32 and above are dropped
    EXPECT_EQ (readDraggedMask ("slots:junk"), 0u);
    // Bits 0, 2 and 31 add up to 1 + 4 + 2147483648. The mask is written as an unsigned number, so
    // slot 31 does not make it negative.
    EXPECT_EQ (groupDragDescription ({ 0, 2, 31 }), "slots:2147483653");
    EXPECT_TRUE (isChainDragDescription ("slots:3"));
    EXPECT_TRUE (isChainDragDescription ("chord:0,0,0,0,0,-1,0"));
    EXPECT_FALSE (isChainDragDescription ("file:/tmp/x.mid"));
    // The prefix has to stand at the very start; a single blank before it is enough to be refused.
    EXPECT_FALSE (isChainDragDescription (" chord:1"));
}

//==============================================================================
TEST (ChainDrops, ChordOnASlotKeepsItsLengthAndKeyChange)
{
    auto chain = chainOf ({ degreeSlot (0), degreeSlot (3), withKeyChange (degreeSlot (0, 0, 2.0), 7, 0), degreeSlot (4) });
    // A key change also affects the slots after it, so the sound of the last slot is noted before
    // the drop. It must be the same afterwards, which it would not be if the replaced slot lost
    // its change to 7.
    const auto after = chaintest::soundAt (chain, 3, 0, 0);
    dropChord (chain, { 2, true }, readDroppedChord ("chord:0,4,0,0,0,-1,0"));
    EXPECT_EQ (chain.count, 4);
    EXPECT_EQ (chain.slots[2].degree, 4);
    EXPECT_DOUBLE_EQ (chain.slots[2].bars, 2.0);
    EXPECT_EQ (chain.slots[2].keyTo, 7);
    EXPECT_EQ (chaintest::soundAt (chain, 3, 0, 0), after);

    // A dropped chord with its own key change sets that one.
    dropChord (chain, { 2, true }, readDroppedChord ("chord:0,0,0,0,0,-1,0,2,0"));
    // The dropped text has all nine fields, so its key 2 replaces the 7 the slot had kept until
    // now.
    EXPECT_EQ (chain.slots[2].keyTo, 2);
}

TEST (ChainDrops, ChordBetweenSlotsInsertsOneBarUnlessTheChainIsFull)
{
    auto chain = chainOf ({ degreeSlot (0, 0, 2.0), degreeSlot (3) });
    auto dropped = readDroppedChord ("chord:0,4,3,0,0,-1,0");
    // Set to values an inserted slot must not take over: insertion starts with one bar and no
    // inversion, whatever the dropped chord carries.
    dropped.inversion = 2;
    dropped.bars = 3.0;
    dropChord (chain, { 1, false }, dropped);
    ASSERT_EQ (chain.count, 3);
    EXPECT_EQ (chain.slots[1].degree, 4);
    EXPECT_DOUBLE_EQ (chain.slots[1].bars, 1.0);
    EXPECT_EQ (chain.slots[1].inversion, 0);
    // Index 99 is brought back to the current count of 3, so the chord becomes the fourth slot.
    dropChord (chain, { 99, false }, dropped);
    EXPECT_EQ (chain.slots[3].degree, 4); // clamped to the end

    // 32 slots are the most a chain holds. A drop between slots then leaves the chain as it was
    // and does not push the last slot out.
    theory::Progression full;
    for (int i = 0; i < 32; ++i)
        full.slots[(size_t) full.count++] = degreeSlot (i % 7);
    const auto before = full;
    dropChord (full, { 5, false }, dropped);
    EXPECT_TRUE (chaintest::sameChain (full, before));
}

TEST (ChainDrops, SwapExchangesWholeSlotsInsideTheChain)
{
    auto chain = chainOf ({ degreeSlot (0), withKeyChange (degreeSlot (3), 5, 0), degreeSlot (4) });
    swapSlots (chain, 0, 1);
    // The key change travels with its slot, unlike a dropped chord, which leaves the change where
    // it is.
    EXPECT_EQ (chain.slots[0].keyTo, 5);
    EXPECT_EQ (chain.slots[1].degree, 0);
    const auto before = chain;
    // Index 3 is one past the last of three slots and -1 is before the first; each call must do
    // nothing at all.
    swapSlots (chain, 1, 3);
    swapSlots (chain, -1, 0);
    EXPECT_TRUE (chaintest::sameChain (chain, before));
}

struct GroupMoveCase
{
    const char* name;
    // Bit n selects slot n.
    juce::uint32 mask;
    // Counted in the chain as it stands before the move, with the selected slots still in it.
    int dropIndex;
    // Where the group begins after the move, and how many slots it has; both are 0 when nothing
    // was moved.
    int first, moved;
    std::vector<int> order; // degrees of the chain after the move
};

inline void PrintTo (const GroupMoveCase& c, std::ostream* os) { *os << c.name; }

class GroupMoveRule : public ::testing::TestWithParam<GroupMoveCase>
{
};

TEST_P (GroupMoveRule, MovesTheSelectedSlotsTogether)
{
    const auto& c = GetParam();
    // Each degree equals the slot's starting index, so the list of degrees afterwards shows
    // directly where every slot went.
    auto chain = chainOf ({ degreeSlot (0), degreeSlot (1), degreeSlot (2), degreeSlot (3), degreeSlot (4), degreeSlot (5) });
    const auto result = moveGroup (chain, c.mask, c.dropIndex);
    EXPECT_EQ (result.first, c.first);
    EXPECT_EQ (result.moved, c.moved);
    std::vector<int> order;
    for (int i = 0; i < chain.count; ++i)
        order.push_back (chain.slots[(size_t) i].degree);
    EXPECT_EQ (order, c.order);
}

// Selected slots that stood before the drop index are subtracted from it. Slots 0 and 2 dropped at
// 5 both stood before it, so the group begins at 5 - 2 = 3, giving 1 3 4, then 0 2, then 5. An
// index of 999 is first limited to 6, and one slot taken out makes it 5. The mask 0xffffffc0 has
// only bits 6 and up, which a chain of six slots does not have, so nothing moves.
INSTANTIATE_TEST_SUITE_P (Moves, GroupMoveRule,
                          ::testing::Values (GroupMoveCase { "ZeroAndTwoAfterFour", 0b101, 5, 3, 2, { 1, 3, 4, 0, 2, 5 } },
                                             GroupMoveCase { "ToTheFront", 0b110000, 0, 0, 2, { 4, 5, 0, 1, 2, 3 } },
                                             GroupMoveCase { "ToTheEnd", 0b11, 6, 4, 2, { 2, 3, 4, 5, 0, 1 } },
                                             GroupMoveCase { "EmptyMask", 0, 3, 0, 0, { 0, 1, 2, 3, 4, 5 } },
                                             GroupMoveCase { "BitsBeyondTheChain", 0xffffffc0u, 2, 0, 0, { 0, 1, 2, 3, 4, 5 } },
                                             GroupMoveCase { "DropIndexFarBeyond", 0b1, 999, 5, 1, { 1, 2, 3, 4, 5, 0 } }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (ChainDrops, GroupMoveLeavesKeyChangesInPlaceAndKeepsTheMovedOnes)
{
    auto chain = chainOf ({ degreeSlot (0), withKeyChange (degreeSlot (1), 7, 0), degreeSlot (2), degreeSlot (3) });
    // Slot 1 goes to the end, which leaves degrees 0, 2, 3, 1. Degree 2 now stands where the key
    // changed and has to carry the change, or it and degree 3 would sound in the old key.
    moveGroup (chain, 0b10, 4);
    EXPECT_EQ (chain.slots[1].keyTo, 7); // the slot that followed takes the key change over
    EXPECT_EQ (chain.slots[3].keyTo, 7); // and the moved slot keeps its own
}
} // namespace chaindropstest
