// Saving and restoring the processor's whole state: parameters, chain, kept melody, sections, user
// style and rhythm, interface settings and, in the application, the hosted instrument's element.
//
// States come from host projects, presets and hand edits. Every size in them is checked against a
// limit before anything of that size is parsed or allocated (savedstate::parse, the sections, the
// user texts, the kept melody, the hosted instrument's own state); what breaks one is refused or
// cut, and "Quellory state.log" says so.

#include "processor/SavedState.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <optional>

namespace
{
using namespace savedstate;

// Which deliverable wrote a state: a state from the plug-in says nothing about the application's
// hosted instrument, so restoring it must not unload that instrument.
constexpr const char* writerAttribute = "writtenBy";
constexpr const char* writerApplication = "application";
constexpr const char* writerPlugin = "plugin";
constexpr const char* hostedStateAttribute = "state";

constexpr double minUiScale = 0.5, maxUiScale = 1.3;
constexpr int resultInstrCount = 4, scoreViewCount = 3, guitarResult = 1;

template <typename Value>
Value limitedToCount (int v, int count)
{
    return (Value) juce::jlimit (0, count - 1, v);
}

float limitedScale (double v, float current)
{
    if (std::isnan (v))
        v = current;
    if (std::isnan (v))
        v = minUiScale;
    return (float) juce::jlimit (minUiScale, maxUiScale, v);
}

int paramAsInt (const std::atomic<float>* value)
{
    constexpr float largest = 1.0e6f;
    const float v = value->load();
    return std::isfinite (v) ? (int) juce::jlimit (-largest, largest, v) : 0;
}

juce::String sectionName (int index)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}

// An attribute's text, taken out of the document once read.
std::optional<juce::String> takeAttribute (juce::XmlElement& xml, const char* name)
{
    if (!xml.hasAttribute (name))
        return std::nullopt;
    auto text = xml.getStringAttribute (name);
    xml.removeAttribute (name);
    return text;
}

//==============================================================================
// Writing.

void writeInterfaceAttributes (TonvexProcessor& p, juce::XmlElement& xml)
{
    const int resultInstr = p.resultInstr;
    xml.setAttribute ("moodSetsMode", p.moodSetsMode ? 1 : 0);
    xml.setAttribute ("uiScale", (double) p.uiScale);
    xml.setAttribute ("resultGuitar", resultInstr == guitarResult ? 1 : 0);
    xml.setAttribute ("resultInstr", resultInstr);
    xml.setAttribute ("scoreView", p.scoreView.load());
    juce::String shapes;
    {
        const juce::ScopedLock sl (p.guitarShapesLock);
        shapes = writeGuitarShapes (p.guitarShapes);
    }
    if (shapes.isNotEmpty())
        xml.setAttribute ("guitarShapes", shapes);
    const auto& e = p.exploreState;
    xml.setAttribute ("explore", writeExplore ({ e.genre.load(), e.mood.load(), e.shift.load(), e.dynamic.load() }));
    xml.setAttribute ("language", p.interfaceLanguage.load());
}

// A hosted instrument's own state larger than a state may carry is left out, so that the saved
// state is one this program reads back; the instrument then starts with its defaults.
void writeHostedElement (TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    p.hostSlot.writeState (xml);
    auto* hosted = xml.getChildByName (hostedTag);
    if (hosted == nullptr || !hosted->hasAttribute (hostedStateAttribute))
        return;
    juce::String why;
    if (!isStoredBlock (hosted->getStringAttribute (hostedStateAttribute), (size_t) maxHostedStateBytes, why))
    {
        hosted->removeAttribute (hostedStateAttribute);
        problems.add ("The hosted instrument's own settings were not saved: " + why + ". It will start with its defaults.");
    }
}

void writeSections (const TonvexProcessor& p, juce::XmlElement& xml)
{
    const bool anyVariant = std::any_of (p.variantSlots.begin(), p.variantSlots.end(), [] (const auto& b)
                                         { return b.getSize() > 0; });
    if (!anyVariant)
        return;
    auto* variants = xml.createNewChildElement (variantsTag);
    const int active = p.activeVariant.load();
    variants->setAttribute ("active", active);
    for (int i = 0; i < (int) p.variantSlots.size(); ++i)
    {
        const auto& slot = p.variantSlots[(size_t) i];
        if (i == active || slot.getSize() == 0)
            continue;
        auto* v = variants->createNewChildElement ("V");
        v->setAttribute ("i", i);
        v->setAttribute ("data", slot.toBase64Encoding());
    }
}

void writeKeptMelody (const TonvexProcessor::KeptMelody& kept, juce::XmlElement& xml)
{
    if (kept.lockedBars == 0)
        return;
    auto* keep = xml.createNewChildElement (melodyKeepTag);
    keep->setAttribute ("bars", (int) kept.lockedBars);
    keep->setAttribute ("key", kept.key);
    keep->setAttribute ("mode", kept.mode);
    for (const auto& note : kept.notes)
    {
        auto* n = keep->createNewChildElement ("NOTE");
        n->setAttribute ("start", note.start);
        n->setAttribute ("length", note.length);
        n->setAttribute ("pitch", note.pitch);
        n->setAttribute ("velocity", note.velocity);
    }
}

void writeChain (TonvexProcessor& p, juce::XmlElement& xml)
{
    theory::Progression chain;
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        chain = p.progression;
    }
    writeProgression (*xml.createNewChildElement (progressionTag), chain);
}

//==============================================================================
// Reading, in the order the attributes and elements are applied.

void readInterfaceAttributes (TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    if (auto v = takeAttribute (xml, "moodSetsMode"))
        p.moodSetsMode = leadingInt (*v) != 0;

    const auto scaleText = takeAttribute (xml, "uiScale");
    const float scaleBefore = p.uiScale;
    p.uiScale = limitedScale (scaleText ? scaleText->getDoubleValue() : (double) scaleBefore, scaleBefore);

    const auto guitar = takeAttribute (xml, "resultGuitar");
    if (auto v = takeAttribute (xml, "resultInstr"))
        p.resultInstr = limitedToCount<int> (leadingInt (*v), resultInstrCount);
    else if (guitar && leadingInt (*guitar) != 0)
        p.resultInstr = guitarResult;

    const auto scoreText = takeAttribute (xml, "scoreView");
    p.scoreView = limitedToCount<int> (scoreText ? leadingInt (*scoreText) : p.scoreView.load(), scoreViewCount);

    {
        const auto shapesText = takeAttribute (xml, "guitarShapes");
        bool cut = false;
        auto shapes = shapesText ? readGuitarShapes (*shapesText, &cut) : std::map<juce::String, int> {};
        if (cut)
            problems.add ("Only the first " + juce::String (maxGuitarShapes) + " chosen guitar shapes were restored.");
        const juce::ScopedLock sl (p.guitarShapesLock);
        p.guitarShapes.swap (shapes);
    }

    if (auto v = takeAttribute (xml, "explore"))
    {
        const auto e = readExplore (*v);
        p.exploreState.genre = e.genre;
        p.exploreState.mood = e.mood;
        p.exploreState.shift = e.shift;
        p.exploreState.dynamic = e.dynamic;
    }

    // The interface language comes from the preferences, never from a song.
    takeAttribute (xml, "language");
}

// A user style or rhythm text longer than any the editors write is not parsed: the built-in style,
// or the built-in rhythms, play instead.
void readUserTexts (TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    const std::pair<const char*, const char*> texts[] { { userstyle::userStyleAttribute, "user style" },
                                                        { userstyle::userMelRhythmAttribute, "melody rhythm" } };
    for (const auto& [name, what] : texts)
        if (xml.hasAttribute (name) && xml.getStringAttribute (name).length() > maxUserTextChars)
        {
            xml.removeAttribute (name);
            problems.add (juce::String ("The ") + what + " was not restored: its text is longer than the " + juce::String (maxUserTextChars) + " characters it can have.");
        }
    p.userStyles.readState (xml);
}

void readChain (TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    if (auto* list = xml.getChildByName (progressionTag))
    {
        if (const int stored = list->getNumChildElements(); stored > theory::maxSlots)
            problems.add ("The chain held " + juce::String (stored) + " slots; the first " + juce::String (theory::maxSlots) + " were restored.");
        const auto chain = readProgression (*list);
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = chain;
    }
    xml.deleteAllChildElementsWithTagName (progressionTag);
}

void readSections (TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    // A snapshot never carries sections; one that does (a damaged file) must not replace them while
    // a switch is under way.
    auto* variants = xml.getChildByName (variantsTag);
    if (variants != nullptr && !p.snapshotting)
    {
        std::array<juce::MemoryBlock, 3> slots;
        const int active = limitedToCount<int> (intAttribute (*variants, "active", 0), (int) slots.size());
        for (auto* v : variants->getChildIterator())
        {
            if (!v->hasAttribute ("i"))
                continue;
            const int index = leadingInt (v->getStringAttribute ("i"));
            if (!juce::isPositiveAndBelow (index, (int) slots.size()))
                continue;
            auto& slot = slots[(size_t) index];
            slot.reset();
            // The live state is the active section's content: its slot stays empty, unread.
            if (index == active)
                continue;
            const auto text = v->getStringAttribute ("data");
            if (text.isEmpty())
                continue;
            juce::String why;
            if (auto block = decodeStoredBlock (text, (size_t) maxSectionBytes, why))
                slot = std::move (*block);
            else
                problems.add ("Section " + sectionName (index) + " was left empty: its stored data " + why + ".");
        }
        p.variantSlots = std::move (slots);
        p.activeVariant = active;
    }
    xml.deleteAllChildElementsWithTagName (variantsTag);
}

void readKeptMelody (TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    TonvexProcessor::KeptMelody kept;
    kept.key = p.keptMelody.key;
    kept.mode = p.keptMelody.mode;
    if (auto* keep = xml.getChildByName (melodyKeepTag))
    {
        kept.lockedBars = (juce::uint32) intAttribute (*keep, "bars", 0);
        kept.key = theory::pitchClass (intAttribute (*keep, "key", paramAsInt (p.param.key)));
        kept.mode = juce::jlimit (0, theory::numModes - 1, intAttribute (*keep, "mode", paramAsInt (p.param.mode)));
        const int stored = keep->getNumChildElements();
        kept.notes.reserve ((size_t) std::min (stored, maxKeptNotes));
        for (auto* n : keep->getChildIterator())
        {
            if ((int) kept.notes.size() >= maxKeptNotes)
                break;
            kept.notes.push_back (readKeptNote (*n));
        }
        if (stored > maxKeptNotes)
            problems.add ("The kept melody held " + juce::String (stored) + " notes; the first " + juce::String (maxKeptNotes) + " were restored.");
    }
    p.keptMelody = std::move (kept);
    xml.deleteAllChildElementsWithTagName (melodyKeepTag);
}

// Old sound numbers, the velocity spread of old states and unreadable values; then every parameter
// the state leaves out gets its current value written in, since the framework would give it its
// default.
void mendParameters (TonvexProcessor& p, juce::XmlElement& xml)
{
    const auto soundList = takeAttribute (xml, "soundList");
    renumberLegacySounds (xml, soundList && leadingInt (*soundList) >= currentSoundListVersion);
    addLegacyVelocitySpread (xml);
    dropUnreadableParameterValues (xml);

    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (findParamElement (xml, ranged->paramID) == nullptr)
            {
                auto* e = xml.createNewChildElement (paramTag);
                e->setAttribute ("id", ranged->paramID);
                e->setAttribute ("value", (double) ranged->convertFrom0to1 (ranged->getValue()));
            }
}

// The first HOSTED element, taken out of the document; its own state is checked here, before the
// slot decodes it.
std::unique_ptr<juce::XmlElement> takeHostedElement (const TonvexProcessor& p, juce::XmlElement& xml, Problems& problems)
{
    std::unique_ptr<juce::XmlElement> hosted;
    if (!deliverable::hostsInstruments (p.getDeliverable()))
        return hosted;
    if (auto* first = xml.getChildByName (hostedTag))
    {
        hosted = std::make_unique<juce::XmlElement> (*first);
        juce::String why;
        if (hosted->hasAttribute (hostedStateAttribute) && !isStoredBlock (hosted->getStringAttribute (hostedStateAttribute), (size_t) maxHostedStateBytes, why))
        {
            hosted->removeAttribute (hostedStateAttribute);
            problems.add ("The hosted instrument's own settings were not restored: they " + why + ". It starts with its defaults.");
        }
    }
    xml.deleteAllChildElementsWithTagName (hostedTag);
    return hosted;
}

void restoreHostedInstrument (TonvexProcessor& p, const juce::XmlElement* hosted, const std::optional<juce::String>& writer)
{
    // Undo steps and section switches never touch the hosted instrument.
    if (!deliverable::hostsInstruments (p.getDeliverable()) || p.snapshotting)
        return;
    if (hosted != nullptr)
        p.hostSlot.restore (*hosted);
    else if (writer != juce::String (writerPlugin))
        p.hostSlot.restoreNone();
}
} // namespace

juce::MemoryBlock TonvexProcessor::historySnapshot (const void* data, int sizeInBytes)
{
    return savedstate::historySnapshot (data, sizeInBytes);
}

void TonvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    savedstate::Problems problems;
    {
        // A host may save on its own thread while the message thread takes a snapshot.
        const juce::ScopedLock sl (stateLock);

        auto tree = parameters.copyState();
        std::unique_ptr<juce::XmlElement> xml (tree.createXml());
        if (xml == nullptr)
            return;

        writeInterfaceAttributes (*this, *xml);
        xml->setAttribute ("soundList", currentSoundListVersion);
        userStyles.writeState (*xml);
        xml->setAttribute (writerAttribute, deliverable::hostsInstruments (kind) ? writerApplication : writerPlugin);

        if (deliverable::hostsInstruments (kind) && !snapshotting)
            writeHostedElement (*this, *xml, problems);
        writeSections (*this, *xml);
        writeKeptMelody (keptMelody, *xml);
        writeChain (*this, *xml);

        copyXmlToBinary (*xml, destData);
    }
    problems.writeToLog();
}

void TonvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    savedstate::Problems problems;
    // The limits are checked on the raw bytes, before the parser runs and before the lock.
    auto xml = savedstate::parse (data, sizeInBytes, savedstate::maxStateBytes (deliverable::hostsInstruments (kind)), &problems);

    // A foreign or damaged block changes nothing at all.
    if (xml != nullptr && xml->hasTagName (savedstate::rootTag))
    {
        const juce::ScopedLock sl (stateLock);

        readInterfaceAttributes (*this, *xml, problems);
        readUserTexts (*this, *xml, problems);
        readChain (*this, *xml, problems);
        readSections (*this, *xml, problems);
        readKeptMelody (*this, *xml, problems);
        mendParameters (*this, *xml);

        const auto writer = takeAttribute (*xml, writerAttribute);
        const auto hosted = takeHostedElement (*this, *xml, problems);
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
        restoreHostedInstrument (*this, hosted.get(), writer);
    }
    problems.writeToLog();
}
