// SPDX-License-Identifier: Apache-2.0
// The job pool: tasks run on workers and hand their results to the main thread, either through
// their futures or through completions that run only at the frame's delivery point.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/jobs/JobPool.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

// Tasks given to a JobPool hand their results back by one of two routes: the future that Run
// returns, or a completion that DeliverCompleted later runs on the thread that calls it. Tests of
// the second route first spin until Pending is zero, so that the tasks' completions are already
// queued when delivery is checked. The pool's destructor and a Runtime's frame are the other
// places where the hand-over is checked. This callback is for deliveries in which no completion is
// expected to throw.
const auto kNoReport = [](const std::exception&) {};

TEST(JobPoolHandOver, TasksRunSideBySideAndTheirFuturesGiveValuesOrRethrow) {
    JobPool pool(2);
    // Two tasks that each wait for the other finish only when two workers run them at once.
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    const auto meet = [&] {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
        // Returns the predicate's value at the timeout, so a pool that ran the two tasks one after
        // the other would fail the test with a false from the first instead of hanging it.
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; });
    };
    auto a = pool.Run(meet);
    auto b = pool.Run(meet);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());

    std::vector<std::future<int>> squares;
    for (int i = 0; i < 50; ++i) squares.push_back(pool.Run([i] { return i * i; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(squares[i].get(), i * i);

    auto failing = pool.Run([]() -> int { throw std::runtime_error("decode failed"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    // 53 tasks have gone through by now, and the pool must not have grown past its constructor's
    // argument.
    EXPECT_LE(pool.Workers(), 2u);
}

TEST(JobPoolHandOver, CompletionsRunOnTheMainThreadOnlyAtTheDeliveryPointInOrder) {
    JobPool pool(3);
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> order;
    std::set<std::thread::id> completionThreads;
    // Atomic because the workers increment it; order and completionThreads need no lock while
    // completions stay on the delivering thread.
    std::atomic<int> tasksDone{0};
    for (int i = 0; i < 3; ++i) {
        pool.Run(
            [i, &tasksDone] {
                ++tasksDone;
                return i;
            },
            [&](std::future<int>& result) {
                order.push_back(result.get());
                completionThreads.insert(std::this_thread::get_id());
            },
            {});
    }
    while (pool.Pending() > 0) std::this_thread::yield();
    EXPECT_EQ(tasksDone, 3);
    EXPECT_TRUE(order.empty()) << "a completion ran before the delivery point";
    EXPECT_EQ(pool.DeliverCompleted(kNoReport), 3u);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(completionThreads, (std::set<std::thread::id>{mainThread}));
    EXPECT_EQ(pool.DeliverCompleted(kNoReport), 0u);  // each runs once
}

TEST(JobPoolHandOver, CompletionOfAGoneOwnerIsDroppedAndAThrowingOneIsReported) {
    JobPool pool(2);
    auto owner = std::make_shared<char>(0);
    bool ranForGoneOwner = false, ranAfterThrow = false;
    pool.Run([] { return 1; }, [&](std::future<int>&) { ranForGoneOwner = true; },
             std::weak_ptr<const void>(owner));
    // The empty weak pointer means "no owner", not "owner gone": this completion runs, and its
    // get() rethrows the task's exception into the delivery.
    pool.Run([]() -> int { throw std::runtime_error("no such file"); },
             [](std::future<int>& result) { result.get(); }, {});
    while (pool.Pending() > 0) std::this_thread::yield();
    // Both tasks are done but undelivered here, so the owner is found gone at delivery and not
    // when the task runs.
    owner.reset();
    // Posted from a thread the pool did not start, after the tasks' completions.
    std::thread([&pool, &ranAfterThrow] {
        pool.Post([&ranAfterThrow] { ranAfterThrow = true; });
    }).join();
    std::vector<std::string> reported;
    pool.DeliverCompleted([&](const std::exception& e) { reported.push_back(e.what()); });
    EXPECT_FALSE(ranForGoneOwner);
    EXPECT_EQ(reported, (std::vector<std::string>{"no such file"}));
    EXPECT_TRUE(ranAfterThrow);
}

TEST(JobPoolHandOver, DestroyingThePoolFinishesItsTasks) {
    std::vector<std::future<int>> results;
    {
        // A single worker makes it likely that tasks are still queued at the closing brace; the
        // destructor has to run them, not drop them.
        JobPool pool(1);
        for (int i = 0; i < 20; ++i) results.push_back(pool.Run([i] { return i; }));
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(results[i].wait_for(std::chrono::seconds(0)), std::future_status::ready);
        // Readiness alone is not enough, since an abandoned promise also makes its future ready,
        // with an error in place of the value.
        EXPECT_EQ(results[i].get(), i);
    }
}

class SeesPosted : public Component {
public:
    explicit SeesPosted(const bool& flag) : flag_(flag) {}
    void Update() override { seen.push_back(flag_); }
    std::vector<bool> seen;

private:
    const bool& flag_;
};

// A completion posted during one frame runs at the start of the next, before its updates.
TEST(JobPoolHandOver, RuntimeDeliversCompletionsBeforeTheFramesUpdates) {
    Runtime rt;
    bool posted = false;
    auto& probe = rt.CreateRoot("probe").AddComponent<SeesPosted>(posted);
    rt.RunFrame();
    // The join puts the post between the two frames, and posted is still false after it because
    // Post queues the call.
    std::thread([&rt, &posted] { rt.Jobs().Post([&posted] { posted = true; }); }).join();
    EXPECT_FALSE(posted);
    rt.RunFrame();
    EXPECT_EQ(probe.seen, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace sc
