#pragma once

#include "processor/TonvexProcessor.h"

#include <memory>

namespace resultbench
{
// A full chain of 32 slots of seventh and ninth chords with a key change, in the plug-in build.
inline std::unique_ptr<TonvexProcessor> makeDenseChain (double barsPerSlot = 1.0)
{
    auto p = std::make_unique<TonvexProcessor>();
    p->progression.count = theory::maxSlots;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        auto& s = p->progression.slots[(size_t) i];
        s = {};
        s.degree = (i * 3) % 7;
        s.type = 3 + i % 2;
        s.bars = barsPerSlot;
        if (i == 16)
        {
            s.keyTo = 7;
            s.keyMode = 0;
        }
    }
    return p;
}
} // namespace resultbench
