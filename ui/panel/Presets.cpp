/*
 * Turns the processor's state into a pair of preset files and back. Saving strips the state block
 * with presetState, wraps the same bytes once as a property list and once as a VST 3 container,
 * and writes both through safefile. Loading runs the other way: the size is bounded, the bytes are
 * unwrapped according to the extension, and the state is parsed as a check before the processor
 * receives it. Listing goes through userPresetsFolder, so the one-time copy from the older maker's
 * folder comes before the first listing.
 */
#include "ui/panel/Presets.h"

#include "core/PropertyList.h"
#include "core/SafeFile.h"
#include "processor/Deliverable.h"
#include "processor/Folders.h"
#include "processor/SavedState.h"
#include "processor/TonvexProcessor.h"

namespace panel
{
namespace
{
constexpr const char* presetPatterns = "*.aupreset;*.vstpreset";
constexpr const char* newMaker = "Kestrane";
constexpr const char* olderMaker = "Orvane";
// The first 16 of the 32 characters of the class ID in a VST 3 preset; the manufacturer and
// plug-in codes supply 8 more each.
constexpr const char* vstClassPrefix = "ABCDEF019182FAEB";

// The run-time counterpart of fourCharCode: `code` must point at four readable characters or more,
// and "aumu" gives 0x61756D75.
juce::uint32 codeOf (const char* code) noexcept
{
    juce::uint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (juce::uint32) (unsigned char) code[i];
    return value;
}

juce::uint32 pluginCodeOf (const TonvexProcessor& processor)
{
    return codeOf (deliverable::pluginCode (processor.getDeliverable()));
}

// Looks in the folder itself, not in its subfolders. A missing folder gives an empty array, so
// callers need no check of their own, but they do have to sort.
juce::Array<juce::File> presetFilesIn (const juce::File& folder, const char* patterns)
{
    if (!folder.isDirectory())
        return {};
    return folder.findChildFiles (juce::File::findFiles, false, patterns);
}

// Digits compare by value and case is ignored, so "Pad 2" comes before "pad 10".
int naturalOrder (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false);
}

// The stream writes the lowest byte first, which is the order readInt32 and readInt64 below
// expect.
void appendInt32 (juce::MemoryOutputStream& out, juce::int32 v) { out.writeInt (v); }
void appendInt64 (juce::MemoryOutputStream& out, juce::int64 v) { out.writeInt64 (v); }
// Leaves out the terminating zero, which would shift every field after it.
void appendAscii (juce::MemoryOutputStream& out, const char* text) { out.write (text, strlen (text)); }

juce::int32 readInt32 (const juce::uint8* at) { return (juce::int32) juce::ByteOrder::littleEndianInt (at); }
juce::int64 readInt64 (const juce::uint8* at) { return (juce::int64) juce::ByteOrder::littleEndianInt64 (at); }

std::optional<juce::MemoryBlock> stateFromPropertyList (const juce::MemoryBlock& bytes)
{
    auto root = plist::read (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
    if (!root || root->getDynamicObject() == nullptr)
        return std::nullopt;
    const auto& state = root->getDynamicObject()->getProperty ("jucePluginState");
    // A missing key gives a void value and a value of another type holds no binary data; both come
    // out as null here.
    auto* block = state.getBinaryData();
    if (block == nullptr || block->getSize() == 0)
        return std::nullopt;
    // A copy, since the block belongs to `root`, which ends with this function.
    return *block;
}

std::optional<juce::MemoryBlock> stateFromVstPreset (const juce::MemoryBlock& bytes)
{
    const auto size = (juce::int64) bytes.getSize();
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // The header takes 48 bytes: tag 4, version 4, class ID 32, and the list's offset, 8 bytes at
    // position 40.
    if (size < 48 || memcmp (data, "VST3", 4) != 0)
        return std::nullopt;

    const auto listAt = readInt64 (data + 40);
    // `size - 8` leaves room for the tag and the count. Subtracting from the size, instead of
    // adding to an offset taken from the file, avoids overflow.
    if (listAt < 0 || listAt > size - 8 || memcmp (data + listAt, "List", 4) != 0)
        return std::nullopt;
    const auto count = readInt32 (data + listAt + 4);
    if (count < 1)
        return std::nullopt;

    // Several "Comp" chunks are joined in list order; other chunks, such as the empty "Cont" of
    // vstpresetBytes, are passed over.
    juce::MemoryBlock state;
    constexpr juce::int64 entrySize = 20;
    auto entryAt = listAt + 8;
    // The count comes from the file and is only an upper limit: the loop also ends where a whole
    // entry (tag 4, offset 8, length 8) no longer fits.
    for (int seen = 0; seen < count && entryAt <= size - entrySize; ++seen, entryAt += entrySize)
    {
        if (memcmp (data + entryAt, "Comp", 4) != 0)
            continue;
        const auto offset = readInt64 (data + entryAt + 4);
        const auto length = readInt64 (data + entryAt + 12);
        // Both checked against the file before they are added, so neither can overflow.
        if (length > 0 && offset >= 0 && offset <= size && length <= size - offset)
            state.append (data + offset, (size_t) length);
    }
    if (state.isEmpty())
        return std::nullopt;
    return state;
}

bool writeBeside (const juce::File& target, const void* data, size_t size)
{
    juce::String error;
    if (safefile::replaceFile (target, data, size, error))
        return true;
    DBG ("preset not written: " << target.getFullPathName() << ": " << error);
    return false;
}
} // namespace

juce::File presetsFolder (const juce::String& maker)
{
    return folders::config().getChildFile ("Presets").getChildFile (maker);
}

void copyOlderPresets (const juce::File& from, const juce::File& to)
{
    for (const auto& file : presetFilesIn (from, presetPatterns))
    {
        const auto target = to.getChildFile (file.getFileName());
        if (target.exists())
            continue; // the user's own edit is never overwritten
        // Created inside the loop, so a missing or empty `from` leaves no new folder behind; the
        // call also succeeds when the folder exists.
        if (to.createDirectory().wasOk())
            file.copyFileTo (target);
    }
}

juce::File userPresetsFolder()
{
    // Set before the work, so a copy that fails is not tried again in this process.
    static bool copied = false;
    const auto folder = presetsFolder (newMaker);
    if (!copied)
    {
        copied = true;
        copyOlderPresets (presetsFolder (olderMaker), folder);
    }
    return folder;
}

juce::StringArray listPresetNames()
{
    juce::StringArray names;
    for (const auto& file : presetFilesIn (userPresetsFolder(), presetPatterns))
        names.addIfNotAlreadyThere (file.getFileNameWithoutExtension());
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
               { return naturalOrder (a, b) < 0; });
    return names;
}

juce::Array<juce::File> listUserPresets()
{
    // One file of each saved pair is enough here. A preset present only as ".vstpreset" is in
    // listPresetNames but not in this list.
    auto files = presetFilesIn (userPresetsFolder(), "*.aupreset");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return naturalOrder (a.getFileName(), b.getFileName()) < 0; });
    return files;
}

juce::MemoryBlock presetState (const juce::MemoryBlock& fullState)
{
    auto xml = savedstate::parse (fullState.getData(), (int) fullState.getSize());
    if (xml == nullptr)
        return {};
    // The window's own settings stay with the window; the sections stay with the project.
    for (auto* name : { "uiScale", "language", "moodSetsMode", "resultGuitar", "resultInstr", "scoreView" })
        xml->removeAttribute (name);
    if (auto* variants = xml->getChildByName (savedstate::variantsTag))
        xml->removeChildElement (variants, true);
    return savedstate::toBlock (*xml);
}

juce::String aupresetText (const juce::MemoryBlock& state, const juce::String& name, juce::uint32 pluginCode)
{
    // Keys in the order the system's own writer sorts them.
    auto* dict = new juce::DynamicObject();
    dict->setProperty ("jucePluginState", juce::var (state));
    // Going through a signed 32-bit value makes a code with its top bit set negative; "aumu" stays
    // positive, as 1635085685.
    dict->setProperty ("manufacturer", (juce::int64) (juce::int32) manufacturerCode);
    dict->setProperty ("name", name);
    dict->setProperty ("subtype", (juce::int64) (juce::int32) pluginCode);
    dict->setProperty ("type", (juce::int64) (juce::int32) presetTypeCode);
    dict->setProperty ("version", (juce::int64) 0);
    return plist::write (juce::var (dict));
}

// With a state of 100 bytes, the state fills bytes 48 to 147, the list starts at 148 and the file
// ends after 196 bytes.
juce::MemoryBlock vstpresetBytes (const juce::MemoryBlock& state, juce::uint32 pluginCode)
{
    const auto n = (juce::int64) state.getSize();
    juce::MemoryOutputStream out;
    appendAscii (out, "VST3");
    appendInt32 (out, 1);
    appendAscii (out, vstClassPrefix);
    // Padding to 8 digits keeps the class ID at 32 characters, so that the offset written next
    // lands at byte 40.
    appendAscii (out, juce::String::toHexString ((juce::int64) manufacturerCode).paddedLeft ('0', 8).toUpperCase().toRawUTF8());
    appendAscii (out, juce::String::toHexString ((juce::int64) pluginCode).paddedLeft ('0', 8).toUpperCase().toRawUTF8());
    appendInt64 (out, 48 + n);
    out.write (state.getData(), state.getSize());
    appendAscii (out, "List");
    appendInt32 (out, 2);
    appendAscii (out, "Comp");
    appendInt64 (out, 48);
    appendInt64 (out, n);
    appendAscii (out, "Cont");
    appendInt64 (out, 48 + n);
    appendInt64 (out, 0);
    return out.getMemoryBlock();
}

std::optional<juce::MemoryBlock> stateFromPresetBytes (const juce::MemoryBlock& bytes, bool asPropertyList)
{
    return asPropertyList ? stateFromPropertyList (bytes) : stateFromVstPreset (bytes);
}

// A limit of 3,000,000 state bytes gives 4,000,000 base64 characters, 58,823 full lines, 4,235,256
// bytes with line overhead and 4,300,792 in all.
juce::int64 maxPresetFileBytes (bool withHostedInstrument)
{
    // Base64 in lines of 68 characters, each with its indentation and line end, plus the keys around it.
    return (juce::int64) savedstate::maxStateBytes (withHostedInstrument) / 3 * 4 / 68 * 72 + (64 << 10);
}

bool loadPresetFile (TonvexProcessor& processor, const juce::File& file)
{
    const bool hosts = deliverable::hostsInstruments (processor.getDeliverable());
    if (!file.existsAsFile() || file.getSize() > maxPresetFileBytes (hosts))
        return false;

    juce::MemoryBlock bytes;
    // Checked again on what was read, because the file may have grown since its size was asked.
    if (!file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxPresetFileBytes (hosts))
        return false;

    auto state = stateFromPresetBytes (bytes, file.hasFileExtension ("aupreset"));
    if (!state)
        return false;

    // The processor ignores a block it cannot read; this says so to the caller instead of claiming
    // success.
    auto xml = savedstate::parse (state->getData(), (int) state->getSize(), savedstate::maxStateBytes (hosts));
    if (xml == nullptr || !xml->hasTagName (savedstate::rootTag))
        return false;

    processor.setStateInformation (state->getData(), (int) state->getSize());
    return true;
}

bool savePresetFiles (TonvexProcessor& processor, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto name = file.getFileNameWithoutExtension();
    if (name.isEmpty() || !folder.createDirectory().wasOk())
        return false;

    juce::MemoryBlock full;
    processor.getStateInformation (full);
    const auto state = presetState (full);
    if (state.isEmpty())
        return false;

    const auto code = pluginCodeOf (processor);
    const auto text = aupresetText (state, name, code);
    const auto utf8 = text.toUTF8();
    // `sizeInBytes` counts the terminating zero, hence the minus 1. `utf8` points into `text`,
    // which has to live until the write is done.
    if (!writeBeside (folder.getChildFile (name + ".aupreset"), utf8.getAddress(), utf8.sizeInBytes() - 1))
        return false;

    const auto bytes = vstpresetBytes (state, code);
    return writeBeside (folder.getChildFile (name + ".vstpreset"), bytes.getData(), bytes.getSize());
}
} // namespace panel
