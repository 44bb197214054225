#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace synth
{

// "Quellory.samples": a small index followed by complete Ogg Vorbis files.
//   "QLSP", version (u32 = 1), entry count (u32), then per entry:
//   name length (u16), name bytes, data offset (u64, from the file start), data size (u32).
// All integers little-endian, no padding.
namespace packformat
{
inline constexpr char magic[4] = { 'Q', 'L', 'S', 'P' };
inline constexpr uint32_t version = 1;
inline constexpr size_t headerSize = 12;
inline constexpr size_t entryFixedSize = 2 + 8 + 4; // everything of an entry except its name
} // namespace packformat

inline const char* const samplePackFileName = "Quellory.samples";

struct PackEntry
{
    uint64_t offset = 0;
    uint32_t size = 0;
};

// One accepted pack: the read-only mapping of the whole file and its index by key.
// Empty (no mapping, no keys) until open() accepts a file.
class SamplePack
{
public:
    // Maps the file and validates all of it; on any failed check the pack stays (or becomes)
    // empty and false is returned. Nothing the file claims is allocated before it is checked
    // against the file's real size.
    bool open (const juce::File& file);

    // Tries the candidate files in order and keeps the first one that open() accepts.
    bool openFirst (const juce::Array<juce::File>& candidates);

    bool isMapped() const noexcept { return mapping != nullptr; }

    // Exact, case-sensitive lookup.
    std::optional<PackEntry> find (const std::string& key) const;

    // The entry's bytes inside the mapping (no copy); null without a mapping.
    const void* bytesOf (const PackEntry& entry) const noexcept;

    // An in-memory stream over the entry's bytes, for the Ogg Vorbis reader; null without a mapping.
    std::unique_ptr<juce::InputStream> openEntry (const PackEntry& entry) const;

    size_t keyCount() const noexcept { return index.size(); }
    const juce::File& file() const noexcept { return packFile; }

    std::unique_ptr<juce::MemoryMappedFile> mapping;
    std::unordered_map<std::string, PackEntry> index;

private:
    juce::File packFile;
};

// Candidate files in search order, each path once: "Resources" beside the executable's folder
// (bundle layout), the executable's folder, $XDG_DATA_HOME/Quellory (default ~/.local/share),
// /usr/local/share/Quellory, /usr/share/Quellory, and the VST3 bundle beside the executable.
juce::Array<juce::File> samplePackCandidates (const juce::File& executableFolder,
                                              const juce::String& xdgDataHome,
                                              const juce::File& homeFolder);

// The candidates for this process (running executable, environment, home folder). The explicit
// file of setSamplePackFile() is tried before them.
juce::Array<juce::File> samplePackCandidates();

// Puts an explicit pack file in front of the search folders and searches again at once, so that
// a test, benchmark or tool states which sound it plays whatever ran before it in the process.
// Returns whether the process now has a pack. A bank already living keeps the pack it read first
// (see SampleBank::samplePack); banks created afterwards read the new one. Packs are never
// unmapped while the process runs, so a reference from loadSamplePack() stays valid.
bool setSamplePackFile (const juce::File& file);

// From now on the process has no pack (synthesis only), whatever lies in the search folders.
void useNoSamplePack();

// The process-wide pack: the first call finds, maps and indexes it (concurrent first callers wait
// for it); later calls return at once. The folders are searched only once per process: a pack
// installed while the program runs is seen at the next start (or after setSamplePackFile).
const SamplePack& loadSamplePack();

// Lookup in the process-wide pack (loads it first when needed); none when absent or no pack.
std::optional<PackEntry> findPackEntry (const std::string& key);

// Keys of the pack. Instruments: prefix, "_", note, ("_v" layer when the row has more than one
// layer), "_ogg". Drums: "dk_", kit word, "_", sound word, "_v" layer, "_r" take, "_ogg".
std::string instrumentSampleKey (const char* samplePrefix, int note, int layer, int layerCount);
std::string drumSampleKey (const char* kitWord, const char* soundWord, int layer, int take);

} // namespace synth
