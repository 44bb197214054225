#include "tests/processor/StateTestSupport.h"

#include <gtest/gtest.h>

namespace historytests
{
using namespace statetest;

namespace
{
// The history after the first tick of a fresh processor.
std::unique_ptr<TonvexProcessor> startedHistory()
{
    auto p = makeProcessor();
    p->undoTick();
    return p;
}

// Commits the current state: one tick makes it the candidate, the next commits it.
void commit (TonvexProcessor& p)
{
    p.undoTick();
    p.undoTick();
}
} // namespace

TEST (History, FirstTickRecordsTheStateAndAChangeCommitsOnTheSecondSample)
{
    auto p = startedHistory();
    ASSERT_EQ (p->undoHistory.size(), 1u);
    EXPECT_EQ (p->undoIndex, 0);

    setChain (*p, { 4, 5 });
    p->undoTick();
    EXPECT_EQ (p->undoHistory.size(), 1u);
    EXPECT_GT (p->undoCandidate.getSize(), 0u);
    p->undoTick();
    EXPECT_EQ (p->undoHistory.size(), 2u);
    EXPECT_EQ (p->undoIndex, 1);
    EXPECT_EQ (p->undoCandidate.getSize(), 0u);

    // Nothing changed: nothing is added.
    p->undoTick();
    p->undoTick();
    EXPECT_EQ (p->undoHistory.size(), 2u);
}

TEST (History, AValueThatMovesOnEveryTickIsCommittedOnlyOnceItRests)
{
    auto p = startedHistory();
    for (int i = 0; i < 10; ++i)
    {
        setParam (*p, "tempo", 60.0f + (float) i);
        p->undoTick();
        EXPECT_EQ (p->undoHistory.size(), 1u) << i;
    }
    p->undoTick();
    EXPECT_EQ (p->undoHistory.size(), 2u);
}

TEST (History, AChangeUndoneByHandBeforeTheSecondSampleAddsNothing)
{
    auto p = startedHistory();
    const auto original = chainOf (*p);
    setChain (*p, { 6 });
    p->undoTick();
    {
        const juce::SpinLock::ScopedLockType sl (p->progressionLock);
        p->progression = original;
    }
    p->undoTick();
    EXPECT_EQ (p->undoCandidate.getSize(), 0u);
    p->undoTick();
    EXPECT_EQ (p->undoHistory.size(), 1u);
}

TEST (History, UndoAndRedoRestoreAndANewEditCutsTheRedoTail)
{
    auto p = startedHistory();
    setChain (*p, { 1 });
    commit (*p);
    setChain (*p, { 2 });
    commit (*p);
    setChain (*p, { 3 });
    commit (*p);
    ASSERT_EQ (p->undoHistory.size(), 4u);

    EXPECT_TRUE (p->stepHistory (false));
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 2 }));
    EXPECT_TRUE (p->stepHistory (false));
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1 }));
    EXPECT_EQ (p->undoIndex, 1);
    EXPECT_TRUE (p->stepHistory (true));
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 2 }));
    EXPECT_TRUE (p->stepHistory (false));
    EXPECT_TRUE (p->stepHistory (false));
    EXPECT_FALSE (p->stepHistory (false)) << "nothing before the first entry";
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 0, 2, 5, 3 }));

    // Two steps forward, then a new edit: the two entries after it go.
    p->stepHistory (true);
    setChain (*p, { 6, 6 });
    commit (*p);
    EXPECT_EQ (p->undoHistory.size(), 3u);
    EXPECT_EQ (p->undoIndex, 2);
    EXPECT_FALSE (p->stepHistory (true));
}

TEST (History, TheHundredAndFirstCommitDropsTheOldest)
{
    auto p = startedHistory();
    for (int i = 1; i <= 100; ++i)
    {
        setParam (*p, "tempo", 40.0f + (float) i);
        commit (*p);
    }
    EXPECT_EQ (p->undoHistory.size(), 100u);
    EXPECT_EQ (p->undoIndex, 99);
    // The oldest entry left is the first edit's, not the starting state.
    while (p->stepHistory (false))
    {
    }
    EXPECT_FLOAT_EQ (p->param.tempo->load(), 41.0f);
}

TEST (History, InterfaceOnlyChangesAddNothing)
{
    auto p = startedHistory();
    p->uiScale = 1.2f;
    p->scoreView = 2;
    p->resultInstr = 3;
    p->moodSetsMode = !p->moodSetsMode;
    p->exploreState.genre = 5;
    p->interfaceLanguage = (p->interfaceLanguage.load() + 1) % 8;
    commit (*p);
    EXPECT_EQ (p->undoHistory.size(), 1u);
}

TEST (History, UndoAndRedoWorkAcrossSections)
{
    auto p = startedHistory();
    setChain (*p, { 1, 2 });
    commit (*p);

    // Section B starts as a copy of A and gets its own chain.
    p->switchVariant (1);
    commit (*p);
    setChain (*p, { 5, 5, 5 });
    commit (*p);
    const auto entries = p->undoHistory.size();

    EXPECT_TRUE (p->stepHistory (false));
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1, 2 })) << "B's edit is undone";
    EXPECT_EQ (p->activeVariant, 1) << "undo does not change the open section";
    EXPECT_TRUE (p->stepHistory (true));
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 5, 5, 5 }));

    // Back in A: A's chain as it was left, and the switch is an edit like any other.
    p->switchVariant (0);
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 1, 2 }));
    commit (*p);
    EXPECT_EQ (p->undoHistory.size(), entries + 1);
    EXPECT_TRUE (p->stepHistory (false));
    EXPECT_EQ (degreesOf (*p), (std::vector<int> { 5, 5, 5 }));
    EXPECT_FALSE (p->snapshotting) << "the flag is put back after every snapshot";
}
} // namespace historytests
