/*
 * Finds, maps and indexes the samples pack, and builds the keys under which its sounds are looked
 * up. loadSamplePack() goes through the candidate files; open() maps one and indexPack() checks
 * its whole index before the pack accepts it. After that find() gives an offset and size, and
 * openEntry() a stream over those mapped bytes. PackChoice holds the process-wide state: changes
 * are made under its lock, while a reader needs just the atomic current pointer once it is set.
 */
#include "instruments/SamplesPack.h"

#include "core/OwnBinary.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace synth
{
namespace
{
// Put together byte by byte because names of varying length leave the fields at odd addresses, and
// so that the host's byte order does not matter.
uint16_t readU16 (const uint8_t* p) noexcept
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t readU32 (const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

uint64_t readU64 (const uint8_t* p) noexcept
{
    return (uint64_t) readU32 (p) | ((uint64_t) readU32 (p + 4) << 32);
}

// Validates the whole image and builds its index; false on the first failed check.
// Every length is checked against the bytes really present before it is used, so a damaged
// count or length costs nothing beyond the bytes of the file itself.
bool indexPack (const uint8_t* bytes, uint64_t fileSize, std::unordered_map<std::string, PackEntry>& index)
{
    if (fileSize < packformat::headerSize)
        return false;

    if (std::memcmp (bytes, packformat::magic, 4) != 0 || readU32 (bytes + 4) != packformat::version)
        return false;

    const uint32_t count = readU32 (bytes + 8);
    uint64_t pos = packformat::headerSize;

    for (uint32_t i = 0; i < count; ++i)
    {
        // pos never exceeds fileSize, so the subtraction cannot wrap. An inflated count ends here
        // once the bytes run out.
        if (fileSize - pos < 2)
            return false;

        const uint16_t nameLength = readU16 (bytes + pos);

        if (fileSize - pos < packformat::entryFixedSize + nameLength)
            return false;

        const auto* name = reinterpret_cast<const char*> (bytes + pos + 2);
        const uint64_t offset = readU64 (bytes + pos + 2 + nameLength);
        const uint32_t size = readU32 (bytes + pos + 2 + nameLength + 8);

        // Compared by subtraction because offset + size could wrap around. In a file of 1000
        // bytes, offset 900 passes with size 100 and fails with 101.
        if (offset > fileSize || size > fileSize - offset)
            return false;

        // Of entries with the same name the first one stays.
        index.try_emplace (std::string (name, nameLength), PackEntry { offset, size });
        pos += packformat::entryFixedSize + nameLength;
    }

    return true;
}

// The packs of the process: the current one and every one it replaced. Replaced packs stay mapped
// until the process ends, because a loader may still be reading sounds from one.
struct PackChoice
{
    std::mutex lock;
    juce::File explicitFile;
    std::vector<std::unique_ptr<SamplePack>> kept;
    std::atomic<const SamplePack*> current { nullptr };

    // Caller holds the lock.
    const SamplePack& choose (std::unique_ptr<SamplePack> pack)
    {
        kept.push_back (std::move (pack));
        current.store (kept.back().get(), std::memory_order_release);
        return *kept.back();
    }

    // Reads explicitFile, so the caller holds the lock. When no candidate is accepted the result
    // is an empty pack, not null, and that counts as the outcome of the search.
    std::unique_ptr<SamplePack> search() const
    {
        auto pack = std::make_unique<SamplePack>();
        auto candidates = samplePackCandidates();
        if (explicitFile != juce::File())
            candidates.insert (0, explicitFile);
        pack->openFirst (candidates);
        return pack;
    }
};

PackChoice& packChoice()
{
    static PackChoice choice;
    return choice;
}
} // namespace

bool SamplePack::open (const juce::File& file)
{
    mapping.reset();
    index.clear();
    packFile = juce::File();

    if (!file.existsAsFile())
        return false;

    auto mapped = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly);
    const auto* bytes = static_cast<const uint8_t*> (mapped->getData());

    if (bytes == nullptr)
        return false;

    // Filled apart from the members, so a check that fails half way leaves the pack empty rather
    // than partly indexed.
    std::unordered_map<std::string, PackEntry> built;

    if (!indexPack (bytes, (uint64_t) mapped->getSize(), built))
        return false;

    mapping = std::move (mapped);
    index = std::move (built);
    packFile = file;
    return true;
}

bool SamplePack::openFirst (const juce::Array<juce::File>& candidates)
{
    for (const auto& candidate : candidates)
        if (open (candidate))
            return true;

    return false;
}

std::optional<PackEntry> SamplePack::find (const std::string& key) const
{
    if (const auto it = index.find (key); it != index.end())
        return it->second;

    return std::nullopt;
}

// The entry must come from this pack's own index: indexPack() checked its range against this file,
// and it is not checked again here.
const void* SamplePack::bytesOf (const PackEntry& entry) const noexcept
{
    if (mapping == nullptr)
        return nullptr;

    return static_cast<const uint8_t*> (mapping->getData()) + entry.offset;
}

std::unique_ptr<juce::InputStream> SamplePack::openEntry (const PackEntry& entry) const
{
    if (mapping == nullptr)
        return nullptr;

    // The false flag makes the stream read the mapping without a copy, so the pack must stay
    // mapped while the stream is in use.
    return std::make_unique<juce::MemoryInputStream> (bytesOf (entry), (size_t) entry.size, false);
}

juce::Array<juce::File> samplePackCandidates (const juce::File& executableFolder,
                                              const juce::String& xdgDataHome,
                                              const juce::File& homeFolder)
{
    // XDG says a relative value is invalid and must be ignored.
    const auto dataHome = juce::File::isAbsolutePath (xdgDataHome)
        ? juce::File (xdgDataHome)
        : homeFolder.getChildFile (".local/share");

    const juce::File folders[] = {
        executableFolder.getParentDirectory().getChildFile ("Resources"),
        executableFolder,
        dataHome.getChildFile ("Quellory"),
        juce::File ("/usr/local/share/Quellory"),
        juce::File ("/usr/share/Quellory"),
        executableFolder.getChildFile ("Quellory.vst3/Contents/Resources"),
    };

    juce::Array<juce::File> candidates;
    juce::StringArray seen;

    for (const auto& folder : folders)
    {
        // The earliest place wins: with XDG_DATA_HOME set to /usr/share, /usr/share/Quellory comes
        // third and its later appearance is skipped.
        const auto candidate = folder.getChildFile (samplePackFileName);
        const auto path = candidate.getFullPathName();

        // Each file once; on case-insensitive file systems two spellings are one file.
        if (seen.contains (path, !juce::File::areFileNamesCaseSensitive()))
            continue;

        seen.add (path);
        candidates.add (candidate);
    }

    return candidates;
}

juce::Array<juce::File> samplePackCandidates()
{
    return samplePackCandidates (
        ownbinary::file().getParentDirectory(),
        juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
        juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

bool setSamplePackFile (const juce::File& file)
{
    auto& choice = packChoice();
    const std::lock_guard<std::mutex> guard (choice.lock);
    choice.explicitFile = file;
    // A file that open() refuses does not end the search, so true can also mean that a pack from
    // one of the folders was taken.
    return choice.choose (choice.search()).isMapped();
}

void useNoSamplePack()
{
    auto& choice = packChoice();
    const std::lock_guard<std::mutex> guard (choice.lock);
    choice.explicitFile = juce::File();
    // An empty pack rather than a null current, because null would make loadSamplePack() search
    // the folders.
    choice.choose (std::make_unique<SamplePack>());
}

const SamplePack& loadSamplePack()
{
    auto& choice = packChoice();
    if (const auto* pack = choice.current.load (std::memory_order_acquire))
        return *pack;

    const std::lock_guard<std::mutex> guard (choice.lock);
    // Another caller may have finished the search while this one waited. Relaxed is enough, as
    // current is stored under this same lock.
    if (const auto* pack = choice.current.load (std::memory_order_relaxed))
        return *pack;
    return choice.choose (choice.search());
}

std::optional<PackEntry> findPackEntry (const std::string& key)
{
    return loadSamplePack().find (key);
}

// Prefix ab and note 60 give ab_60_ogg with one layer, and ab_60_v1_ogg for layer 1 of two. The
// prefix must not be null; buildSet() skips such rows.
std::string instrumentSampleKey (const char* samplePrefix, int note, int layer, int layerCount)
{
    std::string key (samplePrefix);
    key += "_" + std::to_string (note);

    if (layerCount > 1)
        key += "_v" + std::to_string (layer);

    return key + "_ogg";
}

// Unlike in instrument keys the layer is always written: words a and b, layer 0, take 2 give
// dk_a_b_v0_r2_ogg.
std::string drumSampleKey (const char* kitWord, const char* soundWord, int layer, int take)
{
    return std::string ("dk_") + kitWord + "_" + soundWord + "_v" + std::to_string (layer) + "_r" + std::to_string (take) + "_ogg";
}

} // namespace synth
