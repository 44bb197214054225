// The application's own sound: the chord, bass and melody synthesisers, the drum sampler, the part
// levels and step-volume envelopes, the mix, reverb, soft clip and the output meter. Everything
// here after prepareRendering runs on the audio thread: no allocation for blocks of the prepared
// size, no locks of our own, no waiting.

#include "processor/TonvexProcessor.h"

#include "core/RhythmFigures.h"
#include "instruments/DrumBank.h"
#include "instruments/DrumKits.h"

#include <cmath>

namespace
{
constexpr int midiReserveBytes = 8192;
constexpr int busChannels = 2;

// Part levels reach full scale at this parameter value; higher values do not raise them further.
constexpr float fullLevelVelocity = 90.0f;
// The chord and bass buses always carry this factor, the melody bus its own.
constexpr float chordBassHeadroom = 0.3f;
constexpr float melodyHeadroom = 0.55f;

constexpr double previewSeconds = 0.35;
constexpr int previewChannel = 16;
constexpr juce::uint8 previewVelocity = 100;


// Sizes a bus for a block without giving memory back, then clears it. Clearing a bus that is
// already clear costs nothing, so silent parts cost nothing.
void sizeAndClear (juce::AudioBuffer<float>& bus, int numSamples)
{
    if (bus.getNumSamples() != numSamples || bus.getNumChannels() != busChannels)
        bus.setSize (busChannels, numSamples, false, false, true);
    bus.clear();
}

void scaleBus (juce::AudioBuffer<float>& bus, float gain, int numSamples) noexcept
{
    if (bus.hasBeenCleared() || gain == 1.0f)
        return;
    for (int c = 0; c < bus.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (bus.getWritePointer (c), gain, numSamples);
}

void scaleBus (juce::AudioBuffer<float>& bus, const float* gains, int numSamples) noexcept
{
    if (bus.hasBeenCleared())
        return;
    for (int c = 0; c < bus.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (bus.getWritePointer (c), gains, numSamples);
}

// Output channel 0 takes the bus's channel 0, every further output channel its channel 1. The
// buffer's clear flag makes the first addition into a clear output a copy.
void addBusToOutput (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& bus, int numSamples)
{
    if (bus.hasBeenCleared() || numSamples <= 0)
        return;
    for (int c = 0; c < out.getNumChannels(); ++c)
        out.addFrom (c, 0, bus, c == 0 ? 0 : 1, 0, numSamples);
}

juce::Reverb::Parameters reverbSettings (float amount) noexcept
{
    juce::Reverb::Parameters settings;
    settings.roomSize = 0.72f;
    settings.damping = 0.45f;
    settings.wetLevel = 0.55f * amount;
    settings.dryLevel = 1.0f - 0.35f * amount;
    settings.width = 1.0f;
    settings.freezeMode = 0.0f;
    return settings;
}

class StageTimer
{
public:
    explicit StageTimer (mixing::StageTimes* t) noexcept
        : times (t), last (t != nullptr ? now() : 0) {}

    void endOf (mixing::StageTimes::Stage stage) noexcept
    {
        if (times == nullptr)
            return;
        const auto now = this->now();
        times->ticks[(size_t) stage] += now - last;
        last = now;
    }

private:
    juce::int64 now() const noexcept
    {
        return times->clock != nullptr ? times->clock() : juce::Time::getHighResolutionTicks();
    }

    mixing::StageTimes* times;
    juce::int64 last;
};
} // namespace

int TonvexProcessor::outputMode() const noexcept
{
    if (!deliverable::hasAudioOutput (kind))
        return 2;
    return juce::jlimit (0, 2, (int) param.midiOut->load (std::memory_order_relaxed));
}

void TonvexProcessor::prepareRendering (double newSampleRate, int maximumBlockSize)
{
    if (!(newSampleRate > 0.0 && std::isfinite (newSampleRate)))
        newSampleRate = 44100.0;
    sampleRate = newSampleRate;
    addVoices();

    // Sample-exact note starts: a note that starts a few samples after another keeps its own
    // sample whatever the block size.
    for (auto* s : { &chordSynth, &melodySynth, &bassSynth, &bassAsChordsSynth })
    {
        s->setCurrentPlaybackSampleRate (newSampleRate);
        s->setMinimumRenderingSubdivisionSize (1, true);
        s->allNotesOff (0, false);
    }

    const int length = std::max (1, maximumBlockSize);
    for (auto* bus : { &bassBus, &chordBus, &melodyBus, &drumBus })
        if (bus->getNumChannels() != busChannels || bus->getNumSamples() != length)
            bus->setSize (busChannels, length);
    envelopeRamp.setSize (1, length);

    for (auto* midi : { &chordsMidi, &bassMidi, &playedMidi, &hostedMidi })
        midi->ensureSize (midiReserveBytes);

    drumSampleRate = newSampleRate;
    mixing::silenceDrumVoices (drumVoices);

    // The reverb starts at the levels of the current setting instead of gliding there from the
    // last ones, so a start after preparing sounds the same every time.
    reverbUnit.setParameters (reverbSettings (param.reverb->load (std::memory_order_relaxed)));
    reverbUnit.setSampleRate (newSampleRate);
    reverbUnit.reset();
}

void TonvexProcessor::renderParts (juce::AudioBuffer<float>& buffer, bool endOfHostBlock)
{
    const juce::ScopedNoDenormals noDenormals;
    StageTimer timer (renderStageTimes);

    const int numSamples = buffer.getNumSamples();
    const int busLength = std::max (1, numSamples); // a block of 0 samples still moves its notes on
    buffer.clear();

    if (!deliverable::hasAudioOutput (kind))
    {
        for (auto* midi : { &chordsMidi, &bassMidi, &melodyMidi, &drumsMidi })
            midi->clear();
        if (endOfHostBlock)
            blockCounter.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    sizeAndClear (chordBus, busLength);
    sizeAndClear (bassBus, busLength);

    const int mode = outputMode();
    takePartMidi (mode, busLength);

    // MIDI only: the built-in instruments stay silent; what sounded at the switch fades out.
    if (mode == 2)
    {
        chordsMidi.clear();
        bassMidi.clear();
        playedMidi.clear();
        if (renderedOutputMode != 2)
            for (auto* s : { &chordSynth, &melodySynth, &bassSynth, &bassAsChordsSynth })
                s->allNotesOff (0, true);
    }
    renderedOutputMode = mode;

    chooseBassSynthesiser();
    renderHostedInstrument (mode, busLength);
    renderVoiceBuses (busLength);
    timer.endOf (mixing::StageTimes::voices);

    applyBassFigureVolume (busLength);
    applyPartLevels (busLength);
    applyChordPatternVolume (busLength);
    timer.endOf (mixing::StageTimes::mix);

    startOrEndPreview (mode, busLength);
    renderMelodyBus (busLength);
    timer.endOf (mixing::StageTimes::voices);

    mixBuses (buffer, numSamples);
    timer.endOf (mixing::StageTimes::mix);

    applyReverb (buffer, numSamples);
    timer.endOf (mixing::StageTimes::reverb);

    renderDrums (buffer, busLength, numSamples);
    timer.endOf (mixing::StageTimes::drums);

    clipAndMeter (buffer, numSamples, endOfHostBlock);
    timer.endOf (mixing::StageTimes::clipAndMeter);

    for (auto* midi : { &chordsMidi, &bassMidi, &melodyMidi, &drumsMidi, &hostedMidi })
        midi->clear();
    renderClock.style = nullptr; // the block's style is valid for this block only
}

void TonvexProcessor::takePartMidi (int mode, int busLength)
{
    // The parts were split by channel once, for the host and the instruments alike (splitParts):
    // the chord and bass synthesisers read their buffers as they are, the composed melody joins the
    // user's playing on the melody synthesiser, and the drum part's note-ons start drum hits. Drum
    // voices play to the end of their sound, so the other drum events matter nothing here.
    // Short messages only: the synthesiser makes a message object of every event it is given, and
    // one of a long message (system exclusive played in) allocates. The host and the devices got
    // the long ones already.
    for (const auto event : playedMidi)
        if (event.numBytes <= 3)
            melodyMidi.addEvent (event.data, event.numBytes, event.samplePosition);
    playedMidi.swapWith (melodyMidi);

    const drums::Kit* kit = drumBank != nullptr ? drumBank->kit ((int) param.drumKit->load (std::memory_order_relaxed)) : nullptr;
    if (mode >= 2 || kit == nullptr)
        return;

    for (const auto event : drumsMidi)
    {
        const bool noteOn = event.numBytes >= 3 && (event.data[0] & 0xF0) == 0x90 && event.data[2] > 0;
        if (!noteOn)
            continue;
        const int sound = mixing::drumNoteSound (event.data[1]);
        if (sound >= 0)
            mixing::startDrumHit (drumVoices, drumRoundRobin, *kit, sound, event.data[2],
                                  juce::jlimit (0, busLength - 1, event.samplePosition));
    }
}

void TonvexProcessor::chooseBassSynthesiser()
{
    // Entry 0 of the bass sound means "the chord instrument": the bass then plays on a synthesiser
    // whose voices follow the chord sound. The one left behind lets its notes ring out.
    const bool useChordSound = (int) param.bassSound->load (std::memory_order_relaxed) == 0;
    if (useChordSound == bassUsesChordSound)
        return;
    (bassUsesChordSound ? bassAsChordsSynth : bassSynth).allNotesOff (0, true);
    bassUsesChordSound = useChordSound;
}

void TonvexProcessor::renderVoiceBuses (int numSamples)
{
    chordSynth.renderNextBlock (chordBus, chordsMidi, 0, numSamples);

    auto& bassInUse = bassUsesChordSound ? bassAsChordsSynth : bassSynth;
    auto& bassResting = bassUsesChordSound ? bassSynth : bassAsChordsSynth;
    bassInUse.renderNextBlock (bassBus, bassMidi, 0, numSamples);
    bassResting.renderNextBlock (bassBus, noMidi, 0, numSamples);
}

mixing::BarGrid TonvexProcessor::barGrid() const noexcept
{
    return { renderClock.position, renderClock.quartersPerSample, renderClock.barLength, barOriginPpq, barOriginIndex };
}

void TonvexProcessor::applyBassFigureVolume (int numSamples)
{
    const int figure = (int) param.bassStyle->load (std::memory_order_relaxed);
    const theory::Pattern* pattern = nullptr;

    if (figure >= 1 && param.chordsOn->load (std::memory_order_relaxed) > 0.5f && transportPlaying.load (std::memory_order_relaxed))
    {
        const auto& candidate = theory::rhythmForMeter (figure - 1, renderClock.barLength, renderClock.beatLength);
        if (!candidate.volumes.empty())
            pattern = &candidate;
    }

    // A settled gain of 1 with no figure volume to follow leaves the bus as it is.
    if (pattern == nullptr && bassBusGain == 1.0f)
        return;

    if (envelopeRamp.getNumSamples() < numSamples)
        envelopeRamp.setSize (1, numSamples, false, false, true);
    float* gains = envelopeRamp.getWritePointer (0);
    mixing::fillStepVolumeRamp (gains, numSamples, bassBusGain, pattern, barGrid(), 1.0f);
    scaleBus (bassBus, gains, numSamples);
}

void TonvexProcessor::applyPartLevels (int numSamples)
{
    // Read as a fraction: a chord velocity of 45 halves the bus, 90 and above leave it whole.
    const float chordLevel = std::min (1.0f, (float) (int) param.velocity->load (std::memory_order_relaxed) / fullLevelVelocity);
    const float bassLevel = std::min (1.0f, param.bassVelocity->load (std::memory_order_relaxed) / fullLevelVelocity);
    scaleBus (chordBus, chordLevel, numSamples);
    scaleBus (bassBus, bassLevel, numSamples);
}

void TonvexProcessor::applyChordPatternVolume (int numSamples)
{
    const auto& style = renderClock.style != nullptr ? *renderClock.style : currentStyle();
    const bool active = transportPlaying.load (std::memory_order_relaxed) && style.chordsHaveVolumes && param.chordsOn->load (std::memory_order_relaxed) > 0.5f;
    const theory::Pattern* pattern = active ? &style.chords : nullptr;

    if (pattern == nullptr && chordPatternGain == 1.0f)
    {
        scaleBus (chordBus, chordBassHeadroom, numSamples);
        scaleBus (bassBus, chordBassHeadroom, numSamples);
        return;
    }

    if (envelopeRamp.getNumSamples() < numSamples)
        envelopeRamp.setSize (1, numSamples, false, false, true);
    float* gains = envelopeRamp.getWritePointer (0);
    mixing::fillStepVolumeRamp (gains, numSamples, chordPatternGain, pattern, barGrid(), chordBassHeadroom);
    scaleBus (chordBus, gains, numSamples);
    scaleBus (bassBus, gains, numSamples);
}

void TonvexProcessor::startOrEndPreview (int mode, int numSamples)
{
    auto addNoteOff = [this]
    {
        playedMidi.addEvent (juce::MidiMessage::noteOff (previewChannel, previewPlaying & 127, (juce::uint8) 0), 0);
    };

    const int posted = previewNote.exchange (-1);
    if (posted >= 0)
    {
        // A new preview ends the one still sounding.
        if (previewPlaying >= 0)
            addNoteOff();
        previewPlaying = posted;
        previewRemaining = (int) (sampleRate * previewSeconds);
        if (mode < 2)
            playedMidi.addEvent (juce::MidiMessage::noteOn (previewChannel, posted & 127, previewVelocity), 0);
    }
    else if (previewPlaying >= 0)
    {
        previewRemaining -= numSamples;
        if (previewRemaining <= 0)
        {
            addNoteOff();
            previewPlaying = -1;
        }
    }
}

void TonvexProcessor::renderMelodyBus (int numSamples)
{
    sizeAndClear (melodyBus, numSamples);
    melodySynth.renderNextBlock (melodyBus, playedMidi, 0, numSamples);
    scaleBus (melodyBus, param.melodyVolume->load (std::memory_order_relaxed) * melodyHeadroom, numSamples);
}

void TonvexProcessor::mixBuses (juce::AudioBuffer<float>& out, int numSamples)
{
    for (const auto* bus : { &chordBus, &bassBus, &melodyBus })
        addBusToOutput (out, *bus, numSamples);
}

void TonvexProcessor::applyReverb (juce::AudioBuffer<float>& out, int numSamples)
{
    reverbUnit.setParameters (reverbSettings (param.reverb->load (std::memory_order_relaxed)));
    reverbUnit.process (out, numSamples);
}

void TonvexProcessor::renderDrums (juce::AudioBuffer<float>& out, int busLength, int numSamples)
{
    sizeAndClear (drumBus, busLength);

    if (!mixing::anyDrumVoicePlays (drumVoices))
        return;

    const auto& kits = drums::kitTable();
    const int kitIndex = juce::jlimit (0, (int) kits.size() - 1, (int) param.drumKit->load (std::memory_order_relaxed));
    const float level = kits[(size_t) kitIndex].level * param.drumVolume->load (std::memory_order_relaxed);

    mixing::renderDrumVoices (drumVoices, drumBus.getWritePointer (0), drumBus.getWritePointer (1), busLength,
                              level, mixing::kitSampleRate / drumSampleRate);
    addBusToOutput (out, drumBus, numSamples);
}

void TonvexProcessor::clipAndMeter (juce::AudioBuffer<float>& out, int numSamples, bool endOfHostBlock)
{
    const bool clear = out.hasBeenCleared();

    if (!clear)
        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            float* samples = out.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                samples[i] = std::tanh (samples[i]);
        }

    // One count per block of the host, however many sections it was played in.
    if (endOfHostBlock)
        blockCounter.fetch_add (1, std::memory_order_relaxed);

    if (out.getNumChannels() > 0)
    {
        const float peak = clear ? 0.0f : out.getMagnitude (0, numSamples);
        outputPeak.store (std::max (peak, 0.9f * outputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    }
}
