#include "core/OwnBinary.h"

#include <dlfcn.h>

namespace ownbinary
{

juce::File resolve (const juce::String& loaderName, const juce::File& startFolder, const juce::File& program)
{
    if (loaderName.isEmpty() || !loaderName.containsChar ('/'))
        return program;
    return startFolder.getChildFile (loaderName);
}

juce::File file()
{
    // Asked once. A relative name is taken in the current folder at the first call, which is the
    // folder the process started in: the program never changes it.
    static const juce::File own = []
    {
        Dl_info info {};
        const juce::String name = dladdr (reinterpret_cast<void*> (&file), &info) != 0 && info.dli_fname != nullptr
            ? juce::String (juce::CharPointer_UTF8 (info.dli_fname))
            : juce::String();
        const auto found = resolve (name, juce::File::getCurrentWorkingDirectory(),
                                    juce::File::getSpecialLocation (juce::File::hostApplicationPath));
        return found.isSymbolicLink() ? found.getLinkedTarget() : found;
    }();
    return own;
}

} // namespace ownbinary
