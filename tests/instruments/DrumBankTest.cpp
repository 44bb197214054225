#include "instruments/DrumBank.h"

#include "instruments/SamplesPack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace drumbanktest
{
namespace
{
const drums::PackSource noPack = []
{ return static_cast<const synth::SamplePack*> (nullptr); };

// Generous: a Debug build synthesises a kit in well under a second; this only guards against a hang.
template <typename Condition>
bool eventually (Condition condition, std::chrono::seconds limit = std::chrono::seconds (120))
{
    const auto end = std::chrono::steady_clock::now() + limit;

    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

// A provider whose answer the test changes, counting how often the bank asks it.
struct Want
{
    std::atomic<int> kit { -1 };
    std::atomic<int> calls { 0 };

    std::function<int()> provider()
    {
        return [this]
        { ++calls; return kit.load(); };
    }

    // Wakes the bank `count` times, as an owner whose wish may have changed does, each time waiting
    // until the bank has asked again.
    bool passes (juce::Thread& bank, int count)
    {
        for (int pass = 0; pass < count; ++pass)
        {
            const int target = calls.load() + 1;
            bank.notify();
            if (!eventually ([&]
                             { return calls.load() >= target; }))
                return false;
        }
        return true;
    }
};
} // namespace

TEST (DrumBank, WithDrumsOffEverywhereTheBankOnlyPolls)
{
    Want a, b;
    drums::Bank bank (noPack);
    bank.addProvider (&a, a.provider());
    bank.addProvider (&b, b.provider());
    bank.startThread();

    // The bank asks a before b in each pass, so b may be one answer behind a.
    ASSERT_TRUE (a.passes (bank, 3));
    EXPECT_TRUE (eventually ([&]
                             { return b.calls.load() >= 3; }));
    EXPECT_TRUE (bank.loadedKits().empty());

    for (int k = -1; k <= drums::kitSlotCount; ++k)
        EXPECT_EQ (bank.kit (k), nullptr) << k;
}

TEST (DrumBank, SleepsUntilAProviderComesOrAnOwnerWakesIt)
{
    // An idle bank costs the process no wake-ups: a changed wish is seen only once its owner says so.
    Want want;
    drums::Bank bank (noPack);
    bank.startThread();
    std::this_thread::sleep_for (std::chrono::milliseconds (250));

    bank.addProvider (&want, want.provider());
    ASSERT_TRUE (eventually ([&]
                             { return want.calls.load() >= 1; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (350));
    const int settled = want.calls.load();
    want.kit = 2;
    std::this_thread::sleep_for (std::chrono::milliseconds (350));
    EXPECT_EQ (want.calls.load(), settled) << "asked again without being woken";
    EXPECT_EQ (bank.kit (2), nullptr);

    bank.notify();
    EXPECT_TRUE (eventually ([&]
                             { return bank.kit (2) != nullptr; }));
}

TEST (DrumBank, OutOfTableWishesLoadNothing)
{
    Want want;
    drums::Bank bank (noPack);
    bank.addProvider (&want, want.provider());
    bank.startThread();

    for (const int k : { 7, 8, 1000, -5 })
    {
        want.kit = k;
        ASSERT_TRUE (want.passes (bank, 2));
    }

    EXPECT_TRUE (bank.loadedKits().empty());
}

TEST (DrumBank, TwoProcessorsGetTheirKitsInTheOrderTheyWereAdded)
{
    Want first, second, third;
    drums::Bank bank (noPack);
    first.kit = 3;
    second.kit = 2;
    third.kit = 3; // the same kit twice is loaded once
    bank.addProvider (&first, first.provider());
    bank.addProvider (&second, second.provider());
    bank.addProvider (&third, third.provider());
    bank.startThread();

    ASSERT_TRUE (eventually ([&]
                             { return bank.kit (2) != nullptr && bank.kit (3) != nullptr; }));
    ASSERT_TRUE (first.passes (bank, 2));
    EXPECT_EQ (bank.loadedKits(), (std::vector<int> { 3, 2 }));
    EXPECT_EQ (bank.kit (3)->kitIndex, 3);
    EXPECT_EQ (bank.kit (2)->kitIndex, 2);
}

TEST (DrumBank, SwitchingBackToALoadedKitCostsNothing)
{
    Want want;
    drums::Bank bank (noPack);
    bank.addProvider (&want, want.provider());
    bank.startThread();

    want.kit = 3;
    bank.notify();
    ASSERT_TRUE (eventually ([&]
                             { return bank.kit (3) != nullptr; }));
    const auto* kit3 = bank.kit (3);

    want.kit = 0;
    bank.notify();
    ASSERT_TRUE (eventually ([&]
                             { return bank.kit (0) != nullptr; }));

    want.kit = 3;
    ASSERT_TRUE (want.passes (bank, 3));
    EXPECT_EQ (bank.loadedKits(), (std::vector<int> { 3, 0 }));
    EXPECT_EQ (bank.kit (3), kit3); // published once, never replaced

    // The published kit is complete and readable while the bank lives.
    for (int s = 0; s < theory::drumSoundCount; ++s)
        EXPECT_GT (kit3->sound (s, 2, 1).getNumSamples(), 0);
}

TEST (DrumBank, RemovingOneProcessorKeepsTheOthers)
{
    Want a, b, c;
    drums::Bank bank (noPack);
    bank.addProvider (&a, a.provider());
    bank.addProvider (&b, b.provider());
    bank.addProvider (&a, a.provider());
    bank.addProvider (&c, c.provider());

    bank.removeProviders (&a);
    ASSERT_EQ (bank.providers.size(), 2u);
    EXPECT_EQ (bank.providers[0].owner, &b);
    EXPECT_EQ (bank.providers[1].owner, &c);

    bank.startThread();
    ASSERT_TRUE (b.passes (bank, 2));
    EXPECT_EQ (a.calls.load(), 0);

    bank.removeProviders (&b);
    bank.removeProviders (&c);
    // Removal waits for a pass that is calling providers, so no call can follow it, woken or not.
    const int callsAfter = b.calls.load();
    bank.notify();
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    EXPECT_EQ (b.calls.load(), callsAfter);
}

TEST (DrumBank, DirectLoadPublishesOnceAndKeepsTheFirstKit)
{
    drums::Bank bank (noPack); // thread never started
    drums::loadKit (bank, 2);
    const auto* first = bank.kit (2);
    ASSERT_NE (first, nullptr);

    drums::loadKit (bank, 2);
    drums::loadKit (bank, 7);
    drums::loadKit (bank, -1);
    EXPECT_EQ (bank.kit (2), first);
    EXPECT_EQ (bank.loadedKits(), (std::vector<int> { 2 }));
}

TEST (DrumBank, DestroyingWhileLoadingNeitherHangsNorCrashes)
{
    for (int round = 0; round < 12; ++round)
    {
        std::atomic<bool> loading { false };

        // The sampled kit asks for the pack at its first sound: the load is then under way.
        Want want;
        want.kit = 6;
        auto bank = std::make_unique<drums::Bank> ([&loading]
                                                   {
            loading = true;
            return static_cast<const synth::SamplePack*> (nullptr); });

        bank->addProvider (&want, want.provider());
        bank->startThread();

        if (round % 3 != 0)
        {
            ASSERT_TRUE (eventually ([&]
                                     { return loading.load(); }));
        }

        if (round % 3 == 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (round * 5));

        bank.reset();
    }
}

TEST (DrumBank, DestroyingAfterLoadsFreesTheKits)
{
    Want want;
    auto bank = std::make_unique<drums::Bank> (noPack);
    bank->addProvider (&want, want.provider());
    bank->startThread();

    for (const int k : { 2, 3 })
    {
        want.kit = k;
        bank->notify();
        ASSERT_TRUE (eventually ([&]
                                 { return bank->kit (k) != nullptr; }));
    }

    bank.reset(); // leak and use-after-free checks run under the sanitizer build
}

TEST (DrumBank, OneBankPerProcessWhileAnyoneHoldsIt)
{
    std::weak_ptr<drums::Bank> firstBank;

    {
        const auto a = drums::acquireBank();
        const auto b = drums::acquireBank();
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a, b);
        EXPECT_TRUE (a->isThreadRunning());
        EXPECT_EQ (a->getThreadName(), "Quellory drums");
        firstBank = a;
    }

    EXPECT_TRUE (firstBank.expired());

    const auto again = drums::acquireBank();
    EXPECT_TRUE (again->isThreadRunning());
    EXPECT_TRUE (firstBank.expired());

    // Acquired from several threads at once, everyone gets the same bank.
    std::vector<std::shared_ptr<drums::Bank>> got (6);
    std::vector<std::thread> threads;
    for (auto& slot : got)
        threads.emplace_back ([&slot]
                              { slot = drums::acquireBank(); });
    for (auto& t : threads)
        t.join();
    for (const auto& b : got)
        EXPECT_EQ (b, again);
}
} // namespace drumbanktest
