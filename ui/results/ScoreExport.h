#pragma once

// Saving the score: as a PNG picture, as a one-page PDF around one JPEG image, or as a Standard MIDI
// File for notation editors. The picture is an off-screen score view painted at three times its
// size under a title (the chord symbols) and a subtitle (key, mode, style). The files are encoded
// from bands of rows drawn one after another, so the whole picture is never held at once. Every file is made in
// memory and then put in place of the target in one step, so a failed save leaves what was there.
//
// Message thread only.

#include "core/SafeFile.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class TonvexProcessor;

namespace score
{

/** Items of the save menu. */
enum ExportItem : int
{
    exportPng = 1,
    exportPdf = 2,
    exportMidi = 3
};

/** ".png", ".pdf", or ".mid" for any other item. */
const char* exportExtension (int itemId) noexcept;

/** The file a chosen name is saved as: its extension replaced by (or extended with) the item's. */
juce::File exportTarget (const juce::File& chosen, int itemId);

/** The logical width of the picture, and the tallest picture made at full scale. */
inline constexpr int exportLogicalWidth = 1400;
inline constexpr int exportMaxPixelHeight = 16384;

/** The picture's scale for a score of `contentHeight` logical pixels: 3, lowered so that a long
    chain's picture stays within the safe height. */
float exportScale (float contentHeight) noexcept;

/** The key's name for the subtitle: flats when the parent major key is written with flats. */
juce::String exportKeyName (int key, int mode);

/** The picture in one image: title, subtitle and score on paper, the rows the files hold. Throws std::bad_alloc when there is no memory
    for it (the writers catch it). */
juce::Image renderScoreImage (TonvexProcessor& processor);

/** Encodes a picture as the JPEG the PDF holds (the framework JPEG writer's settings) into `out`.
    False when libjpeg refuses the picture or `out` stops taking bytes; what was written is then partial. */
bool encodeScoreJpeg (const juce::Image& picture, juce::OutputStream& out);

/** Appends one numbered object to a PDF, recording its offset. */
void writePdfObject (std::vector<juce::int64>& offsets, juce::MemoryOutputStream& out, const juce::String& body);

/** A one-page A4 landscape PDF 1.4 showing one JPEG image of width x height pixels. */
juce::MemoryBlock buildScorePdf (const juce::MemoryBlock& jpeg, int width, int height);

/** Writes the score as an item of the save menu to `target`. True on success; otherwise `error`
    says why and `target` is as it was. */
bool writeScoreFile (TonvexProcessor& processor, int itemId, const juce::File& target, juce::String& error,
                     const safefile::StreamOpener& openStream = {});

} // namespace score
