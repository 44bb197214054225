#pragma once

// What the framework's XML parser would face in a text, found without building anything. The parser
// recurses once per element level and decodes every character reference it meets, so a file from
// anywhere is measured first and refused when it would run the parser out of stack or time.
//
// The measure follows the parser's own reading: comments, character data, processing instructions
// and declarations hold no elements, and a quoted attribute value may hold '>' or "/>". Where that
// reading depends on the parser's forgiving handling of broken text (a quote not after '=', a
// reference without its ';', a declaration holding '<'), the scanner could lose step with it, so
// such text is called irregular and refused instead; the files read here never hold any.

#include <juce_core/juce_core.h>

namespace xmlshape
{
struct TextShape
{
    bool tooDeep = false; // elements open more than the limit deep somewhere
    bool irregular = false; // text the parser would read by guessing
    int references = 0; // every '&', wherever it stands
};

/** The shape of `text` as the framework's XmlDocument would read it. Stops at the first element
    deeper than `depthLimit` or at the first irregular piece. */
TextShape shapeOf (const juce::String& text, int depthLimit);
} // namespace xmlshape
