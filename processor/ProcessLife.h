#pragma once

#include <functional>

// Counts the processors alive in the process, so that process-wide helpers of the interface (the
// update check's thread) can stop before a host unloads the library: a host may unload it as soon as
// its last processor is gone.
namespace processlife
{
// Called by every processor's constructor and destructor.
void processorStarted();
void processorEnded();

int processorsAlive();

// Runs `hook` on the thread that destroys the last processor, each time the count drops to zero.
// Hooks are kept for the life of the process; they must not create or destroy processors.
void whenLastProcessorEnds (std::function<void()> hook);
} // namespace processlife
