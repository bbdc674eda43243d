/*
 * Tests the parallel preparation steps used by replay_commands. They cover the worker-count
 * heuristic, the order in which work items are handed out, and the per-command slots that workers
 * fill against their own zero budgets. They also cover the check that a slot's counts still fit
 * once added to the shared budget, and taking a slot, which merges its work or prepares inline.
 * Workers never write the shared budget or record list; only taking a slot on the calling thread
 * does.
 */
#include "kernel/replay/replay_workers.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "kernel/commands/replay_environment.h"
#include "tests/kernel/replay/replay_test_support.h"

namespace pavrix_svg_core {
namespace {

using namespace replay_test;

TEST(ChooseReplayWorkerCount, Table) {
    struct Case {
        const char* why;
        std::uint64_t items;
        std::uint64_t points;
        std::uint64_t heavy;
        const char* threads_variable;  // nullptr: not set
        unsigned hardware;
        std::uint32_t expected;
    };
    // A valid thread setting replaces the heuristic but is capped at 16 and at the item count.
    // Without it, one worker is used when there are fewer than 8 items, fewer than 1024 points, or
    // under 128 points per item with fewer than 1024 items, unless heavy items are present.
    // Otherwise the count is the hardware count capped at 16 and at the items, and a hardware
    // count of 0 gives one.
    const Case cases[] = {
        {"no items", 0, 0, 0, "4", 8, 0},
        {"variable wins over the thresholds", 3, 12, 0, "4", 8, 3},
        {"variable capped at 16", 100, 100000, 0, "64", 8, 16},
        {"variable 1", 100, 100000, 0, "1", 8, 1},
        {"variable 1 with heavy items", 4, 140000, 4, "1", 8, 1},
        {"zero falls back", 100, 100000, 0, "0", 8, 8},
        {"sign falls back", 100, 100000, 0, "-2", 8, 8},
        {"space falls back", 100, 100000, 0, " 4", 8, 8},
        {"suffix falls back", 100, 100000, 0, "4x", 8, 8},
        {"above 2^64 - 1 falls back", 100, 100000, 0, "18446744073709551616", 8, 8},
        {"too few items", 7, 100000, 1, nullptr, 8, 1},
        {"too few points", 100, 1023, 0, nullptr, 8, 1},
        {"too few points per item", 100, 12799, 0, nullptr, 8, 1},
        {"too few points per item, few items", 1023, 12000, 0, nullptr, 8, 1},
        {"many light items (traced art)", 1024, 12000, 0, nullptr, 8, 8},
        {"thresholds met", 8, 1024, 0, nullptr, 8, 8},
        {"four heavy paths side by side", 4, 140000, 4, nullptr, 8, 4},
        {"two heavy items among light ones", 5, 8200, 2, nullptr, 8, 5},
        {"heavy items, fewer threads", 20, 200000, 20, nullptr, 3, 3},
        {"no more threads than items", 9, 100000, 0, nullptr, 64, 9},
        {"hardware capped at 16", 100, 100000, 0, nullptr, 64, 16},
        {"unknown hardware count is one", 100, 100000, 0, nullptr, 0, 1},
        {"unknown hardware count, heavy items", 4, 140000, 4, nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        ReplayEnvironment environment;
        if (c.threads_variable != nullptr)
            environment.replay_threads = parse_replay_decimal(c.threads_variable);
        EXPECT_EQ(choose_replay_worker_count(c.items, c.points, c.heavy, environment, c.hardware), c.expected) << c.why;
    }
}

TEST(ReplayHandOutOrder, HeavyItemsFirst) {
    struct Case {
        const char* why;
        std::vector<std::size_t> points;  // per fill; 0 stands for a group_begin
        std::vector<std::size_t> order;
        std::size_t heavy;
    };
    // Heavy fills come first in command order, then light ones in command order. Indexes of
    // group_begin commands never appear, and heavy counts the heavy fills.
    const Case cases[] = {
        {"light items keep command order", {4, 0, 9, 4}, {0, 2, 3}, 0},
        {"heavy before light", {4, kHeavyItemPoints, 4}, {1, 0, 2}, 1},
        {"heavy ones in command order too", {2 * kHeavyItemPoints, 4, 0, kHeavyItemPoints}, {0, 3, 1}, 2},
    };
    for (const Case& c : cases) {
        std::vector<PaintCommand> commands;
        for (const std::size_t n : c.points) {
            commands.push_back(bare_command(n == 0 ? PaintCommandKind::group_begin : PaintCommandKind::fill));
            commands.back().path_points.resize(n);
        }
        const ReplayHandOut hand_out = replay_hand_out_order(commands);
        EXPECT_EQ(hand_out.items, c.order) << c.why;
        EXPECT_EQ(hand_out.heavy, c.heavy) << c.why;
    }
}

// Five commands, of which the fill, stroke and clip_begin at indexes 0, 1 and 3 have paths, while
// the group markers at 2 and 4 have none.
std::vector<PaintCommand> three_fills() {
    return {rect_command(PaintCommandKind::fill, 0, 0, 10, 10, 0),
            rect_command(PaintCommandKind::stroke, 5, 5, 20, 20, 1), bare_command(PaintCommandKind::group_begin),
            rect_command(PaintCommandKind::clip_begin, 0, 0, 30, 30, 2), bare_command(PaintCommandKind::group_end)};
}

TEST(PrepareCommandsParallel, FillsOneSlotPerWorkItem) {
    const std::vector<PaintCommand> commands = three_fills();
    ComplexityBudget budget;
    std::vector<PrecisionRecord> records;
    ReplayParams params = grid_params(budget, &records);
    params.environment.replay_threads = 4;
    PreparedSlots slots = prepare_commands_parallel(commands, params, true, fake_prepare);
    // Three work items with four threads asked for give three workers, with one slot per command,
    // so slot 2 is left unready.
    EXPECT_EQ(slots.worker_count, 3u);
    ASSERT_EQ(slots.slots.size(), commands.size());
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_TRUE(slots.slots[i].ready) << i;
        EXPECT_EQ(slots.slots[i].precision_records.size(), 1u) << i;
        // Each slot's own budget holds its rectangle's 4 lowered points, and its own list holds
        // one record.
        EXPECT_EQ(slots.slots[i].budget.lowered_points, 4u) << i;
    }
    EXPECT_FALSE(slots.slots[2].ready);
    // Workers never touch the shared budget or list.
    EXPECT_EQ(budget.lowered_points, 0u);
    EXPECT_TRUE(records.empty());

    // Taking a slot merges its work on the calling thread.
    const PreparedNormalization taken = take_prepared_normalization(&slots.slots[1], commands[1], params, fake_prepare);
    EXPECT_FALSE(taken.geometry.empty());
    // Taking slot 1 adds its 4 points and its one record to the shared budget and list.
    EXPECT_EQ(budget.lowered_points, 4u);
    EXPECT_EQ(records.size(), 1u);
}

TEST(PrepareCommandsParallel, ModesWithoutSlots) {
    struct Case {
        const char* why;
        std::vector<PaintCommand> commands;
        bool parallel;
        std::optional<std::uint64_t> threads;
        std::uint32_t workers;
    };
    // No row needs slots: sequential mode, nothing with a path, the heuristic choosing one worker,
    // and one thread requested.
    const Case cases[] = {
        {"sequential mode", three_fills(), false, 4, 1},
        {"nothing to prepare", {bare_command(PaintCommandKind::group_begin)}, true, 4, 0},
        {"below the heuristic thresholds", three_fills(), true, std::nullopt, 1},
        {"one thread asked for", three_fills(), true, 1, 1},
    };
    for (const Case& c : cases) {
        ComplexityBudget budget;
        ReplayParams params = grid_params(budget);
        params.environment.replay_threads = c.threads;
        const PreparedSlots slots = prepare_commands_parallel(c.commands, params, c.parallel, fake_prepare);
        EXPECT_EQ(slots.worker_count, c.workers) << c.why;
        EXPECT_TRUE(slots.slots.empty()) << c.why;
    }
}

TEST(PrepareCommandsParallel, FailedPreparationStopsTheWorkers) {
    std::vector<PaintCommand> commands = three_fills();
    commands[1].source_index = kFailingSource;
    ComplexityBudget budget;
    ReplayParams params = grid_params(budget);
    params.environment.replay_threads = 3;
    // The stroke's preparation throws. Its slot is ready but holds the failure, the pool reports
    // that it stopped, and the slot is not accepted against the budget.
    const PreparedSlots slots = prepare_commands_parallel(commands, params, true, fake_prepare);
    ASSERT_EQ(slots.slots.size(), commands.size());
    EXPECT_TRUE(slots.stopped);
    EXPECT_TRUE(slots.slots[1].ready);
    EXPECT_TRUE(slots.slots[1].failure);
    EXPECT_FALSE(prepared_slot_holds(slots.slots[1], budget));
}

TEST(PrepareCommandsParallel, StopsEarlyOnceTheSlotsPassABudgetCap) {
    // Each item charges a quarter of the lowered-point cap: the fifth would overflow the shared
    // budget at merge time, so the pool must not go on preparing (and holding) the rest.
    constexpr std::size_t kItems = 64;
    std::vector<PaintCommand> commands;
    for (std::size_t i = 0; i < kItems; ++i) {
        commands.push_back(rect_command(PaintCommandKind::fill, 0, 0, 10, 10, static_cast<std::int32_t>(i)));
        // 1 << 26 relative operations per fill dwarf the 4 ring points in the lowered-point
        // charge.
        commands.back().relative_path_operation_count = 1u << 26;
    }
    ComplexityBudget budget;
    ReplayParams params = grid_params(budget);
    params.environment.replay_threads = 4;
    preparation_calls() = 0;
    const PreparedSlots slots = prepare_commands_parallel(commands, params, true, fake_prepare);
    EXPECT_TRUE(slots.stopped);
    // 4 + 4 + 1 calls is far below the 64 items, so the pool must stop soon after the merged total
    // would overflow.
    EXPECT_LT(preparation_calls().load(), 4 + 4 + 1);
}

TEST(PreparedSlotHolds, OnlyWhatThisThreadWouldHaveMade) {
    // A slot prepared from a zero budget stands for this thread's preparation only if every check
    // it passed still passes with the shared budget's counts added.
    constexpr auto kPoints = static_cast<unsigned>(BudgetCounter::lowered_points);
    struct Case {
        const char* why;
        std::uint64_t shared_points;
        std::uint64_t peak_points;
        bool failed;
        bool tally_refused;
        bool holds;
    };
    // The check adds the shared count to the slot's peak and compares the sum with the cap. 10 +
    // (cap - 10) lands exactly on the cap and holds, while 11 + (cap - 10) passes it by one and
    // does not. A failure or a tally refusal rejects the slot whatever the counts.
    const Case cases[] = {
        {"fits", 10, kBudgetCaps[kPoints] - 10, false, false, true},
        {"a forecast would have been refused", 11, kBudgetCaps[kPoints] - 10, false, false, false},
        {"failed", 0, 0, true, false, false},
        {"another worker's sweeps refused it", 0, 0, false, true, false},
    };
    for (const Case& c : cases) {
        PreparedSlot slot;
        slot.ready = true;
        slot.link.peak[kPoints] = c.peak_points;
        slot.link.tally_refused = c.tally_refused;
        if (c.failed)
            slot.failure = std::make_exception_ptr(std::runtime_error("failed"));
        ComplexityBudget shared;
        shared.lowered_points = c.shared_points;
        EXPECT_EQ(prepared_slot_holds(slot, shared), c.holds) << c.why;
    }
}

TEST(TakePreparedNormalization, SlotStates) {
    const PaintCommand command = rect_command(PaintCommandKind::fill, 0, 0, 10, 10);
    ComplexityBudget budget;
    const ReplayParams params = grid_params(budget);

    // A slot never marked ready is a logic error, not a fallback to inline preparation.
    PreparedSlot unready;
    try {
        take_prepared_normalization(&unready, command, params, fake_prepare);
        FAIL();
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()), "missing_prepared_normalization");
    }

    // A failed slot, like none, is prepared inline against the shared budget.
    PreparedSlot failed;
    failed.ready = true;
    // Even a budget refusal stored in the slot is retried inline rather than rethrown.
    failed.failure = std::make_exception_ptr(ComplexityLimitError("sweep_work_limit"));
    EXPECT_EQ(take_prepared_normalization(&failed, command, params, fake_prepare).geometry.size(), 1u);
    const PreparedNormalization inline_result = take_prepared_normalization(nullptr, command, params, fake_prepare);
    EXPECT_EQ(inline_result.geometry.size(), 1u);
    // Both inline preparations, for the failed slot and for nullptr, charge 4 points each to the
    // shared budget, for 8 in total.
    EXPECT_EQ(budget.lowered_points, 8u);
}

}  // namespace
}  // namespace pavrix_svg_core
