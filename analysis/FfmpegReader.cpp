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

    ~Decoder()
    {
        av_frame_free (&frame);
        av_packet_free (&packet);
        swr_free (&resampler);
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

        AVChannelLayout layout;
        if (av_channel_layout_copy (&layout, &codec->ch_layout) < 0)
            return false;
        const int made = swr_alloc_set_opts2 (&resampler, &layout, AV_SAMPLE_FMT_FLTP, codec->sample_rate,
                                              &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit (&layout);
        if (made < 0 || swr_init (resampler) < 0)
            return false;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    int channels() const { return codec->ch_layout.nb_channels; }

    // The next decoded frame's samples appended to `out` (one vector per channel); false at the end.
    bool decodeMore (std::vector<std::vector<float>>& out)
    {
        while (!finished)
        {
            const int received = avcodec_receive_frame (codec, frame);
            if (received == 0)
            {
                const bool sameShape = frame->sample_rate == codec->sample_rate && frame->ch_layout.nb_channels == channels() && frame->format == codec->sample_fmt && frame->nb_samples > 0;
                if (sameShape)
                    convert (out);
                av_frame_unref (frame);
                if (sameShape)
                    return true;
                continue; // a damaged frame that changed its shape is skipped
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

    void convert (std::vector<std::vector<float>>& out)
    {
        const int room = swr_get_out_samples (resampler, frame->nb_samples);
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
        const int made = swr_convert (resampler, planes.data(), room, (const uint8_t**) frame->extended_data, frame->nb_samples);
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
        sampleRate = decoder->codec->sample_rate;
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
            return (juce::int64) (av_q2d (s->time_base) * (double) s->duration * d.codec->sample_rate);
        if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
            return (juce::int64) ((double) d.format->duration / AV_TIME_BASE * d.codec->sample_rate);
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
        if (!fresh->open (file) || fresh->channels() != (int) numChannels)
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
