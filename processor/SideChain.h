#pragma once

// The side-chain capture: eight bars of the host track sent to the processor's input bus, taken from
// the first bar line after the request while the host plays, mixed to mono and decimated to about
// 11025 Hz for the chord analysis. Only a build whose processor declares an input bus can feed it;
// the shipped deliverables declare none.
//
// Threads: the audio thread runs process() once per block. The message thread starts a capture,
// cancels or ends it, reads its status and takes the finished samples. The sample buffer is sized by
// start() on the message thread, and only after the audio thread has left every block that could
// still use it; the audio thread never allocates, locks or waits.

#include <atomic>
#include <cstddef>
#include <vector>

namespace sidechain
{

enum State : int
{
    idle = 0,
    waiting = 1, // for the next bar line while the host plays
    recording = 2,
    complete = 3 // samples ready for the analysis
};

/** Where a block lies in the host's musical time. */
struct BlockTime
{
    bool playing = false; // the host's transport plays
    bool hasPosition = false; // the host gave its position
    double position = 0.0; // quarter notes at the block's first sample
    double quartersPerSample = 0.0;
    double barOrigin = 0.0; // the host's last bar start; 0 when it gives none
    double barLength = 4.0; // quarter notes
    double tempo = 120.0; // beats per minute, 20..400
};

/** What the panel shows of a capture. */
struct Status
{
    int state = idle;
    int bar = 0; // whole bars recorded
    int bars = 0; // bars to record
    float level = 0.0f; // decaying input peak
};

/** A finished capture, handed over for the analysis. */
struct Taken
{
    std::vector<float> samples;
    double rate = 0.0; // samples per second
    double tempo = 0.0; // the host's tempo at the start of the recording
};

class Capture
{
public:
    static constexpr int barsToRecord = 8;
    static constexpr double bufferSeconds = 90.0;
    static constexpr double targetRate = 11025.0;

    //==========================================================================
    // Message thread.

    /** Prepares a capture at the processor's sample rate and waits for the next bar line. False, and
        nothing changes, while a capture waits, records, or waits for its analysis. */
    bool start (double sampleRate);
    /** A capture that waits for its bar line goes back to idle. */
    void cancel() noexcept;
    /** A recording ends with the next block (and is analysed when it holds more than half a second). */
    void finishNow() noexcept;
    Status status() const noexcept;
    /** A complete capture's samples; the capture is idle afterwards. False when none is complete. */
    bool take (Taken& out);

    /** The decimation factor, capture rate and buffer length that start() chose. */
    int factor() const noexcept { return decimation; }
    double rate() const noexcept { return captureRate; }
    size_t capacity() const noexcept { return samples.size(); }

    //==========================================================================
    // Audio thread.

    /** One block of the input bus's channels (none when the processor has no input). */
    void process (const float* const* channels, int numChannels, int numSamples, const BlockTime& time) noexcept;

private:
    void finish() noexcept;
    bool feed (float mono) noexcept;

    std::atomic<int> state { idle };
    std::atomic<bool> stopRequest { false };
    std::atomic<int> count { 0 }, bar { 0 };
    std::atomic<float> level { 0.0f };
    std::atomic<int> inBlock { 0 }; // the audio thread is inside process()

    // Written by start() while no block runs, then by the audio thread alone until the capture is complete.
    std::vector<float> samples;
    int decimation = 4;
    double captureRate = targetRate;
    double tempo = 120.0;
    double startPosition = 0.0; // quarter notes of the first recorded bar line
    float sum = 0.0f;
    int summed = 0;
};

} // namespace sidechain
