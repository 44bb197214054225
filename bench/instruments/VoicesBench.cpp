/*
 * Finds how many times faster than real time sixteen held notes can be rendered for different
 * sound rows. Each benchmark passes a row to renderVoices, which builds its own synthesiser,
 * starts the notes and puts its stopwatch around the block loop alone. The synthesised rows pass
 * no bank. The sampled case must first write a pack, open it and wait for the bank to load the row
 * before it joins the same path.
 */
#include "instruments/SampleBank.h"
#include "instruments/SamplesPack.h"
#include "instruments/SamplesPackWriter.h"
#include "instruments/SynthVoice.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace voicesbench
{
namespace
{
constexpr double benchRate = 48000.0;
constexpr double renderedSeconds = 10.0;
constexpr int blockSize = 512;
constexpr int voiceCount = 16;

// Renders 16 held notes of one table row for 10 s of audio in blocks of 512 samples and reports
// how many times faster than real time that is ("realtime" counter).
void renderVoices (benchmark::State& state, int row, const synth::SampleBank* bank)
{
    // The voices are given this atomic's address, so it is declared before the synthesiser: locals
    // are destroyed in reverse order and the voices go first.
    std::atomic<float> parameter { (float) row };
    juce::Synthesiser synthesiser;

    // The synthesiser owns the voices it is given. There is one for each held note, so no note has
    // to steal another's voice.
    for (int i = 0; i < voiceCount; ++i)
        synthesiser.addVoice (new synth::Voice (&parameter, bank, 0));

    synthesiser.addSound (new synth::Sound());
    synthesiser.setCurrentPlaybackSampleRate (benchRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // 10 * 48000 / 512 is 937.5, which the cast cuts to 937 blocks.
    const int blocks = (int) (renderedSeconds * benchRate / blockSize);
    double seconds = 0.0;

    for (auto _ : state)
    {
        // Sixteen different pitches, 40 to 85 in steps of three. They start before the stopwatch,
        // so the realtime counter leaves out the cost of note starts.
        for (int i = 0; i < voiceCount; ++i)
            synthesiser.noteOn (1, 40 + 3 * i, 0.8f);

        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < blocks; ++b)
        {
            // Synthesiser rendering adds to what the buffer holds, so without this the blocks
            // would pile up on each other.
            buffer.clear();
            synthesiser.renderNextBlock (buffer, {}, 0, blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        // False asks for a stop without a release tail, so the next iteration finds its voices
        // free.
        synthesiser.allNotesOff (0, false);
    }

    // The stopwatch sums all iterations, so the audio length is multiplied by their number: 4
    // iterations in 0.5 s give 80. The test avoids dividing by zero.
    state.counters["realtime"] = benchmark::Counter (seconds > 0.0 ? renderedSeconds * (double) state.iterations() / seconds : 0.0);
    state.counters["voices"] = voiceCount;
}

// One synthesised-only row per category; the sampled path reads the flute from a generated pack.
void BM_Voices_Piano (benchmark::State& s) { renderVoices (s, 17, nullptr); }
void BM_Voices_ElectricPiano (benchmark::State& s) { renderVoices (s, 18, nullptr); }
void BM_Voices_Pad (benchmark::State& s) { renderVoices (s, 19, nullptr); }
void BM_Voices_Strings (benchmark::State& s) { renderVoices (s, 20, nullptr); }
void BM_Voices_Organ (benchmark::State& s) { renderVoices (s, 21, nullptr); }
void BM_Voices_Pluck (benchmark::State& s) { renderVoices (s, 22, nullptr); }
void BM_Voices_Lead (benchmark::State& s) { renderVoices (s, 23, nullptr); }
void BM_Voices_ReedPiano (benchmark::State& s) { renderVoices (s, 4, nullptr); }
void BM_Voices_VintageSupersaw (benchmark::State& s) { renderVoices (s, 36, nullptr); } // seven unison voices
void BM_Voices_VintageJunoPad (benchmark::State& s) { renderVoices (s, 24, nullptr); }
void BM_Voices_Fm (benchmark::State& s) { renderVoices (s, 32, nullptr); }

void BM_Voices_Sampled (benchmark::State& state)
{
    constexpr int fluteRow = 10;
    // Made afresh for each run (outside the timed part), so nothing outlives the framework's leak checks.
    synth::SamplePack pack;
    // Deletes its file when destroyed, so it has to stay in scope until the render is over.
    juce::TemporaryFile file (".samples");

    {
        synth::SamplesPackWriter writer;

        // A sample every three semitones from 24 to 96, 25 in all.
        for (int note = 24; note <= 96; note += 3)
        {
            juce::AudioBuffer<float> tone (1, (int) (2.0 * 44100.0)); // long enough to loop
            // Equal temperament around note 69 at 440 Hz: note 57 is 12 semitones lower and gives
            // 220 Hz.
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) * i / 44100.0));
            writer.add ("flute_" + std::to_string (note) + "_ogg", synth::SamplesPackWriter::encodeOggVorbis (tone, 44100.0, 0));
        }

        writer.writeToFile (file.getFile());
        pack.open (file.getFile());
    }

    synth::SampleBank bank (&pack);
    int owner = 0;
    // The address of owner identifies this client, and removeClient is given the same address
    // later. The callback names the flute row as the one wanted.
    bank.addClient (&owner, { []
                              { return fluteRow; } });

    // Rendering before the set is there would not measure the sampled path, so this thread polls
    // until it appears.
    while (bank.loadedSet (fluteRow) == nullptr)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    renderVoices (state, fluteRow, &bank);
    bank.removeClient (&owner);
}

BENCHMARK (BM_Voices_Piano)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_ElectricPiano)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Pad)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Strings)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Organ)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Pluck)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Lead)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_ReedPiano)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_VintageSupersaw)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_VintageJunoPad)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Fm)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Voices_Sampled)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace voicesbench
