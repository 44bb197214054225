// The composed melody note for note: every rhythm kind and user rhythm in every metre, each over
// several chains, levels, keys, ranges and seeds. Each case folds all its melodies into one
// fingerprint; the table holds the fingerprints of the composer as users have heard it, so a change
// made for speed or tidiness that moves a single note, or a single bit of a start or length, fails
// here and names the case it changed.

#include "core/Melody.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace melodyfingerprinttest
{
using namespace theory;

namespace
{
// 64-bit FNV-1a over exact bit patterns: a start that moves by one unit in the last place changes it.
class Fingerprint
{
public:
    void add (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;
    }

    template <typename T>
    void add (T x) noexcept
    {
        add (&x, sizeof (x));
    }

    void add (const std::vector<MelodyNote>& notes) noexcept
    {
        add ((uint64_t) notes.size());
        for (const auto& n : notes)
        {
            add (n.start);
            add (n.length);
            add ((int32_t) n.pitch);
            add ((int32_t) n.velocity);
        }
    }

    uint64_t value = 0xcbf29ce484222325ull;
};

Slot slotOf (int degree, double bars, int type = 0)
{
    Slot s;
    s.degree = degree;
    s.bars = bars;
    s.type = type;
    return s;
}

// The chain a user who filled all 32 slots hands over: one bar each, a key change, a chromatic
// chord and a rest.
Progression fullOneBarChain()
{
    Progression p;
    p.count = maxSlots;
    for (int i = 0; i < maxSlots; ++i)
    {
        auto& s = p.slots[(size_t) i];
        s = slotOf ((i * 4) % 7, 1.0, i % 4 == 3 ? 3 : 0);
        s.rest = i == 13;
        s.chromatic = i == 22;
        s.rootSemi = 10;
        s.quality = 7;
    }
    p.slots[16].keyTo = 7;
    p.slots[16].keyMode = 1;
    return p;
}

// Slots of half, one and two bars, rests, chromatic chords of every quality, two key changes.
Progression variedChain()
{
    Progression p;
    p.count = maxSlots;
    for (int i = 0; i < maxSlots; ++i)
    {
        auto& s = p.slots[(size_t) i];
        s = slotOf ((i * 3) % 7, (i % 4 == 3) ? 0.5 : (i % 5 == 0 ? 2.0 : 1.0), i % 5);
        s.rest = i % 11 == 7;
        s.chromatic = i % 9 == 4;
        s.rootSemi = (i * 5) % 12;
        s.quality = i % 27;
        if (i == 10)
        {
            s.keyTo = 7;
            s.keyMode = 1;
        }
        if (i == 20)
        {
            s.keyTo = 0;
            s.keyMode = 0;
        }
    }
    return p;
}

// A short chain with odd lengths: a bar and a quarter, a rest that changes the key, a slash bass.
Progression shortChain()
{
    Progression p;
    p.slots[0] = slotOf (0, 1.25);
    p.slots[1] = slotOf (5, 1.0, 2);
    p.slots[2] = slotOf (0, 2.0);
    p.slots[2].rest = true;
    p.slots[2].keyTo = 6;
    p.slots[2].keyMode = 2;
    p.slots[3] = slotOf (4, 0.75, 3);
    p.slots[3].bassSemi = 7;
    p.count = 4;
    return p;
}

struct UserRhythm
{
    std::vector<int32_t> steps;
    std::vector<bool> accents;
    std::vector<int32_t> degrees;
};

// Sixteenths with fixed degrees above and below the chord on every other step, and accents.
const UserRhythm busyUserRhythm {
    { 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 1, 1, 4, 0, 0, 0 },
    { true, false, false, false, false, false, true, false, false, false, false, false, true, false, false, false },
    { 0, 99, 2, 99, -1, 99, 1, 99, 0, 99, 3, 99, -2, 99, 99, 99 },
};

// Long notes over twelve steps, degrees only on some (the rest missing: the composer chooses).
const UserRhythm sparseUserRhythm { { 4, 0, 0, 0, 2, 0, 3, 0, 0, 1, 0, 2 }, {}, { 5, 99, 99, 99, -4 } };

struct FingerprintCase
{
    const char* rhythm; // a rhythm kind, or a user rhythm over one
    int rhythmKind;
    const UserRhythm* user;
    int metre; // row of timeSignatureTable
    uint64_t expected;
};

void PrintTo (const FingerprintCase& c, std::ostream* os) { *os << c.rhythm << " " << timeSignatureTable[(size_t) c.metre].name; }

// "Triplets_6_8": the rhythm and the metre.
std::string caseName (const FingerprintCase& c)
{
    std::string name = std::string (c.rhythm) + "_" + timeSignatureTable[(size_t) c.metre].name;
    for (auto& ch : name)
        if (ch == '/')
            ch = '_';
    return name;
}

uint64_t fingerprintOf (const FingerprintCase& c)
{
    const Progression chains[] { fullOneBarChain(), variedChain(), shortChain() };
    struct Levels
    {
        float intensity, complexity;
    };
    const Levels levels[] { { 0.5f, 0.35f }, { 0.9f, 1.0f }, { 0.1f, 0.0f }, { 0.3f, 0.8f } };
    struct Place
    {
        int key, mode, low, high;
    };
    const Place places[] { { 0, 0, 55, 84 }, { 9, 5, 40, 72 }, { 6, 1, 60, 108 } };
    const int32_t seeds[] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 77, 1234, 65536, 99999, 100000 };

    const auto& metre = timeSignatureTable[(size_t) c.metre];
    Fingerprint fingerprint;
    for (const auto& chain : chains)
        for (const auto& level : levels)
            for (const auto& place : places)
                for (const int32_t seed : seeds)
                {
                    MelodySettings s;
                    s.key = place.key;
                    s.mode = place.mode;
                    s.melLo = place.low;
                    s.melHi = place.high;
                    s.barLength = metre.barLength;
                    s.beatLength = metre.beatLength;
                    s.melIntensity = level.intensity;
                    s.melComplexity = level.complexity;
                    s.melSeed = seed;
                    s.melRhythm = c.rhythmKind;
                    if (c.user != nullptr)
                    {
                        s.userSteps = c.user->steps;
                        s.userAccents = c.user->accents;
                        s.userDegrees = c.user->degrees;
                    }
                    fingerprint.add (composeMelody (chain, s));
                }
    return fingerprint.value;
}

class MelodyFingerprint : public ::testing::TestWithParam<FingerprintCase>
{
};

// clang-format off
const FingerprintCase fingerprintCases[] {
    { "Automatic", 0, nullptr, 0, 0xfb2c73d3896e8837ull },
    { "Automatic", 0, nullptr, 1, 0x9fa7aad115815d25ull },
    { "Automatic", 0, nullptr, 2, 0xdfd2faeb491ab6bdull },
    { "Automatic", 0, nullptr, 3, 0x24d6a31b11cc4503ull },
    { "Automatic", 0, nullptr, 4, 0xf16a103fa0301939ull },
    { "Automatic", 0, nullptr, 5, 0x18fa7825bdcd1d33ull },
    { "Even", 1, nullptr, 0, 0x4306565bedc14297ull },
    { "Even", 1, nullptr, 1, 0xa62f0db857432a6eull },
    { "Even", 1, nullptr, 2, 0x51583f15b2f69840ull },
    { "Even", 1, nullptr, 3, 0xe8d87b00712ce927ull },
    { "Even", 1, nullptr, 4, 0x492678b73cda7ce7ull },
    { "Even", 1, nullptr, 5, 0x5a0ae5b889dc9525ull },
    { "Syncopated", 2, nullptr, 0, 0x11ff9ef54bf29ac3ull },
    { "Syncopated", 2, nullptr, 1, 0x868810a9c2d067aaull },
    { "Syncopated", 2, nullptr, 2, 0x4f433c4cdb1cea78ull },
    { "Syncopated", 2, nullptr, 3, 0x0775882490d1e99cull },
    { "Syncopated", 2, nullptr, 4, 0x23cd2f3ff9d266acull },
    { "Syncopated", 2, nullptr, 5, 0x2f38049e991b5c6cull },
    { "Triplets", 3, nullptr, 0, 0xb0d58a3787c64476ull },
    { "Triplets", 3, nullptr, 1, 0xc8412d5d65e19f04ull },
    { "Triplets", 3, nullptr, 2, 0xd7a8e0aef5560516ull },
    { "Triplets", 3, nullptr, 3, 0x858838d1d1f6774bull },
    { "Triplets", 3, nullptr, 4, 0x9950f58f187d625dull },
    { "Triplets", 3, nullptr, 5, 0xc3e8df8f5c27a8e9ull },
    { "Dotted", 4, nullptr, 0, 0xd259635e474d3373ull },
    { "Dotted", 4, nullptr, 1, 0xa65de25c2eb5db92ull },
    { "Dotted", 4, nullptr, 2, 0x377de2d53eb5d65aull },
    { "Dotted", 4, nullptr, 3, 0x99f61d2fe7bacb03ull },
    { "Dotted", 4, nullptr, 4, 0x52b2ad59e82d55daull },
    { "Dotted", 4, nullptr, 5, 0x4e78e25cfc6c2b7cull },
    { "LongNotes", 5, nullptr, 0, 0x316c3358bfa28302ull },
    { "LongNotes", 5, nullptr, 1, 0x78502509a79f3676ull },
    { "LongNotes", 5, nullptr, 2, 0x7d3ba11483971480ull },
    { "LongNotes", 5, nullptr, 3, 0xb9fdf78dd7618c7dull },
    { "LongNotes", 5, nullptr, 4, 0xa700c18507e77933ull },
    { "LongNotes", 5, nullptr, 5, 0x7eb3d8e3357e72fcull },
    { "BusyUserRhythm", 0, &busyUserRhythm, 0, 0x95b069740511fcbfull },
    { "BusyUserRhythm", 0, &busyUserRhythm, 1, 0x44298f5bcc97a0e8ull },
    { "BusyUserRhythm", 0, &busyUserRhythm, 2, 0xb65ac9f9064c284bull },
    { "BusyUserRhythm", 0, &busyUserRhythm, 3, 0x5f7cbd92cd9244b3ull },
    { "BusyUserRhythm", 0, &busyUserRhythm, 4, 0xe83c698be1e1a89eull },
    { "BusyUserRhythm", 0, &busyUserRhythm, 5, 0xa86b3cced036377aull },
    { "SparseUserRhythmOverTriplets", 3, &sparseUserRhythm, 0, 0x0913f88cd2ff446bull },
    { "SparseUserRhythmOverTriplets", 3, &sparseUserRhythm, 1, 0x58eae479b61441b4ull },
    { "SparseUserRhythmOverTriplets", 3, &sparseUserRhythm, 2, 0x162afffcdb70c987ull },
    { "SparseUserRhythmOverTriplets", 3, &sparseUserRhythm, 3, 0xce9d786ac53e1741ull },
    { "SparseUserRhythmOverTriplets", 3, &sparseUserRhythm, 4, 0xd191cab127bc0290ull },
    { "SparseUserRhythmOverTriplets", 3, &sparseUserRhythm, 5, 0xdabcc894a33c1d80ull },
};
// clang-format on
} // namespace

TEST_P (MelodyFingerprint, EveryNoteAsBefore)
{
    const auto& c = GetParam();
    const uint64_t actual = fingerprintOf (c);
    char text[32];
    std::snprintf (text, sizeof (text), "0x%016" PRIx64 "ull", actual);
    EXPECT_EQ (actual, c.expected) << "fingerprint now " << text;
}

INSTANTIATE_TEST_SUITE_P (RhythmsAndMetres, MelodyFingerprint, ::testing::ValuesIn (fingerprintCases),
                          [] (const auto& testInfo)
                          { return caseName (testInfo.param); });
} // namespace melodyfingerprinttest
