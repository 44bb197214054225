/*
 * Turns the text of a drag into slots, indices or masks, finds where a drop lands among the slots
 * on screen, and edits the chain accordingly. Numbers in the text pass through readDecimal and are
 * then clamped, wrapped or masked, so malformed text yields a usable value instead of an error.
 * The edits work in place on the chain given to them.
 */
#include "ui/chain/ChainDrops.h"

#include "ui/chain/ProgressionEdits.h"

#include <array>
#include <limits>
#include <utility>

namespace chords
{
namespace
{
// The outer 22 % at either side of a slot inserts beside it; the middle replaces it.
constexpr float beforeFraction = 0.22f, afterFraction = 0.78f;

juce::String afterColon (const juce::String& description)
{
    return description.fromFirstOccurrenceOf (":", false, false);
}

// Limits in 64 bits before narrowing, so a huge number cannot wrap into the range.
int limitedInt (juce::int64 value, int low, int high) noexcept
{
    return (int) juce::jlimit ((juce::int64) low, (juce::int64) high, value);
}

// The remainder of a negative number is negative in C++, hence the second step: -1 becomes 11.
int mod12 (juce::int64 value) noexcept
{
    return (int) (((value % 12) + 12) % 12);
}

bool slotInChain (const theory::Progression& chain, int i) noexcept { return i >= 0 && i < chain.count; }

// The caller must have checked for a free slot. Copying runs from the back so that no slot is
// overwritten before it has moved.
void insertAt (theory::Progression& chain, int at, const theory::Slot& slot) noexcept
{
    at = juce::jlimit (0, chain.count, at);
    for (int k = chain.count; k > at; --k)
        chain.slots[(size_t) k] = chain.slots[(size_t) k - 1];
    chain.slots[(size_t) at] = slot;
    ++chain.count;
}
} // namespace

bool isChainDragDescription (const juce::String& description)
{
    return description.startsWith (chordDragPrefix) || description.startsWith (slotDragPrefix) || description.startsWith (groupDragPrefix);
}

juce::int64 readDecimal (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        const int digit = (int) (*p - '0');
        // The test comes before the multiplication, so the value sticks at the limit instead of
        // overflowing. The negated limit still fits in 64 bits.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        ++p;
    }
    return negative ? -value : value;
}

theory::Slot readDroppedChord (const juce::String& description)
{
    theory::Slot slot;
    juce::StringArray tokens;
    tokens.addTokens (afterColon (description), ",", "");
    // A text without any comma still holds one (possibly empty) field.
    const int n = tokens.size();
    auto token = [&tokens] (int i)
    { return readDecimal (tokens[i]); };

    // "chord:0,4,3,0,0,-1" gives a scale chord on degree 4 of type 3 with no bass of its own. With
    // fewer than six fields the slot keeps its defaults.
    if (n >= 6)
    {
        slot.chromatic = token (0) != 0;
        slot.degree = limitedInt (token (1), 0, 6);
        slot.type = limitedInt (token (2), 0, theory::numChordTypes - 1);
        slot.rootSemi = mod12 (token (3));
        slot.quality = limitedInt (token (4), 0, theory::numChordQualities - 1);
        // Negative means no separate bass and must bypass mod12, which would turn -1 into pitch
        // 11.
        slot.bassSemi = token (5) < 0 ? -1 : mod12 (token (5));
    }
    if (n >= 7)
        slot.rest = token (6) != 0;
    // A negative field 7 means no key change, and the mode beside it is then ignored.
    if (n >= 9 && token (7) >= 0)
    {
        slot.keyTo = mod12 (token (7));
        slot.keyMode = limitedInt (token (8), 0, theory::numModes - 1);
    }
    return slot;
}

int readDraggedSlot (const juce::String& description) noexcept
{
    return limitedInt (readDecimal (afterColon (description)), std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::max());
}

juce::uint32 readDraggedMask (const juce::String& description) noexcept
{
    return (juce::uint32) ((juce::uint64) readDecimal (afterColon (description)) & 0xffffffffu);
}

juce::String groupDragDescription (const juce::Array<int>& indices)
{
    // Indices 0, 2 and 5 give 1 + 4 + 32, so "slots:37".
    juce::uint32 mask = 0;
    for (const int i : indices)
        if (i >= 0)
            mask |= (juce::uint32) 1 << (i % 32);
    return juce::String (groupDragPrefix) + juce::String ((juce::uint64) mask);
}

// Spans must run from left to right. For a first slot from 100 to 200, x = 110 inserts before it,
// 150 lands on it and 190 gives index 1.
DropPlace dropPlaceAt (float x, const juce::Array<juce::Range<float>>& spans) noexcept
{
    for (int i = 0; i < spans.size(); ++i)
    {
        const auto span = spans.getReference (i);
        // Reached for a point left of the first slot or in a gap between two.
        if (span.getStart() > x)
            return { i, false };
        if (x > span.getEnd())
            continue;
        // The minimum length of 1 avoids dividing by zero on an empty span.
        const float f = (x - span.getStart()) / juce::jmax (span.getLength(), 1.0f);
        if (f < beforeFraction)
            return { i, false };
        if (f > afterFraction)
            return { i + 1, false };
        return { i, true };
    }
    return { spans.size(), false };
}

void dropChord (theory::Progression& chain, DropPlace place, const theory::Slot& dropped) noexcept
{
    if (place.onSlot && slotInChain (chain, place.index))
    {
        auto& target = chain.slots[(size_t) place.index];
        auto replaced = dropped;
        replaced.bars = target.bars;
        // A chord without a key change of its own leaves the target's key change in place, or every
        // later chord up to the next key change would silently move into another key.
        if (dropped.keyTo < 0)
        {
            replaced.keyTo = target.keyTo;
            replaced.keyMode = target.keyMode;
        }
        target = replaced;
        return;
    }
    // An on-slot drop whose index lies outside the chain also gets here and is inserted, with
    // insertAt limiting the place.
    if (chain.count >= theory::maxSlots)
        return;
    auto inserted = dropped;
    inserted.bars = 1.0;
    inserted.inversion = 0;
    insertAt (chain, place.index, inserted);
}

void swapSlots (theory::Progression& chain, int a, int b) noexcept
{
    if (slotInChain (chain, a) && slotInChain (chain, b))
        std::swap (chain.slots[(size_t) a], chain.slots[(size_t) b]);
}

// With A B C D E, B and D selected and dropIndex 4, `before` is 2; removal leaves A C E, and the
// pair goes in at 4 - 2 = 2, giving A C B D E.
GroupMove moveGroup (theory::Progression& chain, juce::uint32 mask, int dropIndex) noexcept
{
    std::array<theory::Slot, theory::maxSlots> moved {};
    std::array<int, theory::maxSlots> indices {};
    int n = 0, before = 0;
    for (int i = 0; i < chain.count; ++i)
        if ((mask >> (i % 32)) & 1u)
        {
            moved[(size_t) n] = chain.slots[(size_t) i];
            indices[(size_t) n++] = i;
            before += i < dropIndex ? 1 : 0;
        }
    if (n == 0)
        return { 0, 0 };
    // Removing from the back keeps the smaller recorded indices valid.
    for (int k = n - 1; k >= 0; --k)
        removeSlot (chain, indices[(size_t) k]);
    const int first = juce::jlimit (0, chain.count, dropIndex - before);
    for (int k = 0; k < n; ++k)
        insertAt (chain, first + k, moved[(size_t) k]);
    return { first, n };
}
} // namespace chords
