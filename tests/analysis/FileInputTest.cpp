// Files as the analysis reads them: which files a drop picks, decoding and averaging down, the FFmpeg
// containers, the MP3 fallback, MIDI notes, tempo and rendering, and damaged files.

#include "analysis/FileInput.h"

#include "tests/analysis/AudioFiles.h"
#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

namespace fileinputtest
{
using namespace audiochords;

namespace
{
// The folder stays between runs and is shared by all tests here. Several write the same name, such
// as rate.wav, once per case, so each writes its file just before reading it and the cases must
// not run at the same time.
juce::File workFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("analysis-input");
    folder.createDirectory();
    return folder;
}

// Zero crossings upwards per second: the frequency of a plain sine.
double crossingRate (const std::vector<float>& x, double rate)
{
    // Counts steps from below zero to zero or above and divides by the length in seconds. A
    // partial period at the ends can shift the count by about one, so one second of 440 Hz may
    // read 439; the tolerance of 3 Hz in the tests covers that. x must not be empty, as its size
    // is the divisor.
    int ups = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            ++ups;
    return ups * rate / (double) x.size();
}

// Squares are summed in double to keep small terms, and an empty vector gives 0 instead of a
// division by zero.
double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}
} // namespace

//==============================================================================
struct PickCase
{
    // Becomes the test's name through camelName, so it must stay distinct within its suite: gtest
    // refuses duplicate parameter names.
    const char* name;
    std::vector<const char*> paths;
    const char* picked; // "" when none
};
// gtest finds this overload through the namespace of its argument and uses it to describe a
// failing case, so it has to stay in the same namespace as PickCase.
void PrintTo (const PickCase& c, std::ostream* os) { *os << c.name; }
class AnalysableFile : public ::testing::TestWithParam<PickCase>
{
};

// No file is created for these paths, so the choice has to rest on the names and their order. The
// cases ask for extensions to match in either letter case, and for a bare "wav" without a dot to
// be passed over.
TEST_P (AnalysableFile, IsTheFirstAudioOrMidiFileInListOrder)
{
    juce::StringArray paths;
    for (auto* p : GetParam().paths)
        paths.add (p);
    // A default juce::File has an empty path, which is how "nothing found" compares equal to the
    // "" in the table.
    EXPECT_EQ (findAnalysableFile (paths).getFullPathName(), juce::String (GetParam().picked));
}

INSTANTIATE_TEST_SUITE_P (Analysis, AnalysableFile,
                          ::testing::Values (PickCase { "text then capital WAV", { "/m/notes.txt", "/m/X.WAV" }, "/m/X.WAV" },
                                             PickCase { "text only", { "/m/notes.txt", "/m/a.pdf" }, "" },
                                             PickCase { "two audio files", { "/m/b.flac", "/m/a.wav" }, "/m/b.flac" },
                                             PickCase { "midi kinds", { "/m/a.doc", "/m/song.SMF", "/m/b.mid" }, "/m/song.SMF" },
                                             PickCase { "every audio extension counts", { "/m/a.caf" }, "/m/a.caf" },
                                             PickCase { "m4a and aac", { "/m/x", "/m/a.M4a", "/m/b.aac" }, "/m/a.M4a" },
                                             PickCase { "aiff and ogg", { "/m/a.aiff", "/m/b.ogg" }, "/m/a.aiff" },
                                             PickCase { "no extension", { "/m/wav" }, "" },
                                             PickCase { "empty list", {}, "" }),
                          [] (const auto& info)
                          { return analysistest::camelName (info.param.name); });

//==============================================================================
TEST (AnalysisDecimation, TheFactorIsTheNearestWholeRatioToTheAnalysisRate)
{
    // The ratio to 11025 is rounded and kept at 1 or more: 96000 / 11025 = 8.71 gives 9, 32000
    // gives 2.90 and so 3, 16000 gives 1.45 and so 1, and 8000 gives 0.73, also 1.
    const std::vector<std::pair<double, int>> cases { { 44100.0, 4 }, { 48000.0, 4 }, { 96000.0, 9 }, { 16000.0, 1 }, { 32000.0, 3 }, { 11025.0, 1 }, { 8000.0, 1 }, { 22050.0, 2 } };
    for (const auto& [rate, factor] : cases)
        EXPECT_EQ (decimationFactor (rate), factor) << rate;
}

TEST (AnalysisDecoding, AStereoFileBecomesTheMeanOfItsChannelsAveragedByTheFactor)
{
    // Left and right differ, and every frame differs, so a wrong mix or grouping shows.
    const auto file = workFolder().getChildFile ("ramp.wav");
    constexpr double rate = 44100.0;
    // Each channel is a ramp that restarts every 1000 frames, the right one inverted at half the
    // level. The mean of the two is a quarter of the ramp's value v: 0.5 * (v - 0.5 * v).
    ASSERT_TRUE (analysistest::writeAudio (
        file, rate, 2, (juce::int64) (10 * rate),
        [] (juce::int64 f, int c)
        { return (float) ((f % 1000) / 2000.0) * (c == 0 ? 1.0f : -0.5f); },
        24));
    auto reader = openAudioFile (file);
    ASSERT_NE (reader, nullptr);
    const auto in = decodeAudio (*reader);
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    EXPECT_EQ (in.rate, 11025.0);
    // 441000 frames in groups of 4 leave no remainder, so the count is exact.
    ASSERT_EQ (in.samples.size(), (size_t) (10 * 11025));
    // The chosen outputs are the first two, the pair around the ramp's restart and the last.
    // Output 249 averages frames 996 to 999, near the top of the ramp, and 250 averages 1000 to
    // 1003, back at the bottom; a grouping shifted by one frame would mix the two.
    for (size_t k : { (size_t) 0, (size_t) 1, (size_t) 249, (size_t) 250, (size_t) 110249 })
    {
        double expected = 0.0;
        for (size_t f = 4 * k; f < 4 * k + 4; ++f)
            expected += 0.5 * ((double) (f % 1000) / 2000.0) * (1.0 - 0.5);
        EXPECT_NEAR (in.samples[k], expected / 4.0, 2e-6) << k;
    }
}

struct RateCase
{
    const char* name;
    double rate;
    // The file's rate divided by the whole factor, so it is not 11025 for each input and may be a
    // fraction: 32000 / 3 = 10666.67 Hz.
    double analysisRate;
};
void PrintTo (const RateCase& c, std::ostream* os) { *os << c.name; }
class AnalysisRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (AnalysisRates, AFileRateGivesItsAnalysisRate)
{
    const auto& c = GetParam();
    const auto file = workFolder().getChildFile ("rate.wav");
    // As many frames as the rate, so the file lasts one second.
    ASSERT_TRUE (analysistest::writeAudio (file, c.rate, 1, (juce::int64) c.rate, analysistest::sine (440.0, c.rate)));
    const auto in = readForAnalysis (file);
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    EXPECT_DOUBLE_EQ (in.rate, c.analysisRate);
    // The cast drops the fraction: 32000 frames in groups of 3 give 10666 samples, and the two
    // frames left over make no sample of their own.
    EXPECT_EQ (in.samples.size(), (size_t) (c.rate / decimationFactor (c.rate)));
    // The pitch is measured with the rate the reader reports, so a wrong factor or a wrong rate
    // would move it away from 440 Hz.
    EXPECT_NEAR (crossingRate (in.samples, in.rate), 440.0, 3.0);
    // The name hint is the file name without its extension. Sound files give no tempo and claim no
    // bar grid; the MIDI tests below expect the opposite.
    EXPECT_EQ (in.hints.name, "rate");
    EXPECT_EQ (in.hints.tempo, 0.0);
    EXPECT_FALSE (in.hints.tempoExact);
    EXPECT_FALSE (in.hints.gridFromZero);
}

INSTANTIATE_TEST_SUITE_P (Analysis, AnalysisRates,
                          ::testing::Values (RateCase { "16 kHz keeps its rate", 16000.0, 16000.0 },
                                             RateCase { "32 kHz is averaged by 3", 32000.0, 32000.0 / 3.0 },
                                             RateCase { "48 kHz gives 12 kHz", 48000.0, 12000.0 },
                                             RateCase { "96 kHz is averaged by 9", 96000.0, 96000.0 / 9.0 }),
                          [] (const auto& info)
                          { return analysistest::camelName (info.param.name); });

TEST (AnalysisDecoding, LengthRules)
{
    constexpr double rate = 11025.0;
    const auto shortFile = workFolder().getChildFile ("short.wav");
    // 0.29 s is 3197 samples. The same code must come from reading alone and from the whole
    // analysis, which shows that analyseFile passes a reading error on.
    ASSERT_TRUE (analysistest::writeAudio (shortFile, rate, 1, (juce::int64) (0.29 * rate), analysistest::sine (220.0, rate)));
    EXPECT_EQ (readForAnalysis (shortFile).error, "short");
    EXPECT_EQ (analyseFile (shortFile).error, "short");

    const auto longFile = workFolder().getChildFile ("long.wav");
    // At 11025 Hz the factor is 1, so samples equal frames and the cut is visible exactly: 240 *
    // 11025 = 2646000.
    ASSERT_TRUE (analysistest::writeAudio (longFile, rate, 1, (juce::int64) (241 * rate), analysistest::sine (220.0, rate)));
    EXPECT_EQ (readForAnalysis (longFile).samples.size(), (size_t) (240 * rate)) << "only the first 240 s are read";
}

TEST (AnalysisDecoding, ARateNobodyRecordsAtIsRefused)
{
    // A WAV header is outside input: its rate is believed only within 1 kHz..768 kHz.
    for (const juce::uint32 rate : { 500u, 1000000u, 0u })
    {
        // The header is built by hand so that it can state any rate. OutputStream::writeInt and
        // writeShort write little-endian, as WAV requires.
        juce::MemoryOutputStream wav;
        const int frames = 4000;
        wav.write ("RIFF", 4);
        // The RIFF size counts what follows it: 36 bytes of header and the samples at 2 bytes
        // each.
        wav.writeInt (36 + frames * 2);
        wav.write ("WAVEfmt ", 8);
        // A format chunk of 16 bytes: PCM (1), one channel, the rate, bytes per second, 2 bytes
        // per frame and 16 bits per sample. The bytes per second follow the odd rate, so the
        // header agrees with itself and the rate is what stands out.
        wav.writeInt (16);
        wav.writeShort (1);
        wav.writeShort (1);
        wav.writeInt ((int) rate);
        wav.writeInt ((int) rate * 2);
        wav.writeShort (2);
        wav.writeShort (16);
        wav.write ("data", 4);
        wav.writeInt (frames * 2);
        for (int i = 0; i < frames; ++i)
            wav.writeShort ((short) (8000 * std::sin (i * 0.1)));
        const auto file = workFolder().getChildFile ("odd-rate.wav");
        ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));
        // At 1000000 Hz the 4000 frames last 4 ms, yet the answer is "format" and not "short": the
        // rate is judged before the length.
        EXPECT_EQ (analyseFile (file).error, "format") << rate;
    }
}

TEST (AnalysisDecoding, NoReaderGivesFormat)
{
    // The extension gets the file as far as a reader, and the content then fails to open.
    const auto text = workFolder().getChildFile ("not-audio.wav");
    ASSERT_TRUE (text.replaceWithText ("these are words, not sound\n"));
    EXPECT_EQ (analyseFile (text).error, "format");
    // A missing file gives the same code as an unreadable one, on the audio path and on the MIDI
    // path alike. Nothing here may create files with these two names in the shared folder.
    EXPECT_EQ (analyseFile (workFolder().getChildFile ("missing.flac")).error, "format");
    EXPECT_EQ (analyseFile (workFolder().getChildFile ("missing.mid")).error, "format");
}

//==============================================================================
struct ContainerCase
{
    const char* name;
    const char* extension;
    std::vector<const char*> ffmpegOptions; // empty: written by the framework
};
void PrintTo (const ContainerCase& c, std::ostream* os) { *os << c.name; }
class AnalysisContainers : public ::testing::TestWithParam<ContainerCase>
{
};

TEST_P (AnalysisContainers, ReadsASineAtItsPitchAndLength)
{
    const auto& c = GetParam();
    constexpr double rate = 44100.0, seconds = 3.0;
    // Written in the ffmpeg branch only, as the input of the conversion; the other formats are
    // written directly to the file under test.
    const auto source = workFolder().getChildFile ("sine-source.wav");
    const auto file = workFolder().getChildFile (juce::String ("sine.") + c.extension);
    if (c.ffmpegOptions.empty())
        ASSERT_TRUE (analysistest::writeAudio (file, rate, 2, (juce::int64) (seconds * rate), analysistest::sine (330.0, rate)));
    else
    {
        // Runs the external ffmpeg command, so these cases fail on a machine without it; they are
        // not skipped.
        ASSERT_TRUE (analysistest::writeAudio (source, rate, 2, (juce::int64) (seconds * rate), analysistest::sine (330.0, rate)));
        juce::StringArray options;
        for (auto* o : c.ffmpegOptions)
            options.add (o);
        ASSERT_TRUE (analysistest::convertWithFfmpeg (source, file, options)) << "the ffmpeg command (Debian's ffmpeg package)";
    }
    const auto in = readForAnalysis (file);
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    EXPECT_EQ (in.rate, 11025.0);
    // Lossy coders add or drop a frame or two of padding at the ends.
    EXPECT_NEAR ((double) in.samples.size() / in.rate, seconds, 0.1);
    // Leaves out 2000 samples, 0.18 s, at each end, where coder padding and the edges of the tone
    // would disturb pitch and level. The file is about 33000 samples long, so plenty remains.
    const std::vector<float> middle (in.samples.begin() + 2000, in.samples.end() - 2000);
    EXPECT_NEAR (crossingRate (middle, in.rate), 330.0, 3.0);
    // A sine with a peak of 0.5 has an rms of 0.354. Averaging four samples hardly lowers a tone
    // of 330 Hz, so a clear drop would mean that the channels or the scaling are wrong.
    EXPECT_NEAR (rms (middle), 0.5 / std::sqrt (2.0), 0.05);
}

INSTANTIATE_TEST_SUITE_P (Analysis, AnalysisContainers,
                          ::testing::Values (ContainerCase { "WAV", "wav", {} },
                                             ContainerCase { "AIFF", "aiff", {} },
                                             ContainerCase { "FLAC", "flac", {} },
                                             ContainerCase { "Ogg Vorbis", "ogg", {} },
                                             ContainerCase { "MP3", "mp3", { "-c:a", "libmp3lame", "-b:a", "192k" } },
                                             ContainerCase { "M4A", "m4a", { "-c:a", "aac", "-b:a", "192k" } },
                                             ContainerCase { "AAC", "aac", { "-c:a", "aac", "-b:a", "192k" } },
                                             ContainerCase { "CAF with ALAC", "caf", { "-c:a", "alac" } },
                                             ContainerCase { "CAF with PCM", "caf", { "-c:a", "pcm_s16le" } }),
                          [] (const auto& info)
                          { return analysistest::camelName (info.param.name); });

TEST (AnalysisFfmpeg, AFileThatClaimsAnotherContainerIsNotFollowed)
{
    // A playlist saved as .m4a names another file: it is refused, not read.
    const auto target = workFolder().getChildFile ("target.wav");
    // The named file exists and can be read, so following the playlist would give two seconds of
    // sound and no error. That makes "format" proof that the reference was not followed, and not
    // just a sign of a missing target.
    ASSERT_TRUE (analysistest::writeAudio (target, 44100.0, 1, 44100 * 2, analysistest::sine (440.0, 44100.0)));
    const auto playlist = workFolder().getChildFile ("playlist.m4a");
    ASSERT_TRUE (playlist.replaceWithText ("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + target.getFullPathName() + "\n#EXT-X-ENDLIST\n"));
    const auto concat = workFolder().getChildFile ("concat.caf");
    // The same check with the list format of ffmpeg's concat demuxer, under an extension that the
    // CAF cases above do read.
    ASSERT_TRUE (concat.replaceWithText ("ffconcat version 1.0\nfile '" + target.getFullPathName() + "'\n"));
    EXPECT_EQ (analyseFile (playlist).error, "format");
    EXPECT_EQ (analyseFile (concat).error, "format");
}

// Raw AAC streams joined one after another change their channel count or rate partway; a drop of
// such a file is read at the shape it opened with, both parts heard, and nothing written past the
// reader's buffers.
struct JoinedStreamCase
{
    const char* name;
    // The shape of the first part is the one the reader reports and keeps to the end; the second
    // part has to be fitted to it.
    int firstChannels;
    double firstRate;
    int secondChannels;
    double secondRate;
};
void PrintTo (const JoinedStreamCase& c, std::ostream* os) { *os << c.name; }
class AnalysisFfmpegJoined : public ::testing::TestWithParam<JoinedStreamCase>
{
};

TEST_P (AnalysisFfmpegJoined, ReadsBothPartsAtTheOpenedShape)
{
    const auto& c = GetParam();
    constexpr double seconds = 2.0, firstPitch = 330.0, secondPitch = 440.0;
    // Raw AAC from ffmpeg is a run of ADTS frames, each with its own header for rate and channels,
    // so two streams appended byte by byte are again a stream that can be decoded.
    juce::MemoryBlock joined;
    for (const auto& [channels, rate, pitch] : { std::tuple { c.firstChannels, c.firstRate, firstPitch }, std::tuple { c.secondChannels, c.secondRate, secondPitch } })
    {
        const auto source = workFolder().getChildFile ("part.wav");
        const auto part = workFolder().getChildFile ("part.aac");
        // Both parts go through the same two file names, so the bytes have to be loaded before the
        // next pass writes over them.
        ASSERT_TRUE (analysistest::writeAudio (source, rate, channels, (juce::int64) (seconds * rate), analysistest::sine (pitch, rate)));
        ASSERT_TRUE (analysistest::convertWithFfmpeg (source, part, { "-c:a", "aac", "-b:a", "64k" })) << "the ffmpeg command (Debian's ffmpeg package)";
        juce::MemoryBlock bytes;
        ASSERT_TRUE (part.loadFileAsData (bytes));
        joined.append (bytes.getData(), bytes.getSize());
    }
    const auto file = workFolder().getChildFile ("joined.aac");
    ASSERT_TRUE (file.replaceWithData (joined.getData(), joined.getSize()));

    auto reader = openAudioFile (file);
    ASSERT_NE (reader, nullptr);
    // Checked before decoding: the reader has to announce the first part's shape, since its
    // buffers and the caller's are sized from it.
    EXPECT_EQ (reader->numChannels, (unsigned int) c.firstChannels);
    EXPECT_EQ (reader->sampleRate, c.firstRate);
    const auto in = decodeAudio (*reader);
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    // The length of a raw AAC stream is estimated from its bit rate (the same in both parts), so it is
    // near, not exact.
    EXPECT_NEAR ((double) in.samples.size() / in.rate, 2.0 * seconds, 0.3);
    const auto window = [&] (double from, double to)
    {
        // The end is clamped to the samples there are and the start to the end, so a stream whose
        // estimated length falls short gives a shorter or empty window, not one past the data.
        const auto end = std::min (in.samples.size(), (size_t) (to * in.rate));
        const auto start = std::min (end, (size_t) (from * in.rate));
        return std::vector<float> (in.samples.begin() + (std::ptrdiff_t) start, in.samples.begin() + (std::ptrdiff_t) end);
    };
    // The first window spans 0.3 s to 1.7 s and the second 2.3 s to 3.5 s. The gaps keep the joint
    // out of both, and the second stops early because the length may be up to 0.3 s short.
    const auto first = window (0.3, 1.7), second = window (seconds + 0.3, seconds + 1.5);
    EXPECT_NEAR (crossingRate (first, in.rate), firstPitch, 3.0);
    // Shows that a change of rate is converted: 48000 Hz data taken as 44100 Hz would sound at 404
    // Hz, far outside the tolerance.
    EXPECT_NEAR (crossingRate (second, in.rate), secondPitch, 3.0);
    // Only a floor, as the level may change when channels are mixed or copied; a part that was
    // dropped or left silent falls below it.
    EXPECT_GT (rms (first), 0.15);
    EXPECT_GT (rms (second), 0.15);
}

INSTANTIATE_TEST_SUITE_P (Analysis, AnalysisFfmpegJoined,
                          ::testing::Values (JoinedStreamCase { "mono then stereo", 1, 44100.0, 2, 44100.0 },
                                             JoinedStreamCase { "stereo then mono", 2, 44100.0, 1, 44100.0 },
                                             JoinedStreamCase { "mono then stereo at a higher rate", 1, 44100.0, 2, 48000.0 },
                                             JoinedStreamCase { "stereo then mono at a lower rate", 2, 48000.0, 1, 22050.0 }),
                          [] (const auto& info)
                          { return analysistest::camelName (info.param.name); });

//==============================================================================
namespace
{
// Builds just the ten-byte ID3v2 header; the caller adds the body. The size is stored in four
// bytes of 7 bits with the top bit clear and does not count the header itself: 1000 = 7 * 128 +
// 104 is written as 00 00 07 68, and the whole tag takes 1010 bytes.
juce::MemoryBlock id3Tag (int declaredSize)
{
    juce::MemoryOutputStream tag;
    tag.write ("ID3", 3);
    tag.writeByte (4);
    tag.writeByte (0);
    tag.writeByte (0);
    for (int shift : { 21, 14, 7, 0 })
        tag.writeByte ((char) ((declaredSize >> shift) & 0x7f));
    return tag.getMemoryBlock();
}
} // namespace

TEST (AnalysisMp3, TheFrameSearchStartsAfterATagThatFitsTheFile)
{
    juce::MemoryOutputStream data;
    data.write (id3Tag (1000).getData(), 10);
    // A sync is 0xff followed by a byte whose top three bits are set. One is planted at 500, where
    // a search that ignores the tag would stop, and one at 1005, where a search that forgets the
    // ten header bytes would stop. The one at 1012 is the first after the tag.
    for (int i = 10; i < 1500; ++i)
        data.writeByte ((char) (i == 500 || i == 1005 ? 0xff : i == 501 || i == 1006 ? 0xe2
                                    : i == 1012                                      ? 0xff
                                    : i == 1013                                      ? 0xfb
                                                                                     : 0x11));
    {
        juce::MemoryInputStream in (data.getData(), data.getDataSize(), false);
        EXPECT_EQ (mp3FrameStart (in), 1012) << "a sync inside the 1010 bytes of the tag does not count";
    }
    {
        // A tag that declares more than the file holds.
        juce::MemoryOutputStream damaged;
        damaged.write (id3Tag (100000).getData(), 10);
        // Each 0xff followed by another has all the sync bits set, yet -1 is expected: such a run
        // must not count as the start of a frame.
        damaged.writeRepeatedByte ((char) 0xff, 400);
        juce::MemoryInputStream in (damaged.getData(), damaged.getDataSize(), false);
        EXPECT_EQ (mp3FrameStart (in), -1);
    }
    {
        // No tag: the first sync from the start, also across the pieces the search reads.
        juce::MemoryOutputStream untagged;
        // The two sync bytes lie at 65535 and 65536, on either side of a 64 KiB boundary. A search
        // that looks at each piece alone, without carrying over its last byte, would miss them.
        untagged.writeRepeatedByte (0x00, 65535);
        untagged.writeByte ((char) 0xff);
        untagged.writeByte ((char) 0xf3);
        juce::MemoryInputStream in (untagged.getData(), untagged.getDataSize(), false);
        EXPECT_EQ (mp3FrameStart (in), 65535);
    }
    {
        juce::MemoryOutputStream none;
        // No byte is 0xff, so the search runs to the end of the data and has to report that there
        // is nothing.
        none.writeRepeatedByte (0x7f, 3000);
        juce::MemoryInputStream in (none.getData(), none.getDataSize(), false);
        EXPECT_EQ (mp3FrameStart (in), -1);
    }
}

TEST (AnalysisMp3, AFileWithJunkBeforeItsFramesIsReadFromTheFirstSync)
{
    constexpr double rate = 44100.0;
    const auto source = workFolder().getChildFile ("mp3-source.wav");
    const auto clean = workFolder().getChildFile ("clean.mp3");
    ASSERT_TRUE (analysistest::writeAudio (source, rate, 1, (juce::int64) (2 * rate), analysistest::sine (440.0, rate)));
    // Written without an ID3 tag or a Xing header, so the file begins with an ordinary frame and
    // the tag added below is the only one.
    ASSERT_TRUE (analysistest::convertWithFfmpeg (source, clean, { "-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "0" }));
    juce::MemoryBlock frames;
    ASSERT_TRUE (clean.loadFileAsData (frames));

    // A tag of 1000 bytes full of junk that looks nothing like audio, then the frames.
    juce::MemoryOutputStream damaged;
    damaged.write (id3Tag (1000).getData(), 10);
    // 0x55 cannot begin a sync, so the first one lies at byte 1010, where the real frames start.
    damaged.writeRepeatedByte ((char) 0x55, 1000);
    damaged.write (frames.getData(), frames.getSize());
    const auto file = workFolder().getChildFile ("tagged.mp3");
    ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getDataSize()));

    const auto in = readForAnalysis (file);
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    // Encoder padding lengthens the sound a little, hence the tolerance in length and the 2000
    // samples cut from each end for the pitch.
    EXPECT_NEAR ((double) in.samples.size() / in.rate, 2.0, 0.1);
    EXPECT_NEAR (crossingRate (std::vector<float> (in.samples.begin() + 2000, in.samples.end() - 2000), in.rate), 440.0, 3.0);
}

//==============================================================================
// MIDI files

namespace
{
// The tempo is in microseconds per quarter note, and 0 leaves the file without a tempo event from
// the helper. EXPECT_TRUE is used because the ASSERT macros return without a value and do not
// compile in a function that returns one.
juce::File midiFile (const char* name, int tempo, const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    const auto file = workFolder().getChildFile (name);
    EXPECT_TRUE (analysistest::writeMidi (file, tempo, events));
    return file;
}

// Calls the note reader directly, so a test sees the notes and the file tempo before any rendering
// or length rule of the analysis is applied.
FileInput readMidi (const juce::File& file)
{
    juce::FileInputStream stream (file);
    return readMidiNotes (stream);
}
} // namespace

struct TempoCase
{
    const char* name;
    int microsecondsPerQuarter; // 0: none
    int tempoTick; // where the tempo event lies
    // In beats per minute; 0 stands for a file that states no tempo at its start.
    double tempo;
};
void PrintTo (const TempoCase& c, std::ostream* os) { *os << c.name; }
class MidiTempo : public ::testing::TestWithParam<TempoCase>
{
};

TEST_P (MidiTempo, ComesFromTickZeroWithinTheRangeOfAHost)
{
    const auto& c = GetParam();
    std::vector<std::pair<int, juce::MidiMessage>> events;
    // The tempo event is added here, at the tick of the case, and midiFile gets 0 below so that no
    // second tempo lies at tick 0 and hides it.
    if (c.microsecondsPerQuarter > 0)
        events.emplace_back (c.tempoTick, juce::MidiMessage::tempoMetaEvent (c.microsecondsPerQuarter));
    analysistest::addNote (events, 1, 60, 100, 0, 960);
    const auto in = readMidi (midiFile ("tempo.mid", 0, events));
    EXPECT_NEAR (in.fileTempo, c.tempo, 1e-9);
}

// Beats per minute are 60000000 divided by the microseconds: 666667 gives 89.99996. One
// microsecond would be 60 million and is held at 400; 0xffffff would be 3.6 and is raised to 20. A
// tempo at tick 10 counts as none.
INSTANTIATE_TEST_SUITE_P (Analysis, MidiTempo,
                          ::testing::Values (TempoCase { "90 at tick 0", 666667, 0, 60.0 / 0.666667 },
                                             TempoCase { "120 at tick 0", 500000, 0, 120.0 },
                                             TempoCase { "a later tempo is not the file tempo", 500000, 10, 0.0 },
                                             TempoCase { "none", 0, 0, 0.0 },
                                             TempoCase { "1 microsecond quarter stops at 400", 1, 0, 400.0 },
                                             TempoCase { "very slow stops at 20", 0xffffff, 0, 20.0 }),
                          [] (const auto& info)
                          { return analysistest::camelName (info.param.name); });

TEST (MidiNotes, SpansLengthsAndChannels)
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    analysistest::addNote (events, 1, 60, 127, 0, 960); // half a second at 120
    // At 120 BPM 960 ticks are 0.5 s, so this note starts at 0.5 s, and its assumed length carries
    // it to 1.0 s.
    events.emplace_back (960, juce::MidiMessage::noteOn (2, 64, (juce::uint8) 64)); // no note-off
    analysistest::addNote (events, 3, 67, 100, 1920, 10); // far shorter than 0.05 s
    analysistest::addNote (events, 10, 36, 120, 0, 960); // drums
    const auto in = readMidi (midiFile ("notes.mid", 500000, events));
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    // Four notes were written; the one on channel 10, the drum channel of General MIDI, is left
    // out.
    ASSERT_EQ (in.notes.size(), 3u);
    EXPECT_DOUBLE_EQ (in.notes[0].start, 0.0);
    EXPECT_NEAR (in.notes[0].end, 0.5, 1e-9);
    EXPECT_FLOAT_EQ (in.notes[0].velocity, 1.0f);
    EXPECT_NEAR (in.notes[1].start, 0.5, 1e-9);
    EXPECT_NEAR (in.notes[1].end, 1.0, 1e-9) << "a note without its off sounds 0.5 s";
    EXPECT_NEAR (in.notes[2].end - in.notes[2].start, 0.05, 1e-9) << "a note sounds at least 0.05 s";
    // The duration is the end of the last note after the minimum length was applied: 1.0 + 0.05 s.
    // The 10 ticks in the file would have ended it at 1.005 s.
    EXPECT_NEAR (in.duration, 1.05, 1e-9);
}

TEST (MidiNotes, OnlyDrumsOrNothingIsEmptyAndShortIsShort)
{
    std::vector<std::pair<int, juce::MidiMessage>> drums;
    analysistest::addNote (drums, 10, 36, 120, 0, 960);
    analysistest::addNote (drums, 10, 38, 120, 960, 960);
    // The file has notes, but none are left once the drums are dropped, so it is treated like a
    // file with no notes at all.
    EXPECT_EQ (analyseFile (midiFile ("drums.mid", 500000, drums)).error, "empty");
    EXPECT_EQ (analyseFile (midiFile ("nothing.mid", 500000, {})).error, "empty");

    std::vector<std::pair<int, juce::MidiMessage>> brief;
    analysistest::addNote (brief, 1, 60, 100, 0, 480); // 0.25 s
    // One note is enough not to be "empty", so the length decides: 480 ticks are 0.25 s.
    EXPECT_EQ (analyseFile (midiFile ("brief.mid", 500000, brief)).error, "short");
}

TEST (MidiNotes, ADamagedFileIsFormat)
{
    const auto file = workFolder().getChildFile ("damaged.mid");
    // Starts with the right four letters, so a check of the signature alone would accept it; the
    // header fields after them are plain text.
    ASSERT_TRUE (file.replaceWithText ("MThd this is not a MIDI file"));
    EXPECT_EQ (analyseFile (file).error, "format");
}

TEST (MidiRendering, SinesWithThePartialRiseAndFall)
{
    const std::vector<NoteSpan> loud { { 0.0, 1.0, 69, 1.0f } };
    const auto x = renderNotes (loud, 1.0);
    // One second at 11025 Hz and one sample more, so index 11025 exists and can be checked as the
    // end of the note.
    ASSERT_EQ (x.size(), 11026u);
    const double w = juce::MathConstants<double>::twoPi * 440.0 / 11025.0;
    // Both slopes are at full level here: 40 is the first sample after the 40-sample rise, and at
    // 10944 the fall over the last 80 samples is about to begin.
    for (int i : { 40, 100, 5000, 11024 - 80 })
    {
        const double e = std::min ({ i / 40.0, 1.0, (11025 - i) / 80.0 });
        // The note and its second partial at 0.3, times the envelope, times 0.08, the level of a
        // note at full velocity.
        const double expected = (std::sin (w * i) + 0.3 * std::sin (2 * w * i)) * e * 0.08;
        EXPECT_NEAR (x[(size_t) i], expected, 1e-6) << i;
    }
    EXPECT_EQ (x[0], 0.0f) << "the rise starts from nothing";
    EXPECT_EQ (x[11025], 0.0f) << "the note has ended";

    const std::vector<NoteSpan> soft { { 0.0, 1.0, 69, 1.0f / 127.0f } };
    const auto y = renderNotes (soft, 1.0);
    float peak = 0.0f;
    for (float v : y)
        peak = std::max (peak, std::abs (v));
    // The sum of the two sines peaks at about 1.14, a little under the divisor 1.24, so a level of
    // 0.032 comes out near 0.029; the tolerance of 0.003 allows for that.
    EXPECT_NEAR (peak / (1.0 + 0.3 * 0.8), 0.032, 0.003) << "velocity 1 is about 0.032 in level";

    // Note 108 is 39 semitones above A 440, at 4186 Hz. Its partial at 8372 Hz would exceed half
    // the sample rate, 5512.5 Hz, and fold back as a false tone, so just the first sine is
    // expected.
    const std::vector<NoteSpan> high { { 0.0, 1.0, 108, 1.0f } };
    const auto z = renderNotes (high, 1.0);
    const double wh = juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, 39.0 / 12.0) / 11025.0;
    EXPECT_NEAR (z[2000], std::sin (wh * 2000) * 0.08, 1e-6) << "no partial above 2 kHz";
}

TEST (MidiAnalysis, AFileTempoIsTheExactHintAndTheResultsTempo)
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    const std::vector<std::vector<int>> chords { { 48, 60, 64, 67 }, { 45, 57, 60, 64 }, { 41, 53, 57, 60 }, { 43, 55, 59, 62 } };
    // Sixteen bars of four chords, each held for its bar less 20 ticks. The gap ends a note before
    // the next bar strikes the same pitch again, as note 60 does between the first two chords.
    for (int bar = 0; bar < 16; ++bar)
        for (int n : chords[(size_t) bar % 4])
            analysistest::addNote (events, 1, n, 90, bar * 4 * 960, 4 * 960 - 20);
    const auto file = midiFile ("ninety.mid", 666667, events);
    const auto in = readForAnalysis (file);
    ASSERT_TRUE (in.error.isEmpty()) << in.error;
    // The file stores whole microseconds, so the tempo is 89.99996 and not exactly 90.
    EXPECT_NEAR (in.hints.tempo, 90.0, 1e-3);
    EXPECT_TRUE (in.hints.tempoExact);
    EXPECT_TRUE (in.hints.gridFromZero);
    EXPECT_EQ (in.hints.name, "ninety");
    EXPECT_EQ (in.rate, 11025.0);

    // The result keeps the file's tempo, whatever the analysis heard.
    const auto result = analyseFile (file);
    ASSERT_TRUE (result.ok) << result.error;
    // Compared with the tempo as read, not with 90, and to double precision: the result has to
    // carry over the file's value without rounding or replacing it by an estimate.
    EXPECT_DOUBLE_EQ (result.tempo, in.fileTempo);
}

TEST (MidiAnalysis, CancellingStopsBeforeTheAnalysis)
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    analysistest::addNote (events, 1, 60, 100, 0, 9600);
    // Set before the call, so the outcome does not depend on timing. The file itself is valid and
    // lasts 5 s, which leaves the flag as the only reason to stop.
    std::atomic<bool> cancel { true };
    EXPECT_EQ (analyseFile (midiFile ("cancelled.mid", 500000, events), &cancel).error, "cancelled");
}

//==============================================================================
// Damaged files end in an error code or a result, never in a crash or a hang.

class DamagedFiles : public ::testing::TestWithParam<const char*>
{
};

TEST_P (DamagedFiles, GiveAnAnswer)
{
    const juce::String extension = GetParam();
    constexpr double rate = 22050.0;
    const auto source = workFolder().getChildFile ("fuzz-source.wav");
    const auto file = workFolder().getChildFile ("fuzz-clean." + extension);
    if (extension == "mid")
    {
        std::vector<std::pair<int, juce::MidiMessage>> events;
        // Channels 1 to 3 keep clear of the drums, and notes of 400 ticks started every 240
        // overlap, so damage can also hit note-offs that are still due.
        for (int i = 0; i < 40; ++i)
            analysistest::addNote (events, 1 + i % 3, 48 + i % 24, 100, i * 240, 400);
        ASSERT_TRUE (analysistest::writeMidi (file, 500000, events));
    }
    else if (extension == "wav" || extension == "flac" || extension == "ogg" || extension == "aiff")
        ASSERT_TRUE (analysistest::writeAudio (file, rate, 2, (juce::int64) (2 * rate), analysistest::chord ({ 60, 64, 67 }, rate)));
    else
    {
        ASSERT_TRUE (analysistest::writeAudio (source, rate, 2, (juce::int64) (2 * rate), analysistest::chord ({ 60, 64, 67 }, rate)));
        // No codec options are given; ffmpeg picks its default encoder from the extension.
        ASSERT_TRUE (analysistest::convertWithFfmpeg (source, file));
    }
    juce::MemoryBlock clean;
    ASSERT_TRUE (file.loadFileAsData (clean));

    // A fixed seed repeats the same damage on each run with the same standard library, so a
    // failing round can be reproduced from its number.
    std::mt19937 random (1234);
    const auto damaged = workFolder().getChildFile ("fuzz." + extension);
    for (int round = 0; round < 24; ++round)
    {
        // Each round starts from a fresh copy, so damage does not add up from one round to the
        // next.
        juce::MemoryBlock data (clean);
        // Used in the flipping branch alone: setSize in the other branch may move the block and
        // leave this pointer stale.
        auto* bytes = static_cast<unsigned char*> (data.getData());
        // Rounds 3, 7, ... 23 cut the file to a random length, possibly to nothing. The others
        // overwrite 1 + 3 * round bytes, from 1 in round 0 up to 67 in round 22.
        if (round % 4 == 3)
            data.setSize (std::uniform_int_distribution<size_t> (0, clean.getSize() - 1) (random)); // cut short
        else
            for (int flips = 0; flips < 1 + round * 3; ++flips)
            {
                const auto at = std::uniform_int_distribution<size_t> (0, data.getSize() - 1) (random);
                // The first rounds damage the headers, the later ones anywhere.
                const auto where = round < 8 ? at % std::min<size_t> (data.getSize(), 64) : at;
                bytes[where] = (unsigned char) random();
            }
        ASSERT_TRUE (damaged.replaceWithData (data.getData(), data.getSize()));
        const auto result = analyseFile (damaged);
        // Either outcome passes, because a file may survive light damage. What fails is a result
        // that is neither usable nor explained by an error code.
        EXPECT_TRUE (result.ok || result.error.isNotEmpty()) << extension << " round " << round;
    }
}

// The extension itself serves as the test name, which works because each one is made of letters
// and digits and appears once.
INSTANTIATE_TEST_SUITE_P (Analysis, DamagedFiles, ::testing::Values ("wav", "aiff", "flac", "ogg", "mp3", "m4a", "aac", "caf", "mid"),
                          [] (const auto& info)
                          { return std::string (info.param); });
} // namespace fileinputtest
