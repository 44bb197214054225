/*
 * Builds chord slots and chains as plain values and puts a live processor into a chosen state by
 * writing its members, atomics and parameters. The free functions fill slots that nest into
 * `chainOf`, and the fixture's setters return the fixture, so one expression can set up a whole
 * state. Key, mode and metre go through the parameters, while the chain is written and read under
 * `progressionLock`. The chain has to be set before `playing (positionInBars)`, which looks the
 * slot up in the chain of that moment.
 */
#include "tests/support/ProcessorFixture.h"

#include <stdexcept>

namespace testsupport
{
theory::Slot degreeSlot (int degree, int type, double bars)
{
    theory::Slot slot;
    slot.degree = degree;
    slot.type = type;
    slot.bars = bars;
    return slot;
}

// Sets `quality` where a degree slot sets `type`; the fields not named here keep the defaults of
// `theory::Slot`.
theory::Slot chromaticSlot (int rootSemi, int quality, double bars)
{
    theory::Slot slot;
    slot.chromatic = true;
    slot.rootSemi = rootSemi;
    slot.quality = quality;
    slot.bars = bars;
    return slot;
}

theory::Slot restSlot (double bars)
{
    theory::Slot slot;
    slot.rest = true;
    slot.bars = bars;
    return slot;
}

theory::Slot withKeyChange (theory::Slot slot, int keyTo, int keyMode)
{
    slot.keyTo = keyTo;
    slot.keyMode = keyMode;
    return slot;
}

theory::Slot withBass (theory::Slot slot, int bassSemi)
{
    slot.bassSemi = bassSemi;
    return slot;
}

theory::Progression chainOf (std::initializer_list<theory::Slot> slots)
{
    // Checked before the first write, because the loop below indexes `slots` by the growing count
    // with no check of its own. A list of exactly `maxSlots` still fits.
    if (slots.size() > (size_t) theory::maxSlots)
        throw std::invalid_argument ("a chain holds at most 32 slots");
    theory::Progression p;
    for (const auto& s : slots)
        p.slots[(size_t) p.count++] = s;
    return p;
}

theory::Progression chainOfDegrees (std::initializer_list<int> degrees)
{
    if (degrees.size() > (size_t) theory::maxSlots)
        throw std::invalid_argument ("a chain holds at most 32 slots");
    theory::Progression p;
    for (int d : degrees)
        p.slots[(size_t) p.count++] = degreeSlot (d);
    return p;
}

// JUCE's base class takes up the wrapper type while the processor is being constructed, so the
// type has to be set before `make_unique`; setting it afterwards would not change this processor.
ProcessorFixture::ProcessorFixture (Build build)
{
    const auto type = build == Build::application ? juce::AudioProcessor::wrapperType_Standalone
                                                  : juce::AudioProcessor::wrapperType_VST3;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    owned = std::make_unique<TonvexProcessor>();
    // Back to undefined, so a processor made later on this thread outside the fixture does not
    // take up this build's type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

ProcessorFixture::~ProcessorFixture() = default;

ProcessorFixture& ProcessorFixture::chain (const theory::Progression& progression)
{
    // Held over the whole assignment, so a reader that takes the same lock gets the old chain or
    // the new one, never a mixture.
    const juce::SpinLock::ScopedLockType lock (owned->progressionLock);
    owned->progression = progression;
    return *this;
}

ProcessorFixture& ProcessorFixture::chain (std::initializer_list<theory::Slot> slots)
{
    return chain (chainOf (slots));
}

// Takes the value in the parameter's own units and converts it to the 0..1 that
// `setValueNotifyingHost` expects. The conversion also limits it: a key of 15 ends up as 11. An
// unknown id throws, so a misspelt name fails the test instead of leaving the state unchanged.
void ProcessorFixture::setParameter (const char* id, float value)
{
    auto* parameter = owned->parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::invalid_argument (std::string ("no parameter ") + id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

ProcessorFixture& ProcessorFixture::key (int tonic, int mode)
{
    setParameter ("key", (float) tonic);
    setParameter ("mode", (float) mode);
    return *this;
}

ProcessorFixture& ProcessorFixture::metre (int timeSig)
{
    setParameter ("timeSig", (float) timeSig);
    return *this;
}

ProcessorFixture& ProcessorFixture::hostMetre (int numerator, int denominator)
{
    owned->hostTimeSigNumerator = numerator;
    owned->hostTimeSigDenominator = denominator;
    return *this;
}

ProcessorFixture& ProcessorFixture::selection (int selectedSlot, juce::uint32 mask)
{
    owned->selectedSlot = selectedSlot;
    owned->selectedSlotsMask = mask;
    return *this;
}

ProcessorFixture& ProcessorFixture::playing (double positionInBars)
{
    return playing (positionInBars, theory::slotAtBar (chainCopy(), positionInBars), positionInBars);
}

// Stores the three values as given, without checking that the slot lies under the position or
// exists in the chain.
ProcessorFixture& ProcessorFixture::playing (double positionInBars, int slot, double songPosition)
{
    owned->loopBarPosition = positionInBars;
    owned->barPosition = songPosition;
    owned->playingSlot = slot;
    owned->ownPlaying = true;
    return *this;
}

ProcessorFixture& ProcessorFixture::stopped()
{
    owned->ownPlaying = false;
    owned->loopBarPosition = -1.0;
    owned->barPosition = -1.0;
    owned->playingSlot = -1;
    return *this;
}

ProcessorFixture& ProcessorFixture::sounding (std::initializer_list<int> chordNotes, std::initializer_list<int> bassNotes,
                                              std::initializer_list<int> melodyNotes, int chordRootPitchClass)
{
    auto fill = [] (std::array<std::atomic<juce::uint64>, 2>& set, std::initializer_list<int> notes)
    {
        // Collected locally first, so a bad note throws before this set is touched; sets filled
        // earlier in the same call keep their new notes.
        juce::uint64 words[2] {};
        for (int note : notes)
        {
            if (note < 0 || note > 127)
                throw std::invalid_argument ("MIDI notes are 0..127");
            // Notes 0..63 go to the first word and 64..127 to the second: note 67 is bit 3 of word
            // 1.
            words[note / 64] |= juce::uint64 (1) << (note % 64);
        }
        // Assigned rather than merged, so notes from an earlier call go away and an empty list
        // clears the set.
        set[0] = words[0];
        set[1] = words[1];
    };
    fill (owned->heldChordNotes, chordNotes);
    fill (owned->heldBassNotes, bassNotes);
    fill (owned->heldMelodyNotes, melodyNotes);
    owned->chordRoot = chordRootPitchClass;
    return *this;
}

theory::Progression ProcessorFixture::chainCopy()
{
    // The copy is made before the lock is released, so the caller can read it without holding the
    // lock.
    const juce::SpinLock::ScopedLockType lock (owned->progressionLock);
    return owned->progression;
}

int ProcessorFixture::keyParameter() const { return (int) owned->param.key->load(); }
int ProcessorFixture::modeParameter() const { return (int) owned->param.mode->load(); }
int ProcessorFixture::metreParameter() const { return (int) owned->param.timeSig->load(); }

bool noteIsSet (const std::array<std::atomic<juce::uint64>, 2>& set, int note)
{
    // An out-of-range note counts as not set, where `sounding` throws. The check also keeps the
    // index and the shift below valid, since a negative note would give a negative remainder.
    if (note < 0 || note > 127)
        return false;
    return ((set[(size_t) (note / 64)].load() >> (note % 64)) & 1u) != 0;
}
} // namespace testsupport
