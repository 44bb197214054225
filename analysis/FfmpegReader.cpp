#include "analysis/FfmpegReader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

namespace audiochords
{
namespace
{
// The demuxers a dropped M4A, AAC or CAF file may use; anything else is not read.
constexpr const char* allowedContainers = "mov,mp4,m4a,3gp,3g2,mj2,aac,caf";
// Channels beyond these are not needed: the analysis mixes the first two.
constexpr int largestChannelCount = 64;

struct Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool draining = false, finished = false;

    // What the file had when it was opened, which is what the reader hands out to the end. The
    // decoder updates its own context when a stream changes its layout partway (ADTS streams joined
    // one after another), so frames are compared with these, never with the context.
    AVChannelLayout openedLayout {};
    int openedRate = 0;
    // The shape of frame the resampler was last set up for; it always gives the opened layout and rate.
    AVChannelLayout inputLayout {};
    AVSampleFormat inputFormat = AV_SAMPLE_FMT_NONE;
    int inputRate = 0;

    ~Decoder()
    {
        av_frame_free (&frame);
        av_packet_free (&packet);
        swr_free (&resampler);
        av_channel_layout_uninit (&inputLayout);
        av_channel_layout_uninit (&openedLayout);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
    }

    bool open (const juce::File& file)
    {
        AVDictionary* options = nullptr;
        av_dict_set (&options, "format_whitelist", allowedContainers, 0);
        av_dict_set (&options, "protocol_whitelist", "file", 0);
        // The "file:" prefix keeps a colon in the path from naming another protocol.
        const auto url = ("file:" + file.getFullPathName()).toStdString();
        const int opened = avformat_open_input (&format, url.c_str(), nullptr, &options);
        av_dict_free (&options);
        if (opened < 0 || avformat_find_stream_info (format, nullptr) < 0)
            return false;

        const AVCodec* decoderFound = nullptr;
        stream = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoderFound, 0);
        if (stream < 0 || decoderFound == nullptr)
            return false;
        codec = avcodec_alloc_context3 (decoderFound);
        if (codec == nullptr || avcodec_parameters_to_context (codec, format->streams[stream]->codecpar) < 0 || avcodec_open2 (codec, decoderFound, nullptr) < 0)
            return false;
        if (codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0 || codec->ch_layout.nb_channels > largestChannelCount)
            return false;

        if (av_channel_layout_copy (&openedLayout, &codec->ch_layout) < 0)
            return false;
        openedRate = codec->sample_rate;
        if (!setUpResampler (codec->ch_layout, codec->sample_fmt, codec->sample_rate))
            return false;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    int channels() const { return openedLayout.nb_channels; }
    int rate() const { return openedRate; }

    // A resampler from frames of this shape to the opened layout and rate, as 32-bit float planes.
    bool setUpResampler (AVChannelLayout& layout, int formatCode, int sampleRate)
    {
        swr_free (&resampler);
        av_channel_layout_uninit (&inputLayout);
        inputFormat = AV_SAMPLE_FMT_NONE;
        inputRate = 0;
        if (sampleRate <= 0 || layout.nb_channels <= 0 || layout.nb_channels > largestChannelCount || formatCode < 0 || formatCode >= AV_SAMPLE_FMT_NB)
            return false;
        const auto sampleFormat = (AVSampleFormat) formatCode;
        if (swr_alloc_set_opts2 (&resampler, &openedLayout, AV_SAMPLE_FMT_FLTP, openedRate, &layout, sampleFormat, sampleRate, 0, nullptr) < 0 || swr_init (resampler) < 0 || av_channel_layout_copy (&inputLayout, &layout) < 0)
        {
            swr_free (&resampler);
            return false;
        }
        inputFormat = sampleFormat;
        inputRate = sampleRate;
        return true;
    }

    bool resamplerTakes (const AVFrame& f) const
    {
        return resampler != nullptr && f.sample_rate == inputRate && f.format == inputFormat && av_channel_layout_compare (&f.ch_layout, &inputLayout) == 0;
    }

    // The next decoded frame's samples appended to `out` (one vector per channel); false at the end.
    bool decodeMore (std::vector<std::vector<float>>& out)
    {
        while (!finished)
        {
            const int received = avcodec_receive_frame (codec, frame);
            if (received == 0)
            {
                // A frame of another layout, format or rate (the stream changed partway) gets a
                // resampler of its own that still gives the opened layout and rate; one that none
                // can be made for is skipped.
                bool usable = frame->nb_samples > 0;
                if (usable && !resamplerTakes (*frame))
                {
                    flushResampler (out);
                    usable = setUpResampler (frame->ch_layout, frame->format, frame->sample_rate);
                }
                if (usable)
                    convert (out, (const uint8_t**) frame->extended_data, frame->nb_samples);
                av_frame_unref (frame);
                if (usable)
                    return true;
                continue;
            }
            if (received != AVERROR (EAGAIN))
            {
                finished = true;
                break;
            }
            if (draining)
            {
                finished = true;
                break;
            }
            if (av_read_frame (format, packet) < 0)
            {
                draining = true;
                avcodec_send_packet (codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet (codec, packet); // a damaged packet is dropped by the decoder
            av_packet_unref (packet);
        }
        return false;
    }

    // What the resampler still holds from frames of the shape it was set up for.
    void flushResampler (std::vector<std::vector<float>>& out)
    {
        if (resampler != nullptr)
            convert (out, nullptr, 0);
    }

    // Appends the converted samples of `input` (null to flush) to `out`, one vector per opened channel.
    void convert (std::vector<std::vector<float>>& out, const uint8_t** input, int inputSamples)
    {
        const int room = swr_get_out_samples (resampler, inputSamples);
        if (room <= 0)
            return;
        const auto channelCount = (size_t) channels();
        std::vector<size_t> before (channelCount);
        std::vector<uint8_t*> planes (channelCount);
        for (size_t c = 0; c < channelCount; ++c)
        {
            before[c] = out[c].size();
            out[c].resize (before[c] + (size_t) room);
            planes[c] = reinterpret_cast<uint8_t*> (out[c].data() + before[c]);
        }
        const int made = swr_convert (resampler, planes.data(), room, input, inputSamples);
        for (size_t c = 0; c < channelCount; ++c)
            out[c].resize (before[c] + (size_t) std::max (0, made));
    }
};

class FfmpegReader final : public juce::AudioFormatReader
{
public:
    FfmpegReader (const juce::File& f, std::unique_ptr<Decoder> d)
        : juce::AudioFormatReader (nullptr, "FFmpeg"), file (f), decoder (std::move (d))
    {
        sampleRate = decoder->rate();
        numChannels = (unsigned int) decoder->channels();
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = lengthOf (*decoder);
        pending.resize (numChannels);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (startSampleInFile < position && !restart())
            return false;
        int written = 0;
        while (written < numSamples)
        {
            const auto available = (juce::int64) (pending[0].size() - used);
            if (available == 0)
            {
                if (!refill())
                    break;
                continue;
            }
            // Frames before the asked start are passed over.
            if (position < startSampleInFile)
            {
                const auto skip = std::min (available, startSampleInFile - position);
                used += (size_t) skip;
                position += skip;
                continue;
            }
            const int n = (int) std::min ((juce::int64) (numSamples - written), available);
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                {
                    auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written;
                    const auto& source = pending[(size_t) std::min (c, (int) numChannels - 1)];
                    std::copy (source.begin() + (std::ptrdiff_t) used, source.begin() + (std::ptrdiff_t) used + n, dest);
                }
            used += (size_t) n;
            position += n;
            written += n;
        }
        // Past the end of the stream the framework's convention is silence.
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr && written < numSamples)
                std::fill_n (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written, numSamples - written, 0.0f);
        return true;
    }

private:
    static juce::int64 lengthOf (const Decoder& d)
    {
        const auto* s = d.format->streams[d.stream];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            return (juce::int64) (av_q2d (s->time_base) * (double) s->duration * d.rate());
        if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
            return (juce::int64) ((double) d.format->duration / AV_TIME_BASE * d.rate());
        return 0;
    }

    bool refill()
    {
        for (auto& channel : pending)
            channel.clear();
        used = 0;
        return decoder->decodeMore (pending);
    }

    bool restart()
    {
        auto fresh = std::make_unique<Decoder>();
        if (!fresh->open (file) || fresh->channels() != (int) numChannels || fresh->rate() != decoder->rate())
            return false;
        decoder = std::move (fresh);
        for (auto& channel : pending)
            channel.clear();
        used = 0;
        position = 0;
        return true;
    }

    juce::File file;
    std::unique_ptr<Decoder> decoder;
    std::vector<std::vector<float>> pending; // decoded samples per channel not yet handed out
    size_t used = 0;
    juce::int64 position = 0; // the file frame of pending[used]
};
} // namespace

bool ffmpegHandles (const juce::File& file)
{
    return file.hasFileExtension ("m4a;aac;caf");
}

std::unique_ptr<juce::AudioFormatReader> openWithFfmpeg (const juce::File& file)
{
    av_log_set_level (AV_LOG_QUIET);
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->open (file))
        return nullptr;
    return std::make_unique<FfmpegReader> (file, std::move (decoder));
}
} // namespace audiochords
