/*
 * Makes processors, moves their state in and out as blocks, XML or raw text, and fills one with
 * known values for the state tests. Blocks go through the processor's own `getStateInformation`
 * and `setStateInformation`, so a test takes the route a host takes. The chain is read and written
 * here under `progressionLock`, but the other fields are set without a lock, so `fillEverything`
 * belongs before other threads touch the processor.
 */
#pragma once

#include "processor/SavedState.h"
#include "processor/TonvexProcessor.h"

#include <memory>

namespace statetest
{
inline std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone)
{
    // Both settings precede the construction, since the `AudioProcessor` constructor picks up its
    // wrapper type from them. The first stays in force for the process after this call; the second
    // is reset below.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// `text` in the framework's binary wrapper, as a host hands a state back: the damage, if any, is
// in the text itself.
inline juce::MemoryBlock wrappedText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length counts the closing zero byte as well: a text of 10 UTF-8 bytes is stored as 11.
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return block;
}

inline juce::MemoryBlock stateOf (TonvexProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (TonvexProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline void restore (TonvexProcessor& p, const juce::XmlElement& xml)
{
    restore (p, savedstate::toBlock (xml));
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return savedstate::parse (block.getData(), (int) block.getSize());
}

inline void setParam (TonvexProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    // `value` is in the parameter's own units, such as 97 for the tempo, while the host call takes
    // 0 to 1. `id` has to name an existing parameter.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline theory::Progression chainOf (TonvexProcessor& p)
{
    // The returned copy is made before the lock is released, so the caller can inspect it while
    // another thread replaces the chain.
    const juce::SpinLock::ScopedLockType sl (p.progressionLock);
    return p.progression;
}

inline void setChain (TonvexProcessor& p, std::initializer_list<int> degrees)
{
    theory::Progression chain;
    for (int d : degrees)
    {
        theory::Slot s;
        s.degree = d;
        chain.slots[(size_t) chain.count++] = s;
    }
    const juce::SpinLock::ScopedLockType sl (p.progressionLock);
    p.progression = chain;
}

inline std::vector<int> degreesOf (TonvexProcessor& p)
{
    const auto chain = chainOf (p);
    std::vector<int> out;
    for (int i = 0; i < chain.count; ++i)
        out.push_back (chain.slots[(size_t) i].degree);
    return out;
}

inline userstyle::Grid gridNamed (const juce::String& name)
{
    userstyle::Grid grid;
    grid.name = name;
    userstyle::resizeGrid (grid, 1);
    grid.rows[0][0] = 4;
    return grid;
}

// A processor with everything the state holds filled in: a full chain with key changes, three
// sections, a kept melody, a user style and rhythm and interface settings.
inline void fillEverything (TonvexProcessor& p)
{
    theory::Progression chain;
    // The different moduli give neighbouring slots different contents. Slot 7 gets `keyTo` 35 % 12
    // = 11 and slot 31 gets degree 31 % 7 = 3, which the threaded test uses to recognise this
    // chain.
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        theory::Slot s;
        s.degree = i % 7;
        s.type = i % 5;
        s.inversion = i % 3;
        s.bars = 0.25 * (1 + i % 8);
        s.chromatic = i % 4 == 1;
        s.rootSemi = i % 12;
        s.quality = i % 27;
        s.bassSemi = i % 6 == 0 ? (i % 12) : -1;
        s.rest = i % 9 == 8;
        if (i % 8 == 7)
        {
            s.keyTo = (i * 5) % 12;
            s.keyMode = i % 9;
        }
        chain.slots[(size_t) chain.count++] = s;
    }
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = chain;
    }
    setParam (p, "key", 4.0f);
    setParam (p, "mode", 1.0f);
    setParam (p, "tempo", 97.0f);
    setParam (p, "humanize", 0.4f);

    p.keptMelody.lockedBars = 0x80000005u;
    p.keptMelody.key = 4;
    p.keptMelody.mode = 1;
    for (int i = 0; i < 64; ++i)
        p.keptMelody.notes.push_back ({ i * 0.5, 0.5, 60 + i % 12, 70 + i % 40 });

    const auto grid = gridNamed ("Mine");
    p.setUserStyle (&grid);
    userstyle::MelodyRhythm rhythm;
    rhythm.name = "Pulse";
    userstyle::resizeMelodyRhythm (rhythm, 1, 16);
    rhythm.steps[2] = 1;
    p.userStyles.setMelodyRhythm (rhythm);

    p.uiScale = 1.1f;
    p.moodSetsMode = false;
    p.resultInstr = 2;
    p.scoreView = 1;
    p.exploreState = { 4, 2, -3, false };
    p.guitarShapes = { { "Am", 2 }, { "C", 1 }, { "G", 0 } };

    // Sections B and C hold their own chains and keys; A is live again at the end.
    p.switchVariant (1);
    // The edits after a switch go to the section just opened, and the next switch stores them.
    setChain (p, { 1, 4, 5 });
    setParam (p, "key", 9.0f);
    p.switchVariant (2);
    setChain (p, { 3, 3, 0, 6 });
    setParam (p, "key", 2.0f);
    setParam (p, "mode", 5.0f);
    p.switchVariant (0);
}
} // namespace statetest
