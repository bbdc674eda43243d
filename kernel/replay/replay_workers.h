#pragma once

// Parallel preparation of the replay's fill, stroke and clip commands: one slot and one budget
// per command, work handed out by one atomic index, no lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "kernel/common/complexity_budget.h"
#include "kernel/commands/prepared_normalization.h"
#include "kernel/commands/replay_params.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// Most threads one replay uses, counting the calling thread: beyond this the ordered pass and
// memory bandwidth dominate, and an analysis must not monopolise a shared host.
inline constexpr std::uint32_t kMaxReplayWorkers = 16;

// Below these the thread start-up costs more than the preparation it spreads.
inline constexpr std::uint64_t kMinParallelItems = 8;
inline constexpr std::uint64_t kMinParallelPoints = 1024;
inline constexpr std::uint64_t kMinParallelPointsPerItem = 128;
// From this many items the preparation is spread whatever their size: traced art and icon sheets
// hold thousands of paths of 10 to 50 points, each of which still costs microseconds to lower
// (flattening, a Clipper2 union), so one thread would do in sequence what the workers share.
inline constexpr std::uint64_t kManyParallelItems = 1024;
// An item of this many path points takes milliseconds to lower and unite (a path of 1,000 nested
// squares has 5,000; one of 7,000 took seconds), a thousand times a thread's start: from two such
// items on, the preparation is spread however few the items are, and these items are handed out
// first, so that none is left to start last while the other workers stand idle.
inline constexpr std::uint64_t kHeavyItemPoints = 4096;

// Threads the stages after the replay (compositing, export) may use, counting the calling
// thread: PAVRIX_SVG_REPLAY_THREADS when set, else the hardware's, at most kMaxReplayWorkers.
// Their results never depend on it.
std::uint32_t replay_worker_budget(const ReplayEnvironment& environment) noexcept;

// Lowers one command to grid geometry, charging params.budget. Must be safe to call from
// several threads at once on different commands.
using CommandPreparer = PreparedNormalization (*)(const PaintCommand& command, const ReplayParams& params);

// prepare_stroke for stroke commands, prepare_fill for fill and clip_begin commands.
PreparedNormalization prepare_replay_command(const PaintCommand& command, const ReplayParams& params);

// One command's preparation as a worker left it. Only fill, stroke and clip_begin slots are used.
struct PreparedSlot {
    PreparedNormalization prepared;
    std::vector<PrecisionRecord> precision_records;
    ComplexityBudget budget;
    std::exception_ptr failure;  // empty unless the preparation threw
    bool ready = false;
    WorkerBudgetLink link;  // the budget's link while a worker prepares it
};

// The slots (empty when preparation runs inline in the ordered pass) and the thread count.
struct PreparedSlots {
    std::vector<PreparedSlot> slots;  // one per command, indexed by command position
    std::uint32_t worker_count = 0;
    // Set when the workers stopped before every item was handed out (a preparation failed or the
    // work passed a cap): slots left unprepared are then prepared inline by the ordered pass.
    bool stopped = false;
};

// What every worker, and the calling thread, share while preparing.
struct PrepareWorkerContext {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> next_item{0};
    std::span<const std::size_t> items;  // command positions of the work items, in hand-out order
    std::span<const PaintCommand> commands;
    std::span<PreparedSlot> slots;
    const ReplayParams* params = nullptr;
    CommandPreparer prepare = nullptr;
    // Work charged by finished slots so far, beside the shared budget's counters at the start.
    // Once the sum passes a cap the ordered pass would fail anyway, so workers stop early
    // instead of holding every command's geometry in memory first. Sweep work is added when a
    // sweep is charged, before it runs (WorkerBudgetLink::sweep_tally), not when its slot ends.
    std::array<std::atomic<std::uint64_t>, kBudgetCounterCount> charged{};
    ComplexityBudget baseline;
    // One flag per heavy item (the first items handed out), set once it has charged its first
    // sweep or finished: WorkerBudgetLink::settled and after.
    std::span<std::atomic<bool>> heavy_settled;
};

// The worker count the heuristic (or PAVRIX_SVG_REPLAY_THREADS) chooses for these items, of
// which `heavy_items` have at least kHeavyItemPoints points.
std::uint32_t choose_replay_worker_count(std::uint64_t items, std::uint64_t points, std::uint64_t heavy_items,
                                         const ReplayEnvironment& environment, unsigned hardware_threads) noexcept;

// The positions of the work items (fill, stroke and clip_begin commands) in the order the workers
// take them: items of at least kHeavyItemPoints points first, then the rest, each group in command
// order (so that heavy items can charge their sweeps in command order without waiting long).
struct ReplayHandOut {
    std::vector<std::size_t> items;
    std::size_t heavy = 0;  // the first `heavy` items are the heavy ones
};
ReplayHandOut replay_hand_out_order(std::span<const PaintCommand> commands);

// Prepares every work item on up to kMaxReplayWorkers threads. No slots when fewer than two
// workers are worth it or when threads cannot start: the ordered pass then prepares everything
// inline, in order. The workers stop early when a preparation fails or the work passes a cap.
PreparedSlots prepare_commands_parallel(std::span<const PaintCommand> commands, const ReplayParams& params,
                                        bool parallel, CommandPreparer prepare = prepare_replay_command);

// The loop every worker thread and the calling thread run; never throws.
void prepare_worker(PrepareWorkerContext& context) noexcept;

// Frees every slot; the replay is then inline on one thread.
void discard_prepared_slots(PreparedSlots& slots) noexcept;

// Whether the slot's preparation is the one the command gets against `budget` on this thread:
// it succeeded, no other worker's work refused it, and every check it passed would pass with
// `budget`'s counts added.
bool prepared_slot_holds(const PreparedSlot& slot, const ComplexityBudget& budget) noexcept;

// The command's preparation: moved out of its slot (budget and precision records merged into
// params on the calling thread) when the slot holds, otherwise prepared inline, as without a
// slot. Throws std::logic_error "missing_prepared_normalization" for a slot never filled.
PreparedNormalization take_prepared_normalization(PreparedSlot* slot, const PaintCommand& command,
                                                  const ReplayParams& params,
                                                  CommandPreparer prepare = prepare_replay_command);

}  // namespace pavrix_svg_core
