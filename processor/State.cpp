// Saving and restoring the processor's whole state: parameters, chain, kept melody, sections, user
// style and rhythm, interface settings and, in the application, the hosted instrument's element.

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
} // namespace

juce::MemoryBlock TonvexProcessor::historySnapshot (const void* data, int sizeInBytes)
{
    return savedstate::historySnapshot (data, sizeInBytes);
}

void TonvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (tree.createXml());
    if (xml == nullptr)
        return;

    xml->setAttribute ("moodSetsMode", moodSetsMode ? 1 : 0);
    xml->setAttribute ("uiScale", (double) uiScale);
    xml->setAttribute ("resultGuitar", resultInstr == guitarResult ? 1 : 0);
    xml->setAttribute ("resultInstr", resultInstr);
    xml->setAttribute ("scoreView", scoreView);
    {
        juce::String shapes;
        {
            const juce::ScopedLock sl (guitarShapesLock);
            shapes = writeGuitarShapes (guitarShapes);
        }
        if (shapes.isNotEmpty())
            xml->setAttribute ("guitarShapes", shapes);
    }
    xml->setAttribute ("explore", writeExplore ({ exploreState.genre, exploreState.mood, exploreState.shift, exploreState.dynamic }));
    xml->setAttribute ("language", interfaceLanguage.load());
    xml->setAttribute ("soundList", currentSoundListVersion);
    userStyles.writeState (*xml);
    xml->setAttribute (writerAttribute, deliverable::hostsInstruments (kind) ? writerApplication : writerPlugin);

    if (deliverable::hostsInstruments (kind) && !snapshotting)
        hostSlot.writeState (*xml);

    const bool anyVariant = std::any_of (variantSlots.begin(), variantSlots.end(), [] (const auto& b)
                                         { return b.getSize() > 0; });
    if (anyVariant)
    {
        auto* variants = xml->createNewChildElement (variantsTag);
        variants->setAttribute ("active", activeVariant);
        for (int i = 0; i < (int) variantSlots.size(); ++i)
        {
            const auto& slot = variantSlots[(size_t) i];
            if (i == activeVariant || slot.getSize() == 0)
                continue;
            auto* v = variants->createNewChildElement ("V");
            v->setAttribute ("i", i);
            v->setAttribute ("data", slot.toBase64Encoding());
        }
    }

    if (keptMelody.lockedBars != 0)
    {
        auto* keep = xml->createNewChildElement (melodyKeepTag);
        keep->setAttribute ("bars", (int) keptMelody.lockedBars);
        keep->setAttribute ("key", keptMelody.key);
        keep->setAttribute ("mode", keptMelody.mode);
        for (const auto& note : keptMelody.notes)
        {
            auto* n = keep->createNewChildElement ("NOTE");
            n->setAttribute ("start", note.start);
            n->setAttribute ("length", note.length);
            n->setAttribute ("pitch", note.pitch);
            n->setAttribute ("velocity", note.velocity);
        }
    }

    theory::Progression chain;
    {
        const juce::SpinLock::ScopedLockType sl (progressionLock);
        chain = progression;
    }
    writeProgression (*xml->createNewChildElement (progressionTag), chain);

    copyXmlToBinary (*xml, destData);
}

void TonvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = savedstate::parse (data, sizeInBytes);
    // A foreign or damaged block changes nothing at all.
    if (xml == nullptr || !xml->hasTagName (parameters.state.getType()))
        return;

    auto take = [&xml] (const char* name) -> std::optional<juce::String>
    {
        if (!xml->hasAttribute (name))
            return std::nullopt;
        auto text = xml->getStringAttribute (name);
        xml->removeAttribute (name);
        return text;
    };

    if (auto v = take ("moodSetsMode"))
        moodSetsMode = leadingInt (*v) != 0;

    const auto scaleText = take ("uiScale");
    uiScale = limitedScale (scaleText ? scaleText->getDoubleValue() : (double) uiScale, uiScale);

    const auto guitar = take ("resultGuitar");
    if (auto v = take ("resultInstr"))
        resultInstr = limitedToCount<int> (leadingInt (*v), resultInstrCount);
    else if (guitar && leadingInt (*guitar) != 0)
        resultInstr = guitarResult;

    const auto scoreText = take ("scoreView");
    scoreView = limitedToCount<int> (scoreText ? leadingInt (*scoreText) : scoreView, scoreViewCount);

    {
        const auto shapesText = take ("guitarShapes");
        auto shapes = shapesText ? readGuitarShapes (*shapesText) : std::map<juce::String, int> {};
        const juce::ScopedLock sl (guitarShapesLock);
        guitarShapes.swap (shapes);
    }

    if (auto v = take ("explore"))
    {
        const auto e = readExplore (*v);
        exploreState = { e.genre, e.mood, e.shift, e.dynamic };
    }

    // The interface language comes from the preferences, never from a song.
    take ("language");

    userStyles.readState (*xml);

    if (auto* list = xml->getChildByName (progressionTag))
    {
        const auto chain = readProgression (*list);
        const juce::SpinLock::ScopedLockType sl (progressionLock);
        progression = chain;
    }
    xml->deleteAllChildElementsWithTagName (progressionTag);

    // A snapshot never carries sections; one that does (a damaged file) must not replace them while
    // a switch is under way.
    if (auto* variants = xml->getChildByName (variantsTag); variants != nullptr && !snapshotting)
    {
        for (auto& slot : variantSlots)
            slot.reset();
        activeVariant = limitedToCount<int> (intAttribute (*variants, "active", 0), (int) variantSlots.size());
        for (auto* v : variants->getChildIterator())
        {
            if (!v->hasAttribute ("i"))
                continue;
            const int index = leadingInt (v->getStringAttribute ("i"));
            if (!juce::isPositiveAndBelow (index, (int) variantSlots.size()))
                continue;
            auto& slot = variantSlots[(size_t) index];
            slot.reset();
            if (!slot.fromBase64Encoding (v->getStringAttribute ("data")))
                slot.reset();
        }
        variantSlots[(size_t) activeVariant].reset();
    }
    xml->deleteAllChildElementsWithTagName (variantsTag);

    keptMelody.lockedBars = 0;
    keptMelody.notes.clear();
    if (auto* keep = xml->getChildByName (melodyKeepTag))
    {
        keptMelody.lockedBars = (juce::uint32) intAttribute (*keep, "bars", 0);
        keptMelody.key = theory::pitchClass (intAttribute (*keep, "key", paramAsInt (param.key)));
        keptMelody.mode = juce::jlimit (0, theory::numModes - 1, intAttribute (*keep, "mode", paramAsInt (param.mode)));
        for (auto* n : keep->getChildIterator())
        {
            if ((int) keptMelody.notes.size() >= maxKeptNotes)
                break;
            keptMelody.notes.push_back (readKeptNote (*n));
        }
    }
    xml->deleteAllChildElementsWithTagName (melodyKeepTag);

    const auto soundList = take ("soundList");
    renumberLegacySounds (*xml, soundList && leadingInt (*soundList) >= currentSoundListVersion);
    addLegacyVelocitySpread (*xml);
    dropUnreadableParameterValues (*xml);

    const auto writer = take (writerAttribute);
    std::unique_ptr<juce::XmlElement> hosted;
    if (deliverable::hostsInstruments (kind))
    {
        if (auto* first = xml->getChildByName (hostedTag))
            hosted = std::make_unique<juce::XmlElement> (*first);
        xml->deleteAllChildElementsWithTagName (hostedTag);
    }

    // The framework gives a parameter without a value in the state its default; it keeps its
    // current value instead.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (findParamElement (*xml, ranged->paramID) == nullptr)
            {
                auto* e = xml->createNewChildElement (paramTag);
                e->setAttribute ("id", ranged->paramID);
                e->setAttribute ("value", (double) ranged->convertFrom0to1 (ranged->getValue()));
            }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));

    // Undo steps and section switches never touch the hosted instrument.
    if (deliverable::hostsInstruments (kind) && !snapshotting)
    {
        if (hosted != nullptr)
            hostSlot.restore (*hosted);
        else if (writer != juce::String (writerPlugin))
            hostSlot.restoreNone();
    }
}
