/*
 * Passes one sample buffer between two threads under an atomic state. start() sizes the buffer and
 * sets waiting, process() moves to recording at a bar line and at the end to complete or idle, and
 * take() copies the samples out and returns to idle. For each block captureSideChain() gathers the
 * input bus's channels and the host's musical time, and process() mixes them to mono and stores
 * them through feed().
 */
#include "processor/SideChain.h"

#include "processor/PlaybackRules.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace sidechain
{

namespace
{
constexpr double barLineTolerance = 1e-9; // bars
constexpr double movedBackTolerance = 1e-6; // quarter notes
constexpr float levelDecay = 0.97f;
constexpr double shortestAnalysed = 0.5; // seconds of capture

// Clears the audio thread's mark when it leaves the block, whichever way it leaves.
struct BlockMark
{
    explicit BlockMark (std::atomic<int>& f) noexcept : flag (f) { flag.store (1); }
    ~BlockMark() { flag.store (0); }
    std::atomic<int>& flag;
};
} // namespace

bool Capture::start (double sampleRate)
{
    if (state.load() != idle)
        return false;
    // A block that saw the capture active before it went idle may still be running: the buffer
    // changes only once the audio thread has left it.
    while (inBlock.load() != 0)
        std::this_thread::yield();

    if (!(sampleRate > 0.0 && std::isfinite (sampleRate)))
        sampleRate = 44100.0;
    // At 48000 Hz, 48000 / 11025 = 4.35 rounds to 4, so the capture runs at 12000 Hz and 90
    // seconds take 1080000 samples. A rate below the target is kept as it is, with a factor of 1.
    decimation = std::max (1, (int) std::nearbyint (sampleRate / targetRate));
    captureRate = sampleRate / decimation;
    samples.assign ((size_t) (captureRate * bufferSeconds), 0.0f);
    count.store (0);
    bar.store (0);
    stopRequest.store (false);
    sum = 0.0f;
    summed = 0;
    state.store (waiting);
    return true;
}

void Capture::cancel() noexcept
{
    // The exchange succeeds only from waiting, so a recording that began in the meantime goes on.
    int expected = waiting;
    state.compare_exchange_strong (expected, idle);
}

void Capture::finishNow() noexcept
{
    if (state.load() == recording)
        stopRequest.store (true);
}

Status Capture::status() const noexcept
{
    return { state.load(), bar.load(), barsToRecord, level.load() };
}

bool Capture::take (Taken& out)
{
    if (state.load() != complete)
        return false;
    // process() leaves the buffer alone once the state is complete, so the copy needs no lock.
    // Idle is stored only after the copy.
    const auto n = std::min ((size_t) std::max (count.load(), 0), samples.size());
    out.samples.assign (samples.begin(), samples.begin() + (long) n);
    out.rate = captureRate;
    out.tempo = tempo;
    state.store (idle);
    return true;
}

// Averages each group of `decimation` samples into one stored sample. False means that the buffer
// has just filled and must not be fed again.
bool Capture::feed (float mono) noexcept
{
    sum += mono;
    if (++summed < decimation)
        return true;
    const int written = count.load (std::memory_order_relaxed);
    samples[(size_t) written] = sum / (float) decimation;
    sum = 0.0f;
    summed = 0;
    count.store (written + 1);
    return (size_t) written + 1 < samples.size();
}

void Capture::finish() noexcept
{
    // At 11025 Hz a capture needs at least 5513 samples to be complete; a shorter one is dropped
    // and the state returns to idle.
    const int target = (double) count.load() > shortestAnalysed * captureRate ? complete : idle;
    for (int from : { (int) recording, (int) waiting })
    {
        int expected = from;
        if (state.compare_exchange_strong (expected, target))
            return;
    }
}

void Capture::process (const float* const* channels, int numChannels, int numSamples, const BlockTime& time) noexcept
{
    // The mark goes up before the state is read. The other way round, start() could find no mark
    // and resize the buffer while this block still acted on the older state.
    const BlockMark mark (inBlock);
    int now = state.load();
    if (now != waiting && now != recording)
        return;

    const int n = std::max (numSamples, 0);
    const bool mono = numChannels > 0 && channels != nullptr && n > 0;
    const double qps = time.quartersPerSample;
    const double blockEnd = time.position + n * qps;
    const bool timed = time.hasPosition && time.barLength > 0.0 && qps > 0.0;

    // The stop button, or a host that stopped, ends what was recorded so far.
    bool finishing = stopRequest.exchange (false) || (now == recording && !time.playing);

    int from = n; // the first sample fed to the capture
    if (!finishing && now == waiting && time.playing && mono && timed)
    {
        const double line = time.barOrigin + std::ceil ((time.position - time.barOrigin) / time.barLength - barLineTolerance) * time.barLength;
        if (line < blockEnd)
        {
            from = (int) std::clamp (std::llround ((line - time.position) / qps), 0LL, (long long) n - 1);
            startPosition = line;
            tempo = time.tempo;
            count.store (0);
            bar.store (0);
            sum = 0.0f;
            summed = 0;
            int expected = waiting;
            if (!state.compare_exchange_strong (expected, recording))
                return; // cancelled meanwhile
            now = recording;
        }
    }
    else if (!finishing && now == recording)
    {
        // A host that moved back before the recording's first bar line ends it.
        if (timed && startPosition > blockEnd + movedBackTolerance)
            finishing = true;
        else
            from = 0;
    }

    bool full = samples.empty();
    if (mono)
    {
        float peak = 0.0f;
        const float scale = 1.0f / (float) numChannels;
        for (int i = 0; i < n; ++i)
        {
            float m = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                m += channels[c][i];
            m *= scale;
            peak = std::max (peak, std::abs (m));
            if (i >= from && !full && !finishing)
                full = !feed (m);
        }
        level.store (std::max (levelDecay * level.load(), peak));
    }

    if (now == recording && !finishing)
    {
        // Bars are counted from the host's position, not from the samples: a start at 8 and a
        // block end at 40 make 8 bars of 4. A slow tempo can fill the buffer first, as 8 such bars
        // at 20 beats per minute last 96 seconds and the buffer holds 90.
        if (timed)
            bar.store (std::max (0, (int) std::floor ((blockEnd - startPosition) / time.barLength)));
        finishing = full || bar.load() >= barsToRecord;
    }
    if (finishing)
        finish();
}

} // namespace sidechain

//==============================================================================
bool TonvexProcessor::hasSideChainInput() const
{
    return getBusCount (true) > 0 && getChannelCountOfBus (true, 0) > 0;
}

bool TonvexProcessor::startSideChain()
{
    return hasSideChainInput() && sideChain.start (sampleRate);
}

void TonvexProcessor::captureSideChain (const juce::AudioBuffer<float>& buffer, const HostPosition& host) noexcept
{
    constexpr int mostChannels = 8;
    const float* channels[mostChannels] {};
    int numChannels = 0;
    if (auto* bus = getBus (true, 0); bus != nullptr && bus->isEnabled())
        for (int c = 0; c < bus->getNumberOfChannels() && numChannels < mostChannels; ++c)
        {
            const int index = bus->getChannelIndexInProcessBlockBuffer (c);
            if (index >= 0 && index < buffer.getNumChannels())
                channels[numChannels++] = buffer.getReadPointer (index);
        }

    sidechain::BlockTime time;
    time.playing = host.hasPosition && host.playing;
    time.hasPosition = host.hasPpq;
    time.position = host.ppq;
    // Without a host tempo the parameter's value stands in. At 120 beats per minute and 48000 Hz
    // the next line gives 1/24000 quarter note per sample.
    time.tempo = playback::limitedTempo (host.hasTempo ? host.bpm : (double) param.tempo->load());
    time.quartersPerSample = time.tempo / (sampleRate * 60.0);
    time.barOrigin = host.hasLastBarStart ? host.lastBarStart : 0.0;
    time.barLength = playback::metreFor ((int) param.timeSig->load(), hostTimeSigNumerator.load(), hostTimeSigDenominator.load()).barLen;
    sideChain.process (channels, numChannels, buffer.getNumSamples(), time);
}
