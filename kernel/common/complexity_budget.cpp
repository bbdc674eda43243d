#include "kernel/common/complexity_budget.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kernel/common/boolean_crossings.h"

namespace pavrix_svg_core {
namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t counter_sum(std::uint64_t value, std::uint64_t n, BudgetCounter counter) {
    const std::uint64_t cap = kBudgetCaps[static_cast<unsigned>(counter)];
    if (n > kMaxU64 - value || value + n > cap)
        throw ComplexityLimitError("counter_overflow");
    return value + n;
}

// A worker's checks run against its own budget, from zero: keep the highest level each reached, so
// that the ordered pass can tell whether they would all pass against the shared budget too.
void note_level(const ComplexityBudget& budget, BudgetCounter counter, std::uint64_t level) noexcept {
    if (budget.link == nullptr)
        return;
    std::uint64_t& peak = budget.link->peak[static_cast<unsigned>(counter)];
    peak = std::max(peak, level);
}

// Adds `work` to the workers' tally unless that carries it, on top of the baseline, past the cap.
bool take_from_tally(WorkerBudgetLink& link, std::uint64_t work) noexcept {
    const std::uint64_t cap = kBudgetCaps[static_cast<unsigned>(BudgetCounter::sweep_work)];
    if (link.sweep_baseline > cap)
        return false;
    const std::uint64_t room = cap - link.sweep_baseline;
    std::uint64_t tally = link.sweep_tally->load(std::memory_order_relaxed);
    do {
        if (tally > room || work > room - tally)
            return false;
    } while (!link.sweep_tally->compare_exchange_weak(tally, tally + work, std::memory_order_relaxed));
    return true;
}

}  // namespace

std::uint64_t& budget_counter(ComplexityBudget& budget, BudgetCounter counter) noexcept {
    switch (counter) {
    case BudgetCounter::lowered_points:
        return budget.lowered_points;
    case BudgetCounter::lowered_rings:
        return budget.lowered_rings;
    case BudgetCounter::clipper_input_points:
        return budget.clipper_input_points;
    case BudgetCounter::exported_coordinates:
        return budget.exported_coordinates;
    case BudgetCounter::clipper_output_points:
        return budget.clipper_output_points;
    case BudgetCounter::clipper_output_paths:
        return budget.clipper_output_paths;
    case BudgetCounter::bounds_index_visits:
        return budget.bounds_index_visits;
    case BudgetCounter::simplification_steps:
        return budget.simplification_steps;
    case BudgetCounter::sweep_work:
        break;
    }
    return budget.sweep_work;
}

std::uint64_t budget_counter(const ComplexityBudget& budget, BudgetCounter counter) noexcept {
    return budget_counter(const_cast<ComplexityBudget&>(budget), counter);
}

void charge_budget(ComplexityBudget& budget, BudgetCounter counter, std::uint64_t n) {
    std::uint64_t& value = budget_counter(budget, counter);
    value = counter_sum(value, n, counter);
    note_level(budget, counter, value);
}

void require_budget_room(const ComplexityBudget& budget, BudgetCounter counter, std::uint64_t n) {
    note_level(budget, counter, counter_sum(budget_counter(budget, counter), n, counter));
}

void settle_sweep_order(WorkerBudgetLink& link) noexcept {
    if (link.settled != nullptr && !link.settled->exchange(true, std::memory_order_release))
        link.settled->notify_all();
}

void charge_sweep_work(ComplexityBudget& budget, std::uint64_t work) {
    if (work == 0)
        return;
    const std::uint64_t value = budget.sweep_work;
    if (work > kMaxU64 - value || value + work > kBudgetCaps[static_cast<unsigned>(BudgetCounter::sweep_work)])
        throw ComplexityLimitError("sweep_work_limit");
    WorkerBudgetLink* link = budget.link;
    if (link != nullptr && link->sweep_tally != nullptr) {
        const bool ordered = work >= kOrderedSweepWork;
        if (ordered && link->after != nullptr)
            link->after->wait(false, std::memory_order_acquire);
        const bool taken = take_from_tally(*link, work);
        if (ordered)
            settle_sweep_order(*link);
        if (!taken) {
            link->tally_refused = true;
            throw ComplexityLimitError("sweep_work_limit");
        }
    }
    budget.sweep_work = value + work;
    note_level(budget, BudgetCounter::sweep_work, budget.sweep_work);
}

void charge_lowered_points(ComplexityBudget& budget, std::uint64_t n) {
    charge_budget(budget, BudgetCounter::lowered_points, n);
}

void charge_lowered_ring(ComplexityBudget& budget) {
    charge_budget(budget, BudgetCounter::lowered_rings, 1);
}

void charge_clipper_input(ComplexityBudget& budget, const Clipper2Lib::Paths64& subject,
                          const Clipper2Lib::Paths64* clip) {
    std::uint64_t points = total_point_count(subject);
    if (clip != nullptr)
        points = checked_size_sum(points, total_point_count(*clip));
    charge_budget(budget, BudgetCounter::clipper_input_points, points);
}

void charge_clipper_output(ComplexityBudget& budget, const Clipper2Lib::Paths64& result) {
    charge_budget(budget, BudgetCounter::clipper_output_points, total_point_count(result));
    charge_budget(budget, BudgetCounter::clipper_output_paths, result.size());
}

void merge_budget(ComplexityBudget& budget, const ComplexityBudget& other) {
    for (unsigned i = 0; i < kBudgetCounterCount; ++i) {
        const auto counter = static_cast<BudgetCounter>(i);
        charge_budget(budget, counter, budget_counter(other, counter));
    }
}

std::uint64_t checked_size_sum(std::uint64_t a, std::uint64_t b) {
    if (b > kMaxU64 - a)
        throw ComplexityLimitError("size_sum_overflow");
    return a + b;
}

std::uint64_t checked_size_product(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMaxU64 / a)
        throw ComplexityLimitError("size_product_overflow");
    return a * b;
}

std::uint64_t total_point_count(const Clipper2Lib::Paths64& paths) {
    std::uint64_t total = 0;
    for (const auto& path : paths)
        total = checked_size_sum(total, path.size());
    return total;
}

namespace {

std::uint64_t operand_point_count(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    return checked_size_sum(total_point_count(subject), clip != nullptr ? total_point_count(*clip) : 0);
}

std::uint64_t sweep_work(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip, std::uint64_t points) {
    const std::array<const Clipper2Lib::Paths64*, 2> operands{&subject, clip};
    std::vector<std::int64_t> scanbeams;
    scanbeams.reserve(points);
    for (const Clipper2Lib::Paths64* paths : operands) {
        if (paths == nullptr)
            continue;
        for (const auto& path : *paths)
            for (const auto& point : path)
                scanbeams.push_back(point.y);
    }
    std::sort(scanbeams.begin(), scanbeams.end());
    scanbeams.erase(std::unique(scanbeams.begin(), scanbeams.end()), scanbeams.end());
    const auto beam = [&](std::int64_t y) {
        return static_cast<std::uint64_t>(std::lower_bound(scanbeams.begin(), scanbeams.end(), y) - scanbeams.begin());
    };
    std::uint64_t work = 0;
    for (const Clipper2Lib::Paths64* paths : operands) {
        if (paths == nullptr)
            continue;
        for (const auto& path : *paths) {
            if (path.size() < 2)
                continue;
            std::uint64_t from = beam(path.back().y);
            for (const auto& point : path) {
                const std::uint64_t to = beam(point.y);
                work += from < to ? to - from : from - to;
                from = to;
            }
        }
    }
    // Never below the point count, so that flat inputs are not free either.
    return std::max(work, points);
}

// At least sweep_work's raw sum, in linear time: an edge spans no more scanbeams than there are
// points in the buckets of y its ends fall in (the points split the y range into as many equal
// buckets; duplicates and the end buckets count in full).
std::uint64_t sweep_work_bound(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip,
                               std::uint64_t points) {
    const std::array<const Clipper2Lib::Paths64*, 2> operands{&subject, clip};
    std::int64_t ymin = std::numeric_limits<std::int64_t>::max();
    std::int64_t ymax = std::numeric_limits<std::int64_t>::min();
    for (const Clipper2Lib::Paths64* paths : operands) {
        if (paths == nullptr)
            continue;
        for (const auto& path : *paths) {
            for (const auto& point : path) {
                ymin = std::min(ymin, point.y);
                ymax = std::max(ymax, point.y);
            }
        }
    }
    if (points < 2 || ymin >= ymax)
        return 0;  // one scanbeam: no edge spans any
    // Monotone in y, which is all the bound needs of the rounding.
    const double scale =
        static_cast<double>(points) /
        (static_cast<double>(static_cast<std::uint64_t>(ymax) - static_cast<std::uint64_t>(ymin)) + 1.0);
    const auto bucket = [&](std::int64_t y) {
        const double offset = static_cast<double>(static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(ymin));
        return std::min(static_cast<std::uint64_t>(offset * scale), points - 1);
    };
    std::vector<std::uint64_t> below(points + 1, 0);  // points in the buckets before each
    for (const Clipper2Lib::Paths64* paths : operands) {
        if (paths == nullptr)
            continue;
        for (const auto& path : *paths)
            for (const auto& point : path)
                ++below[bucket(point.y) + 1];
    }
    for (std::uint64_t b = 1; b <= points; ++b)
        below[b] += below[b - 1];
    std::uint64_t work = 0;
    for (const Clipper2Lib::Paths64* paths : operands) {
        if (paths == nullptr)
            continue;
        for (const auto& path : *paths) {
            if (path.size() < 2)
                continue;
            std::int64_t from = path.back().y;
            for (const auto& point : path) {
                if (point.y != from) {
                    const std::int64_t low = std::min(from, point.y);
                    const std::int64_t high = std::max(from, point.y);
                    work += below[bucket(high) + 1] - below[bucket(low)];
                }
                from = point.y;
            }
        }
    }
    return work;
}

// A stand-in for the sweep's predicted work that decides the per-sweep cap and the excess over the
// allowance exactly as the exact count would: the exact count only where the cheaper figures
// cannot tell.
std::uint64_t measured_sweep_work(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip,
                                  std::uint64_t points) {
    // Each edge spans fewer scanbeams than there are points: so few points stay within the allowance.
    if (points <= kSweepWorkPerPoint)
        return points;
    // Then `bound`, at least the exact count, when it stays within both.
    const std::uint64_t bound = std::max(sweep_work_bound(subject, clip, points), points);
    if (bound <= kSweepWorkCap && bound <= points * kSweepWorkPerPoint)  // points <= bound: no overflow
        return bound;
    return sweep_work(subject, clip, points);
}

std::uint64_t excess_over_allowance(std::uint64_t work, std::uint64_t points) noexcept {
    const std::uint64_t allowance =
        points > std::numeric_limits<std::uint64_t>::max() / kSweepWorkPerPoint ? kMaxU64 : points * kSweepWorkPerPoint;
    return work > allowance ? work - allowance : 0;
}

}  // namespace

std::uint64_t excess_sweep_work(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    const std::uint64_t points = operand_point_count(subject, clip);
    return excess_over_allowance(measured_sweep_work(subject, clip, points), points);
}

std::uint64_t predicted_sweep_work(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    return sweep_work(subject, clip, operand_point_count(subject, clip));
}

namespace {

void require_crossing_room(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip,
                           std::uint64_t points) {
    // Counting every crossing costs about as much as the sweep itself, so it only confirms what a
    // sample of edge pairs suggests; a refusal always rests on the count.
    if (points <= kSmallCrossingEdges)
        return;
    const std::uint64_t allowance = crossing_allowance(points);
    if (crossings_may_pass(subject, clip, allowance) && predicted_crossings(subject, clip, allowance) > allowance)
        throw ComplexityLimitError("boolean_crossing_limit");
}

}  // namespace

void require_crossing_room(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    require_crossing_room(subject, clip, operand_point_count(subject, clip));
}

void require_sweep_room(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    const std::uint64_t points = operand_point_count(subject, clip);
    if (points > kSmallSweepPoints && sweep_work(subject, clip, points) > kSweepWorkCap)
        throw ComplexityLimitError("sweep_work_limit");
    require_crossing_room(subject, clip, points);
}

std::uint64_t crossing_allowance(std::uint64_t points) {
    return checked_size_sum(kCrossingCap, checked_size_product(kCrossingsPerPoint, points));
}

SweepForecast forecast_sweep(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    const std::uint64_t points = operand_point_count(subject, clip);
    return SweepForecast{points, measured_sweep_work(subject, clip, points)};
}

SweepForecast bound_sweep(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    const std::uint64_t points = operand_point_count(subject, clip);
    return SweepForecast{points, std::max(sweep_work_bound(subject, clip, points), points)};
}

namespace {

// The paths mirrored across the diagonal: exact on the grid, and its own inverse.
Clipper2Lib::Paths64 swap_axes(const Clipper2Lib::Paths64& paths) {
    Clipper2Lib::Paths64 swapped;
    swapped.reserve(paths.size());
    for (const Clipper2Lib::Path64& path : paths) {
        Clipper2Lib::Path64& out = swapped.emplace_back();
        out.reserve(path.size());
        for (const Clipper2Lib::Point64& point : path)
            out.emplace_back(point.y, point.x);
    }
    return swapped;
}

}  // namespace

Clipper2Lib::Paths64 clipper_boolean(ComplexityBudget& budget, const SweepForecast& forecast,
                                     Clipper2Lib::ClipType clip_type, Clipper2Lib::FillRule fill_rule,
                                     const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip) {
    // Clipper2 sweeps along y: a wide band (a row of squiggles, a stroke along a line) keeps the whole row's
    // edges active on every scanbeam, where a sweep along x would hold the few edges over one point of it.
    // Where the sweep costs more than its share a point, the operands mirrored across the diagonal are
    // measured too, and swept instead when that costs less than half; the result is mirrored back, its
    // rings reversed so that they keep their orientation. Crossings are then rounded in the mirrored frame:
    // each still within half a unit a side of the exact one, though not always on the same grid point.
    SweepForecast chosen = forecast;
    Clipper2Lib::Paths64 mirrored_subject;
    Clipper2Lib::Paths64 mirrored_clip;
    bool mirrored = false;
    if (excess_over_allowance(forecast.work, forecast.points) > 0) {
        mirrored_subject = swap_axes(subject);
        if (clip != nullptr)
            mirrored_clip = swap_axes(*clip);
        const std::uint64_t work =
            measured_sweep_work(mirrored_subject, clip != nullptr ? &mirrored_clip : nullptr, forecast.points);
        mirrored = work < forecast.work / kMirroredSweepGain;
        if (mirrored)
            chosen.work = work;
    }
    if (chosen.work > kSweepWorkCap)
        throw ComplexityLimitError("sweep_work_limit");
    require_crossing_room(subject, clip, forecast.points);
    charge_sweep_work(budget, excess_over_allowance(chosen.work, chosen.points));
    Clipper2Lib::Clipper64 engine;
    engine.AddSubject(mirrored ? mirrored_subject : subject);
    if (clip != nullptr)
        engine.AddClip(mirrored ? mirrored_clip : *clip);
    // Mirroring reverses every ring, so the signs of the winding numbers swap.
    if (mirrored && fill_rule == Clipper2Lib::FillRule::Positive)
        fill_rule = Clipper2Lib::FillRule::Negative;
    else if (mirrored && fill_rule == Clipper2Lib::FillRule::Negative)
        fill_rule = Clipper2Lib::FillRule::Positive;
    Clipper2Lib::Paths64 solution;
    if (!engine.Execute(clip_type, fill_rule, solution))
        throw std::runtime_error("clipper_boolean_failed");
    if (!mirrored)
        return solution;
    Clipper2Lib::Paths64 back = swap_axes(solution);
    for (Clipper2Lib::Path64& ring : back)
        std::reverse(ring.begin(), ring.end());
    return back;
}

Clipper2Lib::Paths64 clipper_boolean(ComplexityBudget& budget, Clipper2Lib::ClipType clip_type,
                                     Clipper2Lib::FillRule fill_rule, const Clipper2Lib::Paths64& subject,
                                     const Clipper2Lib::Paths64* clip) {
    // Every sweep is measured, small ones too: the document's cap is on their sum.
    return clipper_boolean(budget, forecast_sweep(subject, clip), clip_type, fill_rule, subject, clip);
}

}  // namespace pavrix_svg_core
