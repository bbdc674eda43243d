/*
 * Prepares fill, stroke and clip_begin commands on several threads and hands the results to the
 * ordered pass. prepare_commands_parallel counts the work, picks a thread count, orders the items
 * heavy first, then runs prepare_worker on the spawned threads and on the calling thread. Each
 * worker takes the next index from one shared atomic, prepares into that command's own slot and
 * budget, and adds the slot's work to a shared tally so that every worker stops once a cap would
 * be passed. take_prepared_normalization later reuses a slot only if prepared_slot_holds against
 * the real budget; otherwise it prepares the command again inline.
 */
#include "kernel/replay/replay_workers.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "kernel/common/parallel_tasks.h"

namespace pavrix_svg_core {
namespace {

bool is_work_item(const PaintCommand& command) noexcept {
    return command.kind == PaintCommandKind::fill || command.kind == PaintCommandKind::stroke ||
           command.kind == PaintCommandKind::clip_begin;
}

// Sweep work reaches the tally through the slot's link as each sweep is charged, so the per-slot
// tally below skips this counter to avoid counting it twice.
constexpr auto kSweepCounter = static_cast<unsigned>(BudgetCounter::sweep_work);

// Adds a finished slot's work to the shared tally; true when the tally, on top of the budget
// the replay started from, passes a cap (the ordered pass's merge would then fail).
bool tally_passes_caps(PrepareWorkerContext& context, const ComplexityBudget& slot_budget) noexcept {
    bool over = false;
    for (unsigned i = 0; i < kBudgetCounterCount; ++i) {
        const auto counter = static_cast<BudgetCounter>(i);
        const std::uint64_t add = budget_counter(slot_budget, counter);
        if (add == 0 || i == kSweepCounter)
            continue;  // most counters stay 0 in preparation: spare the shared cache line
        // fetch_add returns the tally before this slot, so each check sees the slots that finished
        // earlier plus this one.
        const std::uint64_t before = context.charged[i].fetch_add(add, std::memory_order_relaxed);
        const std::uint64_t base = budget_counter(context.baseline, counter);
        // Tests base + before + add > cap: with cap 100, before 60, add 30 and base 20, the third
        // test sees 20 > 10 and reports over.
        const std::uint64_t cap = kBudgetCaps[i];
        // Compared without forming sums that could wrap.
        if (before > cap || add > cap - before || base > cap - before - add)
            over = true;
    }
    // The loop does not stop at the first counter that is over, so every counter still receives
    // this slot's work.
    return over;
}

}  // namespace

std::uint32_t choose_replay_worker_count(std::uint64_t items, std::uint64_t points, std::uint64_t heavy_items,
                                         const ReplayEnvironment& environment, unsigned hardware_threads) noexcept {
    // With no work items there are no workers, and prepare_commands_parallel returns without
    // slots.
    if (items == 0)
        return 0;
    // A configured count is used as given, capped only by the item count and kMaxReplayWorkers; a
    // setting of 0 or 1 gives fewer than two workers, so preparation stays inline.
    if (environment.replay_threads) {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>({*environment.replay_threads, items, kMaxReplayWorkers}));
    }
    // For example, 1000 items of 20 points pass the item and point minimums but average 20 points
    // with fewer than 1024 items, so one worker is chosen; 2000 such items get the hardware's
    // threads.
    if (heavy_items < 2 && (items < kMinParallelItems || points < kMinParallelPoints ||
                            (points / items < kMinParallelPointsPerItem && items < kManyParallelItems))) {
        return 1;
    }
    // A hardware count of 0 is treated as one thread.
    const std::uint64_t hardware = std::max(1u, hardware_threads);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({hardware, items, kMaxReplayWorkers}));
}

std::uint32_t replay_worker_budget(const ReplayEnvironment& environment) noexcept {
    if (environment.replay_threads)
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(*environment.replay_threads, kMaxReplayWorkers));
    // hardware_concurrency may report 0, and the clamp turns that into one thread.
    return std::clamp<std::uint32_t>(std::thread::hardware_concurrency(), 1, kMaxReplayWorkers);
}

void prepare_worker(PrepareWorkerContext& context) noexcept {
    // The stop flag is read only between items, so a worker always finishes the item it already
    // holds.
    while (!context.stop.load(std::memory_order_relaxed)) {
        // Each index is handed out exactly once; an index past the end means every item has been
        // taken.
        const std::uint64_t i = context.next_item.fetch_add(1, std::memory_order_relaxed);
        if (i >= context.items.size())
            return;
        const std::size_t c = context.items[i];
        PreparedSlot& slot = context.slots[c];
        slot.link.sweep_tally = &context.charged[kSweepCounter];
        slot.link.sweep_baseline = budget_counter(context.baseline, BudgetCounter::sweep_work);
        // Heavy items come first in the hand-out order, so only the first heavy_settled.size()
        // indices get flags.
        if (i < context.heavy_settled.size()) {
            // The heavy item before this one is being prepared by another worker: it settles.
            slot.link.settled = &context.heavy_settled[i];
            // The first heavy item has no predecessor to wait on.
            slot.link.after = i > 0 ? &context.heavy_settled[i - 1] : nullptr;
        }
        slot.budget.link = &slot.link;
        bool stop = false;
        try {
            // The budget and precision records point into this command's slot, so preparation
            // writes no shared state apart from the atomic tally.
            ReplayParams params = params_for_command(*context.params, c);
            params.budget = &slot.budget;
            params.precision_records = context.params->precision_records != nullptr ? &slot.precision_records : nullptr;
            slot.prepared = context.prepare(context.commands[c], params);
            stop = tally_passes_caps(context, slot.budget);
        } catch (...) {
            // The failure is only recorded here; take_prepared_normalization then prepares the
            // command again on the calling thread.
            slot.failure = std::current_exception();
            stop = true;
        }
        slot.budget.link = nullptr;
        settle_sweep_order(slot.link);
        // Only the outcome stays in the slot: the tally and the flags live as long as the workers.
        slot.link.sweep_tally = nullptr;
        slot.link.settled = nullptr;
        slot.link.after = nullptr;
        // ready is a plain bool, read only after the threads have been joined.
        slot.ready = true;
        // Once other workers' sweeps refused one, the document's sweep work passes its cap unless
        // an earlier command fails first: the ordered pass finds out, in order, from here.
        if (stop || slot.link.tally_refused) {
            context.stop.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

ReplayHandOut replay_hand_out_order(std::span<const PaintCommand> commands) {
    ReplayHandOut order;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        if (is_work_item(commands[c]))
            order.items.push_back(c);
    }
    // For example, a fill of 10 points at 0, a stroke of 5000 at 2 and a fill of 4096 at 3 give
    // the items [2, 3, 0] with heavy = 2.
    const auto heavy_end = std::stable_partition(order.items.begin(), order.items.end(), [&](std::size_t c) {
        return commands[c].path_points.size() >= kHeavyItemPoints;
    });
    order.heavy = static_cast<std::size_t>(heavy_end - order.items.begin());
    return order;
}

PreparedSlots prepare_commands_parallel(std::span<const PaintCommand> commands, const ReplayParams& params,
                                        bool parallel, CommandPreparer prepare) {
    PreparedSlots result;
    std::uint64_t items = 0;
    std::uint64_t points = 0;
    std::uint64_t heavy_items = 0;
    for (const PaintCommand& command : commands) {
        if (!is_work_item(command))
            continue;
        items = checked_size_sum(items, 1);
        points = checked_size_sum(points, command.path_points.size());
        if (command.path_points.size() >= kHeavyItemPoints)
            ++heavy_items;
    }
    // In the sequential mode there are no slots: one worker if there is any work, and the ordered
    // pass prepares everything inline.
    if (!parallel) {
        result.worker_count = items > 0 ? 1 : 0;
        return result;
    }
    result.worker_count =
        choose_replay_worker_count(items, points, heavy_items, params.environment, std::thread::hardware_concurrency());
    if (result.worker_count < 2)
        return result;

    PrepareWorkerContext context;
    ReplayHandOut hand_out;
    std::vector<std::atomic<bool>> heavy_settled;
    std::vector<std::thread> threads;
    try {
        // Every allocation happens before any thread starts, so a bad_alloc here only falls back
        // to inline preparation.
        result.slots.resize(commands.size());
        hand_out = replay_hand_out_order(commands);
        heavy_settled = std::vector<std::atomic<bool>>(hand_out.heavy);
        threads.reserve(result.worker_count - 1);
    } catch (const std::bad_alloc&) {
        discard_prepared_slots(result);
        return result;
    }
    // The context's spans view these locals and result.slots; the join guard keeps them alive
    // until every worker has returned.
    context.items = hand_out.items;
    context.heavy_settled = heavy_settled;
    context.commands = commands;
    context.slots = result.slots;
    context.params = &params;
    context.prepare = prepare;
    if (params.budget != nullptr)
        context.baseline = *params.budget;
    // The baseline is a snapshot with its link cleared, so the tally checks compare against the
    // budget as it was at the start.
    context.baseline.link = nullptr;

    {
        ThreadJoinGuard guard(threads);
        // The calling thread is itself a worker, so only worker_count - 1 threads are spawned.
        for (std::uint32_t t = 1; t < result.worker_count; ++t) {
            try {
                threads.emplace_back(prepare_worker, std::ref(context));
            } catch (const std::system_error&) {
                // If a thread fails to start, spawning stops and the threads already running are
                // kept.
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        if (threads.empty()) {
            discard_prepared_slots(result);
            return result;
        }
        // The reported count is the number of threads that actually started, plus the caller.
        result.worker_count = static_cast<std::uint32_t>(threads.size()) + 1;
        prepare_worker(context);
        guard.join_all();
    }
    result.stopped = context.stop.load(std::memory_order_relaxed);
    return result;
}

void discard_prepared_slots(PreparedSlots& slots) noexcept {
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<PreparedSlot>().swap(slots.slots);
    slots.worker_count = 1;
    slots.stopped = false;
}

bool prepared_slot_holds(const PreparedSlot& slot, const ComplexityBudget& budget) noexcept {
    if (!slot.ready || slot.failure || slot.link.tally_refused)
        return false;
    for (unsigned i = 0; i < kBudgetCounterCount; ++i) {
        const std::uint64_t base = budget_counter(budget, static_cast<BudgetCounter>(i));
        // Tests base + peak > cap without the sum: with cap 100 and base 70, a peak of 40 exceeds
        // the remaining 30, so the slot does not hold.
        if (base > kBudgetCaps[i] || slot.link.peak[i] > kBudgetCaps[i] - base)
            return false;
    }
    return true;
}

PreparedNormalization take_prepared_normalization(PreparedSlot* slot, const PaintCommand& command,
                                                  const ReplayParams& params, CommandPreparer prepare) {
    if (slot == nullptr)
        return prepare(command, params);
    if (!slot->ready)
        throw std::logic_error("missing_prepared_normalization");
    if (params.budget == nullptr)
        throw std::logic_error("missing_complexity_budget");
    // A failed slot is prepared again too: its failure may have come from the other workers'
    // sweeps, or from memory they held, and otherwise simply recurs here, in order.
    if (!prepared_slot_holds(*slot, *params.budget)) {
        // The slot's geometry is dropped before the inline preparation, so both never sit in
        // memory at once.
        slot->prepared = PreparedNormalization{};
        return prepare(command, params);
    }
    merge_budget(*params.budget, slot->budget);
    if (params.precision_records != nullptr) {
        // Records are appended when the slot is taken, so their order follows the order of takes,
        // not the order in which the workers finished.
        params.precision_records->insert(params.precision_records->end(),
                                         std::make_move_iterator(slot->precision_records.begin()),
                                         std::make_move_iterator(slot->precision_records.end()));
    }
    return std::move(slot->prepared);
}

}  // namespace pavrix_svg_core
