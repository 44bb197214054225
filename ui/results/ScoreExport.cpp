#include "ui/results/ScoreExport.h"

#include "core/Styles.h"
#include "i18n/Translate.h"
#include "processor/MidiFileExport.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/results/ScoreView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <png.h>

namespace score
{
namespace
{
constexpr int titleHeight = 44, bottomMargin = 8, minimumScoreHeight = 112;
constexpr float fullScale = 3.0f, smallestScale = 0.25f;
constexpr float jpegQuality = 0.95f;

juce::String styleName (TonvexProcessor& processor)
{
    if (const auto userStyle = processor.userStyles.userStyleInUse())
        return userStyle->name;
    return theory::builtinStyles()[(size_t) theory::styleIndex (processor.param.style->load())].name;
}

bool writeImage (juce::ImageFileFormat& format, const juce::Image& image, juce::MemoryOutputStream& out)
{
    return format.writeImageToStream (image, out) && out.getDataSize() > 0;
}

// Paper under the whole picture. One row is set and copied down: the renderer's fill goes pixel by
// pixel, which took most of the drawing time of a picture of a hundred megabytes.
void fillWithPaper (juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    if (data.width <= 0 || data.height <= 0)
        return;
    auto* first = data.getLinePointer (0);
    for (int x = 0; x < data.width; ++x)
        reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, 0))->setARGB (0xff, colours::paper.getRed(), colours::paper.getGreen(), colours::paper.getBlue());
    const auto rowBytes = (size_t) data.width * (size_t) data.pixelStride;
    for (int y = 1; y < data.height; ++y)
        std::memcpy (data.getLinePointer (y), first, rowBytes);
}

struct PngSink
{
    juce::MemoryOutputStream* out = nullptr;
};

void writePngData (png_structp png, png_bytep bytes, png_size_t length)
{
    auto* sink = static_cast<PngSink*> (png_get_io_ptr (png));
    bool written = false;
    try
    {
        written = sink->out->write (bytes, length);
    }
    catch (const std::bad_alloc&)
    {
    }
    if (!written)
        png_error (png, "the encoded picture could not be stored");
}

void flushPngData (png_structp) {}
} // namespace

bool encodeScorePng (const juce::Image& image, juce::MemoryOutputStream& out)
{
    if (!image.isValid() || image.getFormat() != juce::Image::RGB)
        return false;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<png_byte> row ((size_t) data.width * 3u);
    PngSink sink { &out };

    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }
    // libpng reports its errors by jumping back here; everything with a destructor lives above.
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }
    png_set_write_fn (png, &sink, writePngData, flushPngData);
    png_set_IHDR (png, info, (png_uint_32) data.width, (png_uint_32) data.height, 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // A score is mostly paper and horizontal lines: one fixed filter and light compression give
    // nearly the size of libpng's adaptive search at a fraction of its time.
    const int filter = PNG_FILTER_SUB;
    const int level = 1;
    png_set_filter (png, PNG_FILTER_TYPE_BASE, filter);
    png_set_compression_level (png, level);
    png_write_info (png, info);
    for (int y = 0; y < data.height; ++y)
    {
        auto* dst = row.data();
        for (int x = 0; x < data.width; ++x)
        {
            const auto* pixel = reinterpret_cast<const juce::PixelRGB*> (data.getPixelPointer (x, y));
            *dst++ = pixel->getRed();
            *dst++ = pixel->getGreen();
            *dst++ = pixel->getBlue();
        }
        png_write_row (png, row.data());
    }
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getDataSize() > 0;
}

const char* exportExtension (int itemId) noexcept
{
    return itemId == exportPng ? ".png" : (itemId == exportPdf ? ".pdf" : ".mid");
}

juce::File exportTarget (const juce::File& chosen, int itemId)
{
    return chosen.withFileExtension (exportExtension (itemId));
}

float exportScale (float contentHeight) noexcept
{
    const float height = std::max (std::ceil (contentHeight), (float) minimumScoreHeight) + (float) (titleHeight + bottomMargin);
    return std::clamp ((float) exportMaxPixelHeight / height, smallestScale, fullScale);
}

juce::String exportKeyName (int key, int mode)
{
    static const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* const flatNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const auto& row = theory::modeTable[(size_t) chords::limitedMode (mode)];
    const int parent = theory::pitchClass (key - row.parentOffset);
    const bool flats = parent == 1 || parent == 3 || parent == 5 || parent == 8 || parent == 10;
    return (flats ? flatNames : sharpNames)[theory::pitchClass (key)];
}

juce::Image renderScoreImage (TonvexProcessor& processor)
{
    ScoreView view (processor, true);
    view.setBounds (0, 0, exportLogicalWidth, 200);
    {
        juce::Image probe (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (probe);
        view.paint (g);
    }
    const int e = std::max ((int) std::ceil (view.shownContentHeight()), minimumScoreHeight);
    view.setBounds (0, 0, exportLogicalWidth, e + bottomMargin);

    // A long chain is drawn smaller rather than in a picture too large to hold in memory.
    const float scale = exportScale ((float) e);
    // Opaque paper needs no alpha channel: a quarter less memory, and less for the encoders to do.
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) exportLogicalWidth * scale),
                       juce::roundToInt (scale * (float) (e + titleHeight + bottomMargin)), false);
    if (!image.isValid())
        throw std::bad_alloc();
    fillWithPaper (image);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto chain = chords::copyOfChain (processor);
    const auto home = chords::homeKeyOf (processor.param.key->load(), processor.param.mode->load());
    const int key = home.key, mode = home.mode;
    juce::StringArray labels;
    for (int i = 0; i < chain.count; ++i)
        labels.add (chain.slots[(size_t) i].rest ? i18n::translate ("пауза") : chords::chordLabelInKey (chain, i, key, mode));
    const juce::Rectangle<int> titleBox (16, 10, exportLogicalWidth - 32, 24);
    g.setColour (colours::ink);
    g.setFont (look::skinFont (18.0f, true));
    g.drawText (labels.joinIntoString (" - "), titleBox, juce::Justification::centredLeft, true);

    const auto& modeRow = theory::modeTable[(size_t) chords::limitedMode (mode)];
    const juce::String modeName = mode >= 0 && mode < theory::numModes ? i18n::translate (modeRow.name) : juce::String();
    const auto subtitle = exportKeyName (key, mode) + " " + modeName + juce::String::fromUTF8 ("  ·  ") + styleName (processor) + juce::String::fromUTF8 ("  ·  Quellory");
    g.setColour (juce::Colour (0xff6d6f78));
    g.setFont (look::skinFont (12.0f, false));
    g.drawText (subtitle, titleBox, juce::Justification::centredRight, true);

    g.addTransform (juce::AffineTransform::translation (0.0f, (float) titleHeight));
    view.paint (g);
    return image;
}

void writePdfObject (std::vector<juce::int64>& offsets, juce::MemoryOutputStream& out, const juce::String& body)
{
    offsets.push_back ((juce::int64) out.getDataSize());
    out << juce::String ((int) offsets.size()) << " 0 obj\n"
        << body << "\nendobj\n";
}

juce::MemoryBlock buildScorePdf (const juce::MemoryBlock& jpeg, int width, int height)
{
    juce::MemoryOutputStream out;
    std::vector<juce::int64> offsets;
    out << "%PDF-1.4\n";
    writePdfObject (offsets, out, "<< /Type /Catalog /Pages 2 0 R >>");
    writePdfObject (offsets, out, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    writePdfObject (offsets, out, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");

    // The image fills at most 786 x 539 points, centred across the page and hanging 28 points below its top.
    const double w = std::max (width, 1), h = std::max (height, 1);
    const double s = std::min (786.0 / w, 539.0 / h);
    char content[160];
    std::snprintf (content, sizeof (content), "q %.2f 0 0 %.2f %.2f %.2f cm /Im0 Do Q", w * s, h * s, (842.0 - w * s) / 2.0, 567.0 - h * s);
    const juce::String stream (content);
    writePdfObject (offsets, out, "<< /Length " + juce::String (stream.length()) + " >>\nstream\n" + stream + "\nendstream");

    offsets.push_back ((juce::int64) out.getDataSize());
    out << "5 0 obj\n<< /Type /XObject /Subtype /Image /Width " << juce::String (width) << " /Height " << juce::String (height)
        << " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " << juce::String ((juce::int64) jpeg.getSize())
        << " >>\nstream\n";
    if (jpeg.getSize() > 0)
        out.write (jpeg.getData(), jpeg.getSize());
    out << "\nendstream\nendobj\n";

    const auto xref = (juce::int64) out.getDataSize();
    out << "xref\n0 " << juce::String ((int) offsets.size() + 1) << "\n0000000000 65535 f \n";
    for (const auto offset : offsets)
        out << juce::String (offset).paddedLeft ('0', 10) << " 00000 n \n";
    out << "trailer\n<< /Size " << juce::String ((int) offsets.size() + 1) << " /Root 1 0 R >>\nstartxref\n"
        << juce::String (xref) << "\n%%EOF\n";
    return out.getMemoryBlock();
}

bool writeScoreFile (TonvexProcessor& processor, int itemId, const juce::File& target, juce::String& error,
                     const safefile::StreamOpener& openStream)
{
    try
    {
        if (itemId == exportPng || itemId == exportPdf)
        {
            const auto image = renderScoreImage (processor);
            juce::MemoryOutputStream encoded;
            if (itemId == exportPng)
            {
                if (!encodeScorePng (image, encoded))
                {
                    error = "the picture could not be encoded";
                    return false;
                }
                return safefile::replaceFile (target, encoded.getData(), encoded.getDataSize(), error, openStream);
            }
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (jpegQuality);
            if (!writeImage (jpeg, image, encoded))
            {
                error = "the picture could not be encoded";
                return false;
            }
            const auto pdf = buildScorePdf (encoded.getMemoryBlock(), image.getWidth(), image.getHeight());
            return safefile::replaceFile (target, pdf.getData(), pdf.getSize(), error, openStream);
        }

        const auto written = offline::exportProgressionMidi (processor, true, -1, &error);
        if (written == juce::File())
            return false;
        juce::MemoryBlock bytes;
        const bool read = written.loadFileAsData (bytes);
        if (!read)
        {
            error = "the MIDI file could not be read back";
            return false;
        }
        return safefile::replaceFile (target, bytes.getData(), bytes.getSize(), error, openStream);
    }
    catch (const std::bad_alloc&)
    {
        error = "there is not enough memory for the picture";
        return false;
    }
}

} // namespace score
