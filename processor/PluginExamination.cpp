/*
 * Examines a plug-in file in a process of its own and hands the findings back through an XML file.
 * The launching side builds the arguments, the child checks them, scans the file and writes the
 * result, and the launching side then reads the descriptions back. The argument order and the
 * result's tag and attribute are the contract between both sides.
 */
#include "processor/PluginExamination.h"

#include "core/SafeFile.h"
#include "processor/HostedSlot.h"

namespace pluginhost
{
namespace
{
constexpr const char* resultTag = "EXAMINED";
constexpr const char* completeAttribute = "complete";
} // namespace

juce::StringArray examineArguments (const juce::String& formatName, const juce::String& fileOrIdentifier,
                                    const juce::File& resultFile)
{
    // The child reads these by position, so the order and the count of four must match the checks
    // below.
    return { examineFlag, formatName, fileOrIdentifier, resultFile.getFullPathName() };
}

bool isExamineCommandLine (const juce::StringArray& arguments)
{
    return arguments.size() == 4 && arguments[0] == examineFlag;
}

// Returns the exit code: 0 when the result was written, even with nothing found, 2 for unusable
// arguments, 3 for an unknown format, 4 when writing failed.
int examineFromCommandLine (const juce::StringArray& arguments)
{
    if (!isExamineCommandLine (arguments))
        return 2;
    const juce::File resultFile (arguments[3]);
    if (!juce::File::isAbsolutePath (arguments[3]))
        return 2;

    juce::AudioPluginFormatManager manager;
    addPlatformFormats (manager);
    juce::AudioPluginFormat* format = nullptr;
    for (auto* candidate : manager.getFormats())
        if (candidate->getName() == arguments[1])
            format = candidate;
    if (format == nullptr)
        return 3;

    juce::OwnedArray<juce::PluginDescription> found;
    // Scanning can run the plug-in's own code, so a crash here ends the process before any result
    // is written.
    format->findAllTypesForFile (found, arguments[2]);

    juce::XmlElement result (resultTag);
    for (auto* description : found)
        result.addChildElement (description->createXml().release());
    // Written last: a child that died while writing leaves no whole result behind.
    result.setAttribute (completeAttribute, true);
    juce::String error;
    return safefile::replaceWithText (resultFile, result.toString(), error) ? 0 : 4;
}

bool readExamineResult (const juce::File& resultFile, juce::OwnedArray<juce::PluginDescription>& found)
{
    const auto xml = juce::parseXML (resultFile);
    // A missing, unparsable or incomplete file returns false and leaves found untouched.
    if (xml == nullptr || !xml->hasTagName (resultTag) || !xml->getBoolAttribute (completeAttribute))
        return false;
    for (auto* element : xml->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        // An entry that cannot be loaded is skipped without failing the read, so true can come
        // with an empty list.
        if (description->loadFromXml (*element))
            found.add (description.release());
    }
    return true;
}
} // namespace pluginhost
