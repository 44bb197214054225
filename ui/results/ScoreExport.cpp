/*
 * Turns the score into a PNG, a PDF or a MIDI file and puts the finished bytes in the target's
 * place. PicturePainter lays the score out once and can then paint any run of picture rows.
 * forEachRow asks it for one band after another and hands packed RGB rows to a sink, which passes
 * them to PngWriter or JpegWriter. Both writers are driven as begin, one write per row, finish,
 * and they remember a failure so that later calls return false at once. A PDF needs its JPEG
 * complete first, because the JPEG's length is written in front of its bytes. The MIDI path uses
 * no painter: it reads back a file that the MIDI exporter made.
 */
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

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace score
{
namespace
{
// Logical pixels, before the scale. The shortest picture is 112 + 44 + 8 = 164 of them high, which
// is 492 pixel rows at full scale.
constexpr int titleHeight = 44, bottomMargin = 8, minimumScoreHeight = 112;
constexpr float fullScale = 3.0f, smallestScale = 0.25f;
constexpr float jpegQuality = 0.95f;

juce::String styleName (TonvexProcessor& processor)
{
    // A user style in use wins; the style parameter is looked up in the built-in table only when
    // there is none.
    if (const auto userStyle = processor.userStyles.userStyleInUse())
        return userStyle->name;
    return theory::builtinStyles()[(size_t) theory::styleIndex (processor.param.style->load())].name;
}

// Paper under a whole band. One row is set and copied down: the renderer's fill goes pixel by pixel.
void fillWithPaper (juce::Image& image)
{
    // The image has to be in RGB format, since its pixels are written as juce::PixelRGB.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    if (data.width <= 0 || data.height <= 0)
        return;
    auto* first = data.getLinePointer (0);
    for (int x = 0; x < data.width; ++x)
        reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, 0))->setARGB (0xff, colours::paper.getRed(), colours::paper.getGreen(), colours::paper.getBlue());
    // Counts the pixels of a row and not the distance between rows, which may include padding.
    // That is why each copy asks for its own line pointer.
    const auto rowBytes = (size_t) data.width * (size_t) data.pixelStride;
    for (int y = 1; y < data.height; ++y)
        std::memcpy (data.getLinePointer (y), first, rowBytes);
}

// The picture: the export view, laid out once, and its title, drawn into any band of rows.
class PicturePainter
{
public:
    explicit PicturePainter (TonvexProcessor& p) : processor (p), view (p, true)
    {
        // The height of 200 is provisional. The width is the one that counts here, and it stays
        // the same when the bounds are set again below.
        view.setBounds (0, 0, exportLogicalWidth, 200);
        {
            // The view is painted once into a throwaway pixel before its content height is read,
            // so this block has to stay ahead of shownContentHeight().
            juce::Image probe (juce::Image::ARGB, 1, 1, true);
            juce::Graphics g (probe);
            view.paint (g);
        }
        // Rounded up so that a fraction of a pixel at the foot of the score is not cut off, and
        // kept at 112 or more as in exportScale().
        const int e = std::max ((int) std::ceil (view.shownContentHeight()), minimumScoreHeight);
        view.setBounds (0, 0, exportLogicalWidth, e + bottomMargin);

        // A long chain is drawn smaller rather than in a picture too large to hold in memory.
        scale = exportScale ((float) e);
        // At full scale the width is 1400 * 3 = 4200 pixels. A lowered scale shrinks width and
        // height alike, so the proportions stay.
        width = juce::roundToInt ((float) exportLogicalWidth * scale);
        height = juce::roundToInt (scale * (float) (e + titleHeight + bottomMargin));

        const auto chain = chords::copyOfChain (processor);
        const auto home = chords::homeKeyOf (processor.param.key->load(), processor.param.mode->load());
        const int key = home.key, mode = home.mode;
        juce::StringArray labels;
        for (int i = 0; i < chain.count; ++i)
            labels.add (chain.slots[(size_t) i].rest ? i18n::translate ("пауза") : chords::chordLabelInKey (chain, i, key, mode));
        title = labels.joinIntoString (" - ");
        // The table row is looked up with a limited mode so the index stays in range, while the
        // name is used only if the mode itself was valid. An invalid mode leaves the name empty in
        // the subtitle.
        const auto& modeRow = theory::modeTable[(size_t) chords::limitedMode (mode)];
        const juce::String modeName = mode >= 0 && mode < theory::numModes ? i18n::translate (modeRow.name) : juce::String();
        subtitle = exportKeyName (key, mode) + " " + modeName + juce::String::fromUTF8 ("  ·  ") + styleName (processor) + juce::String::fromUTF8 ("  ·  Quellory");
    }

    int pixelWidth() const noexcept { return width; }
    int pixelHeight() const noexcept { return height; }

    /** Paper, title and score in the picture's rows from `top` on, as many as the band holds. */
    void paintRows (juce::Image& band, int top)
    {
        // The band is reused from one call to the next and was created without clearing, so it has
        // to be covered completely before anything is drawn.
        fillWithPaper (band);
        juce::Graphics g (band);
        // The transform added last applies to the coordinates first, so logical positions are
        // scaled and then moved up by `top` in picture pixels. With a scale of 3 and `top` 512,
        // logical y 200 becomes 600 and lands on band row 88.
        g.addTransform (juce::AffineTransform::translation (0.0f, (float) -top));
        g.addTransform (juce::AffineTransform::scale (scale));

        // Title and subtitle share this box, one from the left and one from the right. Text too
        // long for the box ends in an ellipsis.
        const juce::Rectangle<int> titleBox (16, 10, exportLogicalWidth - 32, 24);
        g.setColour (colours::ink);
        g.setFont (look::skinFont (18.0f, true));
        g.drawText (title, titleBox, juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xff6d6f78));
        g.setFont (look::skinFont (12.0f, false));
        g.drawText (subtitle, titleBox, juce::Justification::centredRight, true);

        // Added after the scale, so the 44 are logical pixels: 132 picture rows at full scale.
        g.addTransform (juce::AffineTransform::translation (0.0f, (float) titleHeight));
        view.paint (g);
    }

private:
    TonvexProcessor& processor;
    ScoreView view;
    float scale = fullScale;
    int width = 0, height = 0;
    juce::String title, subtitle;
};

// The picture's rows as RGB bytes, top to bottom, drawn a band at a time: a band of a few megabytes
// is drawn over and over instead of a picture of a hundred, whose fresh memory cost most of the time.
template <typename RowSink>
bool forEachRow (PicturePainter& painter, RowSink&& sink)
{
    // A full-scale band is 4200 * 512 pixels of three bytes, about 6.5 MB. A picture of 1300 rows
    // is drawn as bands starting at 0, 512 and 1024, and only 276 rows of the last one are passed
    // on.
    constexpr int bandRows = 512;
    const int w = painter.pixelWidth(), h = painter.pixelHeight();
    juce::Image band (juce::Image::RGB, w, std::min (h, bandRows), false);
    // The exception travels up to writeScoreFile(), which turns it into an error text.
    if (!band.isValid())
        throw std::bad_alloc();
    // One tightly packed row, reused for every row; a sink must be done with the bytes when it
    // returns.
    std::vector<unsigned char> row ((size_t) w * 3u);
    for (int top = 0; top < h; top += band.getHeight())
    {
        painter.paintRows (band, top);
        // Opened only after paintRows() has returned, when its Graphics object is gone and the
        // drawing is complete.
        const juce::Image::BitmapData data (band, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < std::min (band.getHeight(), h - top); ++y)
        {
            auto* dst = row.data();
            for (int x = 0; x < w; ++x)
            {
                // Read through the colour getters because the order of the channels in a PixelRGB
                // depends on the platform, while both encoders are set up for red, green, blue.
                const auto* pixel = reinterpret_cast<const juce::PixelRGB*> (data.getPixelPointer (x, y));
                *dst++ = pixel->getRed();
                *dst++ = pixel->getGreen();
                *dst++ = pixel->getBlue();
            }
            // A refusing sink ends the drawing at once, so no further bands are painted for an
            // encoder that has failed.
            if (!sink (row.data()))
                return false;
        }
    }
    return true;
}

// libpng reports errors by a long jump: every call into it sits in a method of its own, with
// nothing on its frame that needs a destructor.
class PngWriter
{
public:
    explicit PngWriter (juce::MemoryOutputStream& output) : out (output)
    {
        // Both creation calls report failure by returning null, so no jump target is needed here.
        // With null handlers libpng uses its own, which jump to png_jmpbuf.
        png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png != nullptr)
            info = png_create_info_struct (png);
        failed = png == nullptr || info == nullptr;
    }

    // Copes with a half-built writer: whichever of the two structures was not created is passed as
    // null.
    ~PngWriter() { png_destroy_write_struct (png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr); }

    bool begin (int width, int height)
    {
        if (failed)
            return false;
        // The jump target is set anew in each method, because it is valid only while the function
        // that called setjmp is still running. Jumping to the one left by an earlier call would be
        // undefined.
        if (setjmp (png_jmpbuf (png)))
            return fail();
        // `this` comes back in writeData() through png_get_io_ptr(), so the writer must stay at
        // its address while it encodes.
        png_set_write_fn (png, this, writeData, flushData);
        // Eight bits in three channels match the width * 3 bytes of each row that forEachRow()
        // hands over.
        png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        // A score is mostly paper and lines whose rows repeat, which light compression finds without
        // any filter: close to the size of libpng's adaptive filter search at a fraction of its time.
        png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level (png, 1);
        // Sends the header, so the size, filter and compression settings have to come before it.
        png_write_info (png, info);
        return true;
    }

    bool write (unsigned char* row)
    {
        if (failed)
            return false;
        if (setjmp (png_jmpbuf (png)))
            return fail();
        png_write_row (png, row);
        return true;
    }

    bool finish()
    {
        if (failed)
            return false;
        if (setjmp (png_jmpbuf (png)))
            return fail();
        // Writes what the compressor still holds and the closing chunk; without it the bytes in
        // the stream are not a complete PNG. It has to come after the last row.
        png_write_end (png, info);
        return out.getDataSize() > 0;
    }

private:
    bool fail() noexcept
    {
        failed = true;
        return false;
    }

    static void writeData (png_structp png, png_bytep bytes, png_size_t length)
    {
        auto* self = static_cast<PngWriter*> (png_get_io_ptr (png));
        bool written = false;
        // An exception must not travel through libpng's C frames. It is caught here and reported
        // by png_error() after the handler has been left, so the long jump does not leave a catch
        // block halfway.
        try
        {
            written = self->out.write (bytes, length);
        }
        catch (const std::bad_alloc&)
        {
        }
        if (!written)
            png_error (png, "the encoded picture could not be stored");
    }

    // Nothing to flush for a stream in memory. It is still passed to png_set_write_fn() because
    // with a null pointer libpng may fall back on its default flush, which treats the io pointer
    // as a FILE.
    static void flushData (png_structp) {}

    juce::MemoryOutputStream& out;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool failed = false;
};

// The same for libjpeg, whose error handler jumps back instead of ending the program. The encoded
// bytes go through a destination of our own into the stream, a block at a time, so every buffer
// libjpeg allocates stays its own to free, whatever call fails.
class JpegWriter
{
public:
    explicit JpegWriter (juce::OutputStream& output) : out (output)
    {
        // The error manager has to be in place before jpeg_create_compress(), which can already
        // report an error through it. For the same reason the jump target is set first.
        compress.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = [] (j_common_ptr info)
        { std::longjmp (reinterpret_cast<ErrorJump*> (info->err)->jump, 1); };
        if (setjmp (errors.jump))
        {
            failed = true;
            return;
        }
        jpeg_create_compress (&compress);
        // Set only once creation has succeeded, so that the destructor does not destroy a
        // structure that was not set up.
        created = true;
        // The destination is attached after creation because jpeg_create_compress() clears the
        // structure, `dest` included.
        destination.manager.init_destination = startBlock;
        destination.manager.empty_output_buffer = passFullBlock;
        destination.manager.term_destination = passLastBlock;
        destination.writer = this;
        compress.dest = &destination.manager;
    }

    ~JpegWriter()
    {
        if (created)
            jpeg_destroy_compress (&compress);
    }

    bool begin (int width, int height, int quality)
    {
        if (failed)
            return false;
        if (setjmp (errors.jump))
            return fail();
        // Size, component count and colour space come before jpeg_set_defaults(), which derives
        // its settings from the input colour space. Settings of our own come after it, or it would
        // overwrite them.
        compress.image_width = (JDIMENSION) width;
        compress.image_height = (JDIMENSION) height;
        compress.input_components = 3;
        compress.in_color_space = JCS_RGB;
        jpeg_set_defaults (&compress);
        // The framework's JPEG writer's settings, so that the file is the one it would write.
        compress.dct_method = JDCT_FLOAT;
        // Optimal code tables need statistics of the whole picture, so libjpeg keeps the
        // coefficients and passes on most of its output only during finish().
        compress.optimize_coding = TRUE;
        jpeg_set_quality (&compress, quality, TRUE);
        jpeg_start_compress (&compress, TRUE);
        return true;
    }

    bool write (const unsigned char* row)
    {
        if (failed)
            return false;
        if (setjmp (errors.jump))
            return fail();
        // The cast only satisfies libjpeg's signature, which takes rows without const; the
        // compressor reads them.
        JSAMPROW rows[1] = { const_cast<JSAMPROW> (row) };
        jpeg_write_scanlines (&compress, rows, 1);
        return true;
    }

    bool finish()
    {
        if (failed)
            return false;
        if (setjmp (errors.jump))
            return fail();
        // Raises an error if fewer rows than the announced height were written. Otherwise it
        // completes the output and calls passLastBlock(), so a stream that refuses bytes may show
        // up only here.
        jpeg_finish_compress (&compress);
        return written > 0;
    }

private:
    // `manager` has to stay the first member: error_exit gets a pointer to it and casts that back
    // to ErrorJump to find the jump buffer.
    struct ErrorJump
    {
        jpeg_error_mgr manager {};
        std::jmp_buf jump {};
    };

    // libjpeg hands its destination back to the callbacks; the writer rides along after it.
    struct Destination
    {
        jpeg_destination_mgr manager {};
        JpegWriter* writer = nullptr;
    };

    // Relies on `manager` being the first member of Destination, so that libjpeg's pointer to it
    // is also a pointer to the whole.
    static JpegWriter& writerOf (j_compress_ptr info) { return *reinterpret_cast<Destination*> (info->dest)->writer; }

    static void startBlock (j_compress_ptr info)
    {
        auto& self = writerOf (info);
        info->dest->next_output_byte = self.block;
        info->dest->free_in_buffer = sizeof (self.block);
    }

    static boolean passFullBlock (j_compress_ptr info)
    {
        auto& self = writerOf (info);
        // Passes on the entire block whatever free_in_buffer says, since libjpeg calls this when
        // the block is full and does not keep the counters up to date for it.
        self.pass (info, sizeof (self.block));
        startBlock (info);
        // FALSE would ask libjpeg to suspend; a stream that fails has already left through
        // error_exit.
        return TRUE;
    }

    static void passLastBlock (j_compress_ptr info)
    {
        auto& self = writerOf (info);
        // Only the used part is passed on: with 16000 of the 16384 bytes still free, 384 go out.
        self.pass (info, sizeof (self.block) - info->dest->free_in_buffer);
    }

    // Hands `count` bytes of the block to the stream; a stream that takes no more ends the picture
    // through libjpeg's error handler, with nothing on this frame to destroy.
    void pass (j_compress_ptr info, size_t count)
    {
        if (!store (count))
        {
            info->err->msg_code = JERR_FILE_WRITE;
            info->err->error_exit (reinterpret_cast<j_common_ptr> (info));
        }
    }

    // Catches the exception here so that it does not cross libjpeg's frames and pass() can jump
    // with no handler active. A count of zero succeeds without touching the stream.
    bool store (size_t count) noexcept
    {
        if (count == 0)
            return true;
        try
        {
            if (!out.write (block, count))
                return false;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        written += count;
        return true;
    }

    bool fail() noexcept
    {
        failed = true;
        return false;
    }

    juce::OutputStream& out;
    jpeg_compress_struct compress {};
    ErrorJump errors;
    Destination destination;
    // Part of the writer, not allocated by libjpeg, so it outlives every call that fills it.
    JOCTET block[16384] {};
    size_t written = 0;
    bool created = false, failed = false;
};

// `rows` is called with a sink and has to feed it each row in order, stopping when the sink
// returns false. The && chain skips the remaining steps after a failure. A long jump ends inside a
// JpegWriter method, so it skips no destructor here, and an exception from `rows` still destroys
// the writer.
template <typename Rows>
bool encodeJpegRows (int width, int height, juce::OutputStream& out, Rows&& rows)
{
    JpegWriter jpeg (out);
    return jpeg.begin (width, height, juce::roundToInt (jpegQuality * 100.0f)) && rows ([&] (const unsigned char* row)
                                                                                        { return jpeg.write (row); }) &&
        jpeg.finish();
}

bool encodePng (PicturePainter& painter, juce::MemoryOutputStream& out)
{
    // Declared outside the row loop, so the compressor's state carries over from band to band and
    // the band limits leave no trace in the file.
    PngWriter png (out);
    return png.begin (painter.pixelWidth(), painter.pixelHeight()) && forEachRow (painter, [&] (unsigned char* row)
                                                                                  { return png.write (row); }) &&
        png.finish();
}

bool encodeJpeg (PicturePainter& painter, juce::MemoryOutputStream& out)
{
    return encodeJpegRows (painter.pixelWidth(), painter.pixelHeight(), out, [&] (auto&& sink)
                           { return forEachRow (painter, sink); });
}
} // namespace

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
    // Rounds and limits the height as PicturePainter does, so both work with the same total. For a
    // content height of 10000 that is 10052, and 16384 / 10052 gives a scale of about 1.63. The
    // lower limit of 0.25 wins once the total passes 65536, and the picture then grows beyond
    // 16384 rows.
    const float height = std::max (std::ceil (contentHeight), (float) minimumScoreHeight) + (float) (titleHeight + bottomMargin);
    return std::clamp ((float) exportMaxPixelHeight / height, smallestScale, fullScale);
}

juce::String exportKeyName (int key, int mode)
{
    static const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* const flatNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const auto& row = theory::modeTable[(size_t) chords::limitedMode (mode)];
    const int parent = theory::pitchClass (key - row.parentOffset);
    // Parents D flat, E flat, F, A flat and B flat, the set scoreKey() uses too. Parent 6 counts
    // as sharp, so with a parentOffset of 0 key 6 is "F#", while key 10 is "Bb".
    const bool flats = parent == 1 || parent == 3 || parent == 5 || parent == 8 || parent == 10;
    return (flats ? flatNames : sharpNames)[theory::pitchClass (key)];
}

juce::Image renderScoreImage (TonvexProcessor& processor)
{
    PicturePainter painter (processor);
    // The whole picture is one band here, unlike in the file writers. At full scale and 16384 rows
    // that takes about 206 MB.
    juce::Image image (juce::Image::RGB, painter.pixelWidth(), painter.pixelHeight(), false);
    if (!image.isValid())
        throw std::bad_alloc();
    painter.paintRows (image, 0);
    return image;
}

bool encodeScoreJpeg (const juce::Image& picture, juce::OutputStream& out)
{
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    // A picture without width gives an empty row here, and libjpeg then refuses the zero size in
    // begin().
    std::vector<unsigned char> row ((size_t) std::max (0, data.width) * 3u);
    return encodeJpegRows (data.width, data.height, out, [&] (auto&& sink)
                           {
                               for (int y = 0; y < data.height; ++y)
                               {
                                   auto* dst = row.data();
                                   for (int x = 0; x < data.width; ++x)
                                   {
                                       // Goes through getPixelColour() and not a pixel cast, so
                                       // the picture may have any format; its alpha is dropped.
                                       const auto colour = data.getPixelColour (x, y);
                                       *dst++ = colour.getRed();
                                       *dst++ = colour.getGreen();
                                       *dst++ = colour.getBlue();
                                   }
                                   if (!sink (row.data()))
                                       return false;
                               }
                               return true; });
}

void writePdfObject (std::vector<juce::int64>& offsets, juce::MemoryOutputStream& out, const juce::String& body)
{
    // The offset is taken before the object is written, and the object's number is the new count
    // of offsets. The order of the calls therefore decides the numbers: object n has its offset at
    // index n - 1.
    offsets.push_back ((juce::int64) out.getDataSize());
    out << juce::String ((int) offsets.size()) << " 0 obj\n"
        << body << "\nendobj\n";
}

juce::MemoryBlock buildScorePdf (const juce::MemoryBlock& jpeg, int width, int height)
{
    juce::MemoryOutputStream out;
    std::vector<juce::int64> offsets;
    out << "%PDF-1.4\n";
    // The references are fixed text and depend on this order: 1 catalog, 2 page tree, 3 page, 4
    // drawing commands, 5 image.
    writePdfObject (offsets, out, "<< /Type /Catalog /Pages 2 0 R >>");
    writePdfObject (offsets, out, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    writePdfObject (offsets, out, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");

    // The image fills at most 786 x 539 points, centred across the page and hanging 28 points below its top.
    const double w = std::max (width, 1), h = std::max (height, 1);
    // The smaller ratio keeps the proportions. A 4200 x 492 picture is limited by its width: the
    // scale is 786 / 4200, about 0.187, so it is 786 x 92.07 points with its lower left corner at
    // (28, 474.93), as PDF counts y from the bottom.
    const double s = std::min (786.0 / w, 539.0 / h);
    char content[160];
    std::snprintf (content, sizeof (content), "q %.2f 0 0 %.2f %.2f %.2f cm /Im0 Do Q", w * s, h * s, (842.0 - w * s) / 2.0, 567.0 - h * s);
    const juce::String stream (content);
    // The text is plain ASCII, so its character count is also the byte length that /Length needs.
    // The line break before "endstream" is not counted.
    writePdfObject (offsets, out, "<< /Length " + juce::String (stream.length()) + " >>\nstream\n" + stream + "\nendstream");

    // Written out by hand because the body is binary and cannot pass through a String. The offset
    // must still be recorded first, and the 5 must match its place in the list.
    offsets.push_back ((juce::int64) out.getDataSize());
    out << "5 0 obj\n<< /Type /XObject /Subtype /Image /Width " << juce::String (width) << " /Height " << juce::String (height)
        << " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " << juce::String ((juce::int64) jpeg.getSize())
        << " >>\nstream\n";
    if (jpeg.getSize() > 0)
        out.write (jpeg.getData(), jpeg.getSize());
    out << "\nendstream\nendobj\n";

    // Taken before the table is written, since startxref has to point at the word "xref".
    const auto xref = (juce::int64) out.getDataSize();
    // One entry more than there are objects: entry 0 is the head of the free list that the format
    // requires.
    out << "xref\n0 " << juce::String ((int) offsets.size() + 1) << "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes long, so the offset is padded to ten digits and the
    // space before the line break has to stay.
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
            // Built inside the try block, as laying out and painting may run out of memory as
            // well.
            PicturePainter painter (processor);
            if (itemId == exportPng)
            {
                juce::MemoryOutputStream encoded;
                if (!encodePng (painter, encoded))
                {
                    error = "the picture could not be encoded";
                    return false;
                }
                // Reached only with a complete encoding, so a failure before this point has not
                // touched the target.
                return safefile::replaceFile (target, encoded.getData(), encoded.getDataSize(), error, openStream);
            }
            juce::MemoryOutputStream jpeg;
            if (!encodeJpeg (painter, jpeg))
            {
                error = "the picture could not be encoded";
                return false;
            }
            const auto pdf = buildScorePdf (jpeg.getMemoryBlock(), painter.pixelWidth(), painter.pixelHeight());
            return safefile::replaceFile (target, pdf.getData(), pdf.getSize(), error, openStream);
        }

        // The exporter writes a file of its own and returns an empty File on failure. Its bytes
        // are read back so that the target is replaced by the same single step as for the other
        // formats.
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
