// Sections A, B and C: one is the live state, the other two wait as snapshots. Switching happens at
// once while stopped and at the next bar line while playing; the audio thread holds at the bar line
// until the switch is applied here. Everything here runs on the message thread and holds `stateLock`
// (a host may save or restore meanwhile on its own thread).

#include "processor/SavedState.h"
#include "processor/TonvexProcessor.h"

namespace
{
constexpr int sectionCount = 3;
constexpr int variantTimerMs = 4;

// The bar-line handshake with the audio thread.
constexpr int flagIdle = 0, flagHeldAtBarLine = 1, flagSwitched = 2;

bool isSection (int index) noexcept { return juce::isPositiveAndBelow (index, sectionCount); }

int roundedParamValue (juce::XmlElement& state, const char* id)
{
    constexpr double largest = 1.0e6;
    auto* e = savedstate::findParamElement (state, id);
    if (e == nullptr || !e->hasAttribute ("value"))
        return 0;
    const double v = e->getDoubleAttribute ("value");
    return std::isfinite (v) ? (int) std::lround (juce::jlimit (-largest, largest, v)) : 0;
}
} // namespace

void TonvexProcessor::switchVariant (int index)
{
    const juce::ScopedLock sl (stateLock);
    if (!isSection (index) || index == activeVariant)
        return;

    variantSlots[(size_t) activeVariant] = takeSnapshot();
    activeVariant = index;
    auto& slot = variantSlots[(size_t) index];
    if (slot.getSize() > 0)
        applySnapshot (slot);
    else
        slot = takeSnapshot(); // a section never visited starts as a copy of the one just left
}

void TonvexProcessor::requestVariant (int index)
{
    const juce::ScopedLock sl (stateLock);
    if (!isSection (index))
        return;

    if (transportPlaying.load())
    {
        pendingVariant = index == activeVariant ? -1 : index;
        if (pendingVariant.load() < 0 || variantTimer.isTimerRunning())
            return;
        variantTimer.callback = [this]
        { finishPendingVariant(); };
        variantTimer.startTimer (variantTimerMs);
        return;
    }

    pendingVariant = -1;
    barBoundaryFlag = flagIdle;
    switchVariant (index);
    ++variantSwitchCount;
}

void TonvexProcessor::finishPendingVariant()
{
    const juce::ScopedLock sl (stateLock);
    const int pending = pendingVariant.load();
    if (pending >= 0 && (barBoundaryFlag.load() == flagHeldAtBarLine || !transportPlaying.load()))
    {
        switchVariant (pending);
        pendingVariant = -1;
        int held = flagHeldAtBarLine;
        barBoundaryFlag.compare_exchange_strong (held, flagSwitched);
        ++variantSwitchCount;
    }
    else if (pending < 0)
    {
        // The request was withdrawn after the audio thread reached the bar line: let it play on.
        int held = flagHeldAtBarLine;
        barBoundaryFlag.compare_exchange_strong (held, flagSwitched);
    }

    if (pendingVariant.load() < 0)
        variantTimer.stopTimer();
}

juce::MemoryBlock TonvexProcessor::variantState (int index)
{
    const juce::ScopedLock sl (stateLock);
    if (!isSection (index))
        return {};
    if (index == activeVariant)
        return takeSnapshot();
    return variantSlots[(size_t) index];
}

bool TonvexProcessor::variantFilled (int index)
{
    const juce::ScopedLock sl (stateLock);
    return isSection (index) && (index == activeVariant || variantSlots[(size_t) index].getSize() > 0);
}

void TonvexProcessor::clearVariant (int index)
{
    const juce::ScopedLock sl (stateLock);
    if (isSection (index) && index != activeVariant)
        variantSlots[(size_t) index].reset();
}

bool TonvexProcessor::variantKeyMode (int index, int& key, int& mode)
{
    const juce::ScopedLock sl (stateLock);
    if (!isSection (index))
        return false;

    if (index == activeVariant)
    {
        key = theory::pitchClass ((int) param.key->load());
        mode = juce::jlimit (0, theory::numModes - 1, (int) param.mode->load());
        return true;
    }

    const auto stored = variantState (index);
    auto xml = savedstate::parse (stored.getData(), (int) stored.getSize());
    if (xml == nullptr)
        return false;
    // Stored sections come from saved files: their key and mode are brought into range like live ones.
    key = theory::pitchClass (roundedParamValue (*xml, params::id::key));
    mode = juce::jlimit (0, theory::numModes - 1, roundedParamValue (*xml, params::id::mode));
    return true;
}

void TonvexProcessor::copyVariant (int from, int to, bool chordsOnly)
{
    const juce::ScopedLock sl (stateLock);
    if (from == to || !isSection (to) || !isSection (from))
        return;
    auto source = variantState (from);
    if (source.getSize() == 0)
        return;

    juce::MemoryBlock result = source;
    if (chordsOnly)
    {
        const auto targetState = variantState (to);
        if (targetState.getSize() > 0)
        {
            auto sourceXml = savedstate::parse (source.getData(), (int) source.getSize());
            auto targetXml = savedstate::parse (targetState.getData(), (int) targetState.getSize());
            if (sourceXml == nullptr || targetXml == nullptr)
                return;
            if (auto* chain = targetXml->getChildByName (savedstate::progressionTag))
                targetXml->removeChildElement (chain, true);
            if (auto* chain = sourceXml->getChildByName (savedstate::progressionTag))
                targetXml->addChildElement (new juce::XmlElement (*chain));
            if (auto* keep = targetXml->getChildByName (savedstate::melodyKeepTag))
                targetXml->removeChildElement (keep, true);
            result = savedstate::toBlock (*targetXml);
        }
    }

    if (to == activeVariant)
        applySnapshot (result);
    else
        variantSlots[(size_t) to] = result;
}

void TonvexProcessor::swapVariants (int a, int b)
{
    const juce::ScopedLock sl (stateLock);
    if (a == b || !isSection (a) || !isSection (b))
        return;

    if (a != activeVariant && b != activeVariant)
    {
        std::swap (variantSlots[(size_t) a], variantSlots[(size_t) b]);
        return;
    }

    const int other = a == activeVariant ? b : a;
    auto stored = variantSlots[(size_t) other];
    if (stored.getSize() == 0)
        return;
    variantSlots[(size_t) other] = takeSnapshot();
    applySnapshot (stored);
}

void TonvexProcessor::setVariantKey (int index, int key)
{
    const juce::ScopedLock sl (stateLock);
    if (!isSection (index))
        return;
    if (index == activeVariant)
    {
        transposeKey (theory::pitchClass (key) - theory::pitchClass ((int) param.key->load()));
        return;
    }

    auto& slot = variantSlots[(size_t) index];
    auto xml = savedstate::parse (slot.getData(), (int) slot.getSize());
    if (xml == nullptr)
        return;
    // Reduced like the live key, so every section holds a key the key lists can show.
    if (auto* e = savedstate::findParamElement (*xml, params::id::key))
        e->setAttribute ("value", theory::pitchClass (key));
    slot = savedstate::toBlock (*xml);
}

void TonvexProcessor::transposeKey (int semitones)
{
    const int key = theory::pitchClass ((int) param.key->load() + semitones % 12);
    if (auto* p = parameters.getParameter (params::id::key))
        p->setValueNotifyingHost (p->convertTo0to1 ((float) key));
    regenerateMelody();
}
