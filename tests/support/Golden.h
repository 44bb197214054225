#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport
{
// Golden files hold what a view painted or a function returned when they were made, under tests/
// beside the tests that read them. A change that must keep pixels and results (moving code into
// smaller functions) shows that it did by passing them; a change that means to alter them writes
// them afresh with QL_UPDATE_GOLDEN=1 in the environment, and the new files are looked at and
// committed with it. On a mismatch what was made is saved into the test output folder (see
// savePng) as "<name>-actual", beside "<name>-golden" and, for an image, "<name>-difference"
// (the differing pixels in red).

// Compares an image with the PNG at `relativePath` (from tests/, without ".png") pixel for pixel,
// alpha included. Both go through the PNG coder, so that premultiplied alpha compares exactly.
::testing::AssertionResult matchesGoldenImage (const juce::Image& image, const juce::String& relativePath);

// Compares a text with the file at `relativePath` (from tests/, with its extension) line by line,
// and names the first lines that differ.
::testing::AssertionResult matchesGoldenText (const juce::String& text, const juce::String& relativePath);

// The case name of a golden file's name: "score-piano-playing" is "ScorePianoPlaying".
inline std::string goldenCaseName (const char* fileName)
{
    std::string name;
    bool upper = true;
    for (const char* c = fileName; *c != 0; ++c)
    {
        if (*c != '-')
            name += upper ? (char) std::toupper ((unsigned char) *c) : *c;
        upper = *c == '-';
    }
    return name;
}

// The folder the golden files are read from and written to: tests/ of the source tree.
juce::File goldenFolder();
} // namespace testsupport
