#pragma once

#include <juce_core/juce_core.h>

namespace presettest
{
// A preset whose nesting hides inside attribute values ("/>" in quotes): a parser that counts
// depth by looking for closers would let it through to a recursion 200000 levels deep.
inline juce::MemoryBlock nestingHiddenInAttributeValues()
{
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 200000; ++i)
        out << "<array a=\"/>\">";
    for (int i = 0; i < 200000; ++i)
        out << "</array>";
    out << "</plist>";
    return out.getMemoryBlock();
}
} // namespace presettest
