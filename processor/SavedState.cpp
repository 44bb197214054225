/*
 * Turns saved state blocks and attribute texts into bounded values, and values back into the same
 * forms. A block first goes through parse, which measures the raw text before the framework's XML
 * reader sees it and hands each refusal to a Problems list for the log. The readers then take
 * single elements or texts and clamp what they find, mostly through leadingInt, while the writers
 * store values as they stand. Corrections for older states edit the parsed document in place, and
 * historySnapshot runs parse, strips the tree and wraps it again with toBlock.
 */
#include "processor/SavedState.h"

#include "core/XmlShape.h"

#include "processor/Folders.h"
#include "processor/Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace savedstate
{
namespace
{
// The framework's wrapper: a magic number, the text's length, then the text.
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int wrapperHeaderBytes = 8;

// Picks the largest unit that gives at least 1, in steps of 1024 and with one decimal: 1536
// becomes "1.5 kB", while 1023 stays "1023 bytes".
juce::String sizeText (juce::int64 bytes)
{
    if (bytes >= (1 << 20))
        return juce::String ((double) bytes / (double) (1 << 20), 1) + " MB";
    if (bytes >= (1 << 10))
        return juce::String ((double) bytes / (double) (1 << 10), 1) + " kB";
    return juce::String (bytes) + " bytes";
}

// The characters the framework's base64 reader takes: everything from '+' to 'z' counts as six bits.
bool isBase64Character (juce::juce_wchar c) noexcept { return c >= '+' && c <= 'z'; }

bool isFinite (double v) noexcept { return std::isfinite (v); }

double limitedDouble (double v, double lo, double hi, double whenNaN) noexcept
{
    // The NaN test has to come first: every comparison with NaN is false, so std::clamp would hand
    // it back unchanged.
    if (std::isnan (v))
        return whenNaN;
    return std::clamp (v, lo, hi);
}

// A NaN counts as missing; anything else (infinities included) is a value.
bool readDouble (const juce::XmlElement& e, const char* name, double& out)
{
    // On false, out keeps its old value, so a caller can go on to another attribute or its own
    // default.
    if (!e.hasAttribute (name))
        return false;
    const double v = e.getDoubleAttribute (name);
    if (std::isnan (v))
        return false;
    out = v;
    return true;
}

constexpr double minSlotBars = 0.125, maxSlotBars = 8.0, quartersPerBeatAttribute = 0.25;
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes, int sizeLimit, Problems* problems)
{
    // At least nine bytes remain after this, so both four-byte header fields can be read below.
    if (data == nullptr || sizeInBytes <= wrapperHeaderBytes)
        return {};
    // Foreign blocks are nobody's fault and pass without a word; ours that break a limit are named.
    if (juce::ByteOrder::littleEndianInt (data) != xmlMagic)
        return {};
    auto refuse = [problems] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
    {
        if (problems != nullptr)
            problems->add ("The saved state was not restored: " + why + "; everything stays as it was.");
        return {};
    };

    // Tested after the magic number, so that an oversized foreign block is still passed over in
    // silence.
    if (sizeInBytes > sizeLimit)
        return refuse ("it holds " + sizeText (sizeInBytes) + ", more than the " + sizeText (sizeLimit) + " a state can have");
    // Both lengths are unsigned, and the subtraction cannot wrap because the size is above 8 here.
    // A block of 108 bytes has 100 available: a declared 101 is refused, a declared 90 passes and
    // the bytes after it are left out of the checks.
    const auto declared = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto available = (juce::uint32) (sizeInBytes - wrapperHeaderBytes);
    // A block shorter than its own length field was cut off on the way.
    if (declared == 0 || declared > available)
        return refuse ("it was cut short");
    const size_t textLength = declared;
    const char* text = static_cast<const char*> (data) + wrapperHeaderBytes;
    // The framework's parser accepts a document cut off after an opening tag; a whole one ends with '>'.
    size_t end = textLength;
    // Zeros and blanks after the document are stepped over, so padding does not hide the closing
    // '>'. A text of nothing else ends at 0 and is refused.
    while (end > 0 && (text[end - 1] == 0 || juce::CharacterFunctions::isWhitespace (text[end - 1])))
        --end;
    if (end == 0 || text[end - 1] != '>')
        return refuse ("it was cut short");
    // Measured on the text as the framework's reader builds it from these bytes, so both read the
    // same characters.
    const auto shape = xmlshape::shapeOf (juce::String::fromUTF8 (text, (int) textLength), maxNesting);
    if (shape.irregular)
        return refuse ("it is not readable XML");
    if (shape.tooDeep)
        return refuse ("its elements nest more than " + juce::String (maxNesting) + " deep");
    if (shape.references > maxCharacterReferences)
        return refuse ("it holds " + juce::String (shape.references) + " character references, more than the " + juce::String (maxCharacterReferences) + " a state can have");
    // The parser gets the whole block, header included, and only after the checks on size, depth
    // and references. It can still fail on a text that passed them, hence the null test.
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return refuse ("it is not readable XML");
    return xml;
}

bool isStoredBlock (const juce::String& text, size_t limit, juce::String& problem)
{
    // The writer puts the size in plain decimal before the dot; anything else there is damage.
    // Eighteen digits cannot overflow; more are beyond any limit anyway.
    constexpr int countedDigits = 18;
    auto p = text.getCharPointer();
    juce::uint64 size = 0;
    int digits = 0;
    // Digits past the eighteenth are counted but not added, so size stays below 10^18 and also
    // fits the signed type that sizeText takes.
    for (; p.isDigit(); ++p, ++digits)
        if (digits < countedDigits)
            size = size * 10 + (juce::uint64) (*p - '0');
    if (digits == 0 || *p != '.')
    {
        problem = "its size is not readable";
        return false;
    }
    if (digits > countedDigits || size > limit)
    {
        problem = "it claims " + (digits > countedDigits ? juce::String ("an impossible size") : sizeText ((juce::int64) size)) + ", more than the " + sizeText ((juce::int64) limit) + " it can have";
        return false;
    }

    // Each character carries six bits. A claimed size of 4 bytes needs 32 bits, so six characters
    // (36 bits) pass and five (30 bits) are refused. Characters outside the range are skipped
    // without counting, and surplus ones do no harm to the test.
    juce::uint64 characters = 0;
    for (++p; !p.isEmpty(); ++p)
        if (isBase64Character (*p))
            ++characters;
    if (characters * 6 < size * 8)
    {
        problem = "it was cut short";
        return false;
    }
    return true;
}

std::optional<juce::MemoryBlock> decodeStoredBlock (const juce::String& text, size_t limit, juce::String& problem)
{
    // The claimed size must pass the limit before decoding, because the framework sizes the block
    // by that number; a short text could otherwise ask for a huge allocation.
    if (!isStoredBlock (text, limit, problem))
        return std::nullopt;
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding (text))
        return std::nullopt;
    return block;
}

void Problems::add (const juce::String& line)
{
    // The repeat test comes before the count, so a line already listed does not raise the dropped
    // number even when the list is full.
    if (lines.contains (line))
        return;
    if (lines.size() >= maxLines)
        ++dropped;
    else
        lines.add (line);
}

juce::String Problems::text() const
{
    auto all = lines.joinIntoString ("\n");
    if (dropped > 0)
        all << "\n"
            << dropped << " further problems of this restore were not listed.";
    return all;
}

juce::File logFile()
{
    return folders::logs().getChildFile ("Quellory state.log");
}

void Problems::writeToLog() const
{
    if (isEmpty())
        return;
    const auto stamp = juce::Time::getCurrentTime().toISO8601 (true);
    juce::String entry;
    // The joined text is split again so that the closing line about dropped problems gets a time
    // stamp as well. All lines of one call share the same stamp and are appended in a single
    // write.
    for (const auto& line : juce::StringArray::fromLines (text()))
        entry << stamp << " " << line << "\n";
    logFile().appendText (entry, false, false, "\n");
}

int leadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-')
    {
        negative = true;
        ++p;
    }
    else if (*p == '+')
        ++p;

    // One above the largest int, which is also the size of the smallest one, so -2147483648 is
    // read exactly. Capping at every digit keeps the product far inside 64 bits: "3000000000"
    // stops at 2147483648 and is clamped to 2147483647 at the end.
    constexpr juce::int64 beyond = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = std::min (value * 10 + (juce::int64) (*p - '0'), beyond);
        ++p;
    }
    if (negative)
        value = -value;
    return (int) std::clamp (value, (juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max());
}

int intAttribute (const juce::XmlElement& e, const char* name, int fallback)
{
    // The fallback stands in only for an absent attribute; one that is present but holds no number
    // reads as 0.
    return e.hasAttribute (name) ? leadingInt (e.getStringAttribute (name)) : fallback;
}

juce::String doubleText (double value)
{
    return juce::var (value).toString();
}

theory::Slot readSlot (const juce::XmlElement& e)
{
    theory::Slot s;
    s.degree = std::clamp (intAttribute (e, "degree", 0), 0, 6);
    s.type = std::clamp (intAttribute (e, "type", 0), 0, theory::numChordTypes - 1);
    s.inversion = std::clamp (intAttribute (e, "inversion", 0), 0, 4);

    double bars = 1.0, beats = 0.0;
    // "bars" wins when it is readable; otherwise "beats" counts a quarter of a bar each, so 6
    // beats give 1.5 bars. With neither, the slot lasts 1 bar. The clamp then also catches
    // infinities and lengths of zero or less.
    if (!readDouble (e, "bars", bars))
        bars = readDouble (e, "beats", beats) ? beats * quartersPerBeatAttribute : 1.0;
    s.bars = std::clamp (bars, minSlotBars, maxSlotBars);

    s.chromatic = intAttribute (e, "chromatic", 0) != 0;
    s.rootSemi = theory::pitchClass (intAttribute (e, "rootSemi", 0));
    s.quality = std::clamp (intAttribute (e, "quality", 0), 0, theory::numChordQualities - 1);
    const int bass = intAttribute (e, "bassSemi", -1);
    // Every negative value folds to -1, the same as a missing attribute; the test comes before
    // pitchClass so that the marker survives.
    s.bassSemi = bass < 0 ? -1 : theory::pitchClass (bass);
    s.rest = intAttribute (e, "rest", 0) != 0;

    const int keyTo = intAttribute (e, "keyTo", -1);
    // A stored keyMode is ignored when there is no keyTo. writeSlot leaves both out in that case,
    // so such a slot reads back with -1 and 0.
    if (keyTo < 0)
    {
        s.keyTo = -1;
        s.keyMode = 0;
    }
    else
    {
        s.keyTo = theory::pitchClass (keyTo);
        s.keyMode = std::clamp (intAttribute (e, "keyMode", 0), 0, theory::numModes - 1);
    }
    return s;
}

void writeSlot (juce::XmlElement& e, const theory::Slot& s)
{
    e.setAttribute ("degree", s.degree);
    e.setAttribute ("type", s.type);
    e.setAttribute ("inversion", s.inversion);
    e.setAttribute ("bars", s.bars);
    e.setAttribute ("chromatic", s.chromatic ? 1 : 0);
    e.setAttribute ("rootSemi", s.rootSemi);
    e.setAttribute ("quality", s.quality);
    e.setAttribute ("bassSemi", s.bassSemi);
    e.setAttribute ("rest", s.rest ? 1 : 0);
    if (s.keyTo >= 0)
    {
        e.setAttribute ("keyTo", s.keyTo);
        e.setAttribute ("keyMode", s.keyMode);
    }
}

theory::Progression readProgression (const juce::XmlElement& list)
{
    theory::Progression chain;
    for (auto* e : list.getChildIterator())
    {
        // Children beyond the capacity are ignored; without this stop the next one would be
        // written past the end of the slots.
        if (chain.count >= theory::maxSlots)
            break;
        chain.slots[(size_t) chain.count++] = readSlot (*e);
    }
    return chain;
}

void writeProgression (juce::XmlElement& list, const theory::Progression& chain)
{
    // The count is limited before it is used as an index bound, so a chain with a count out of
    // range cannot lead to reads outside its slots.
    const int count = std::clamp ((int) chain.count, 0, theory::maxSlots);
    for (int i = 0; i < count; ++i)
        writeSlot (*list.createNewChildElement (slotTag), chain.slots[(size_t) i]);
}

theory::MelodyNote readKeptNote (const juce::XmlElement& e)
{
    theory::MelodyNote note;
    // Missing, negative and NaN times become 0, and an infinite one ends at maxChainQuarters.
    note.start = limitedDouble (e.getDoubleAttribute ("start", 0.0), 0.0, maxChainQuarters, 0.0);
    note.length = limitedDouble (e.getDoubleAttribute ("length", 0.0), 0.0, maxChainQuarters, 0.0);
    note.pitch = std::clamp (intAttribute (e, "pitch", 0), 0, 127);
    // A missing velocity reads as 90, but a stored 0 or an unreadable text becomes 1, so a kept
    // note never has velocity 0.
    note.velocity = std::clamp (intAttribute (e, "velocity", 90), 1, 127);
    return note;
}

Explore readExplore (const juce::String& text)
{
    constexpr int genreCount = 10, moodCount = 3, maxShift = 11;
    // Only the first four items count: the text is walked that far, never split whole.
    std::array<int, 4> numbers {};
    int count = 0;
    if (text.isNotEmpty())
    {
        // Each pass reads one item up to the next comma. An empty item counts and reads as 0:
        // "3,,5" gives 3, 0 and 5, with a count of 3. An empty text skips the loop and leaves the
        // count at 0.
        for (auto p = text.getCharPointer(); count < (int) numbers.size();)
        {
            const auto start = p;
            while (!p.isEmpty() && *p != ',')
                ++p;
            numbers[(size_t) count++] = leadingInt (juce::String (start, p));
            if (p.isEmpty())
                break;
            ++p;
        }
    }
    auto item = [&numbers, count] (int i)
    { return i < count ? numbers[(size_t) i] : 0; };

    Explore out;
    // The explorer offers ten genres; a larger stored one is read as the last.
    out.genre = std::clamp (item (0), 0, genreCount - 1);
    out.mood = std::clamp (item (1), 0, moodCount - 1);
    out.shift = std::clamp (item (2), -maxShift, maxShift);
    // A text with fewer than four items leaves this on; only a fourth item that reads as 0 turns
    // it off. So "12,1,-20,0" gives genre 9, mood 1, shift -11 and dynamic off.
    out.dynamic = count < 4 || item (3) != 0;
    return out;
}

juce::String writeExplore (const Explore& explore)
{
    return juce::String (explore.genre) + "," + juce::String (explore.mood) + "," + juce::String (explore.shift) + "," + (explore.dynamic ? "1" : "0");
}

std::map<juce::String, int> readGuitarShapes (const juce::String& text, bool* cut)
{
    std::map<juce::String, int> shapes;
    if (cut != nullptr)
        *cut = false;
    // Walked item by item, so a damaged text of a million items never becomes a million strings.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto start = p;
        while (!p.isEmpty() && *p != ';')
            ++p;
        const juce::String item (start, p);
        if (!p.isEmpty())
            ++p;
        // The name ends at the first '='. Items without one are skipped and do not count towards
        // the limit.
        const int eq = item.indexOfChar ('=');
        if (eq < 0)
            continue;
        // Tested before the insertion, so once the map is full the next item with a '=' ends the
        // reading, even if its name is already there.
        if ((int) shapes.size() >= maxGuitarShapes)
        {
            if (cut != nullptr)
                *cut = true;
            break;
        }
        // A repeated name takes its last value: "C=3;Am;C=5" leaves only C with 5. Values of 0 or
        // below are kept here, but writeGuitarShapes leaves them out.
        shapes[item.substring (0, eq)] = leadingInt (item.substring (eq + 1));
    }
    return shapes;
}

juce::String writeGuitarShapes (const std::map<juce::String, int>& shapes)
{
    juce::StringArray items;
    for (const auto& [name, shape] : shapes)
        if (shape > 0)
            items.add (name + "=" + juce::String (shape));
    return items.joinIntoString (";");
}

void renumberLegacySounds (juce::XmlElement& root, bool currentLists)
{
    // The first lists had an instrument at 48 that later left; 49 took its place at 47, and every
    // later instrument moved down by one.
    constexpr int removedRow = 49, rowTakingItsPlace = 47, firstShiftedRow = 50;
    constexpr double largestSoundValue = 1.0e6;

    for (auto* e : root.getChildWithTagNameIterator (paramTag))
    {
        const auto id = e->getStringAttribute ("id");
        if (id != params::id::chordSound && id != params::id::melodySound && id != params::id::bassSound)
            continue;

        // The bass list starts with "as the chords"; its instruments sit one further down.
        const int offset = id == params::id::bassSound ? 1 : 0;
        const double raw = e->hasAttribute ("value") ? e->getDoubleAttribute ("value") : 0.0;
        // This must precede the rounding, since lround has no defined result for NaN or for values
        // outside its range. Such an element keeps its value as it is.
        if (!isFinite (raw) || std::abs (raw) > largestSoundValue)
            continue;
        const int v = e->hasAttribute ("value") ? (int) std::lround (raw) - offset : -offset;
        // For the bass, a stored 0 becomes -1 here and is left alone, because it names no
        // instrument of its own.
        if (v < 0)
            continue;

        // In the first lists 49 becomes 47, 50 becomes 49 and 60 becomes 59, while 48 and below
        // stay. A bass value of 51 is instrument 50, moves to 49 and is stored as 50. With current
        // lists the number stays, but it is still written back rounded.
        int m = v;
        if (!currentLists)
            m = v == removedRow ? rowTakingItsPlace : (v >= firstShiftedRow ? v - 1 : v);
        e->setAttribute ("value", m + offset);
    }
}

void addLegacyVelocitySpread (juce::XmlElement& root)
{
    // A spread that is already stored wins, so a second run changes nothing. Without a timing
    // spread nothing is added.
    if (findParamElement (root, params::id::humanizeVel) != nullptr)
        return;
    auto* timing = findParamElement (root, params::id::humanize);
    if (timing == nullptr)
        return;
    auto* spread = root.createNewChildElement (paramTag);
    spread->setAttribute ("id", params::id::humanizeVel);
    spread->setAttribute ("value", timing->getDoubleAttribute ("value", 0.0));
}

void dropUnreadableParameterValues (juce::XmlElement& root)
{
    // The elements are collected first because removing one while the iterator stands on it would
    // break the walk through the children. A PARAM without a value attribute is not collected.
    std::vector<juce::XmlElement*> unreadable;
    for (auto* e : root.getChildWithTagNameIterator (paramTag))
        if (e->hasAttribute ("value") && !isFinite (e->getDoubleAttribute ("value")))
            unreadable.push_back (e);
    for (auto* e : unreadable)
        root.removeChildElement (e, true);
}

// The element stays owned by the state document, so the pointer must not be used after the element
// is removed or the document goes.
juce::XmlElement* findParamElement (juce::XmlElement& state, const juce::String& id)
{
    for (auto* e : state.getChildWithTagNameIterator (paramTag))
        if (e->getStringAttribute ("id") == id)
            return e;
    return nullptr;
}

juce::MemoryBlock toBlock (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock historySnapshot (const void* data, int sizeInBytes)
{
    // Uses the default size limit, which allows for a hosted instrument, and passes no Problems
    // list, so a refusal here leaves no message.
    auto xml = parse (data, sizeInBytes);
    if (xml == nullptr)
        return {};
    // Removing an absent attribute does nothing. An attribute that only concerns the interface has
    // to be named here, or a change to it makes two snapshots differ.
    for (auto* name : { "uiScale", "language", "moodSetsMode", "resultGuitar", "resultInstr", "scoreView", "explore" })
        xml->removeAttribute (name);
    if (auto* variants = xml->getChildByName (variantsTag))
        xml->removeChildElement (variants, true);
    return toBlock (*xml);
}
} // namespace savedstate
