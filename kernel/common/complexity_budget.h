#pragma once

// The work counters of one analysis, checked size arithmetic, and the one way the kernel runs
// a Clipper2 boolean operation.

#include <array>
#include <atomic>
#include <cstdint>

#include <clipper2/clipper.h>

#include "kernel/common/kernel_errors.h"

namespace pavrix_svg_core {

struct WorkerBudgetLink;

// Nine unsigned 64-bit counters, in this order. Plain (not atomic): a budget is used by one
// thread at a time; replay workers fill their own and the ordered pass merges them.
struct ComplexityBudget {
    std::uint64_t lowered_points = 0;         // flattening, quantization, dashing, cap polygons
    std::uint64_t lowered_rings = 0;          // rings or pieces produced by lowering
    std::uint64_t clipper_input_points = 0;   // subject plus clip points handed to a boolean
    std::uint64_t exported_coordinates = 0;   // coordinate rows written into collections
    std::uint64_t clipper_output_points = 0;  // points in boolean results
    std::uint64_t clipper_output_paths = 0;   // paths in boolean results
    std::uint64_t bounds_index_visits = 0;    // leaf candidates tested by the bounds index
    std::uint64_t simplification_steps = 0;   // points examined by stroke simplification
    std::uint64_t sweep_work = 0;             // sweeps' predicted work beyond their share per point
    // Set on a replay worker's budget only (and on its copies): the other workers' sweep work and
    // the highest levels this budget's checks reached. Not a counter: merging leaves it alone.
    WorkerBudgetLink* link = nullptr;
};

enum class BudgetCounter : unsigned {
    lowered_points = 0,
    lowered_rings,
    clipper_input_points,
    exported_coordinates,
    clipper_output_points,
    clipper_output_paths,
    bounds_index_visits,
    simplification_steps,
    sweep_work,
};
inline constexpr unsigned kBudgetCounterCount = 9;

// Per sweep: about five seconds on a current core. A 20 MB icon sheet needs at most 3e6.
inline constexpr std::uint64_t kSweepWorkCap = std::uint64_t{1} << 27;

// Sweep work beyond kSweepWorkPerPoint for the whole document. Nested rings that a sweep must keep
// active across each other's rows (rings that touch or cross, so that they cannot be nested without
// it) cost about 60 ns a unit there, with routing and export after it as much again: 2^25 keeps
// such a document within about three seconds, and refuses it before the sweep that would pass.
// Real artwork's excess stays below a quarter of it (8e6 in the largest traced art).
inline constexpr std::uint64_t kDocumentSweepWorkCap = std::uint64_t{1} << 25;

// Sweep work per input point that costs a document nothing: that much grows with the geometry the
// document lowers, at about a microsecond a point, the order of the lowering itself, and the point
// caps bound it. Real artwork stays within it: single booleans of traced art reach 104 a point, but
// their work beyond 32 a point adds up to at most 8e6 in a document (a quarter of its cap; 1e8
// without the allowance, in traced art whose prepasses sweep its outlines three times), while each
// ring of N nested ones costs about N.
inline constexpr std::uint64_t kSweepWorkPerPoint = 32;
// A sweep over the operands mirrored across the diagonal is taken where it costs less than this share of
// the plain one: measuring it costs a copy and a count, paid back only by a clear gain.
inline constexpr std::uint64_t kMirroredSweepGain = 2;

// Caps per counter and analysis. Real artwork stays two orders of magnitude below them (a 20 MB
// icon sheet lowers to about 2e6 points); they exist so that hostile input (dashes far below the
// grid, deep curve splitting) ends as "unsupported_complexity" before memory runs out. Point
// counters hold 16-byte grid points, so 2^28 points are 4 GiB; work-only counters (index visits,
// simplification steps) cost time, not memory, and get more room. Sweep work beyond
// kSweepWorkPerPoint is capped for the whole document (kDocumentSweepWorkCap): k heavy booleans
// share that time instead of taking k times it.
inline constexpr std::array<std::uint64_t, kBudgetCounterCount> kBudgetCaps{
    std::uint64_t{1} << 28,  // lowered_points
    std::uint64_t{1} << 26,  // lowered_rings
    std::uint64_t{1} << 30,  // clipper_input_points
    std::uint64_t{1} << 28,  // exported_coordinates
    std::uint64_t{1} << 30,  // clipper_output_points
    std::uint64_t{1} << 26,  // clipper_output_paths
    std::uint64_t{1} << 34,  // bounds_index_visits
    std::uint64_t{1} << 32,  // simplification_steps
    kDocumentSweepWorkCap,   // sweep_work
};

// What a replay worker's budget shares while the workers run. A worker's budget starts at zero,
// so its own checks cannot see the document's work; the ordered pass later adds it to the shared
// budget and trusts the preparation only if every check would have passed there too.
struct WorkerBudgetLink {
    // Sweep work every worker has charged so far (a sweep is charged before it starts, so work
    // still running counts), on top of `sweep_baseline`, the shared budget's count when the
    // workers started. A charge that would carry the two past the cap is refused.
    std::atomic<std::uint64_t>* sweep_tally = nullptr;
    std::uint64_t sweep_baseline = 0;
    // Set when the tally, not this budget, refused a charge: the preparation then depends on what
    // the other workers happened to be doing.
    bool tally_refused = false;
    // The highest value each counter reached in a check that passed (charges and room checks):
    // with the shared budget's counts added, every such check passes there too exactly when these
    // fit under the caps.
    std::array<std::uint64_t, kBudgetCounterCount> peak{};
    // Heavy commands charge their first large sweep (kOrderedSweepWork) in command order, as a
    // sequential pass would: such a charge first waits for `after` (the previous heavy command's
    // flag) to be set, then sets `settled`. Otherwise a later command could take the tally and
    // refuse an earlier one, whose sweep the ordered pass would then run after the later one's.
    std::atomic<bool>* settled = nullptr;
    const std::atomic<bool>* after = nullptr;
};

// Charges from this size on (about a tenth of a second of sweep) keep command order among heavy
// commands. Real artwork's charges stay below it, so its commands never wait for one another.
inline constexpr std::uint64_t kOrderedSweepWork = std::uint64_t{1} << 22;

// Sets the link's `settled` flag, once, and wakes whoever waits for it.
void settle_sweep_order(WorkerBudgetLink& link) noexcept;

std::uint64_t& budget_counter(ComplexityBudget& budget, BudgetCounter counter) noexcept;
std::uint64_t budget_counter(const ComplexityBudget& budget, BudgetCounter counter) noexcept;

// counter += n. Throws ComplexityLimitError "counter_overflow" when the sum passes 2^64 - 1 or
// the counter's cap; the counter is then left unchanged.
void charge_budget(ComplexityBudget& budget, BudgetCounter counter, std::uint64_t n);

// Throws exactly as charge_budget would, without charging: for predicted counts (dash pieces,
// cap polygons, 2^depth subdivisions) checked before anything is allocated.
void require_budget_room(const ComplexityBudget& budget, BudgetCounter counter, std::uint64_t n);

void charge_lowered_points(ComplexityBudget& budget, std::uint64_t n);
void charge_lowered_ring(ComplexityBudget& budget);
void charge_clipper_input(ComplexityBudget& budget, const Clipper2Lib::Paths64& subject,
                          const Clipper2Lib::Paths64* clip = nullptr);
void charge_clipper_output(ComplexityBudget& budget, const Clipper2Lib::Paths64& result);

// Adds the nine counters of `other` in counter order, each checked; an overflow at counter k
// leaves counters 0 to k - 1 added.
void merge_budget(ComplexityBudget& budget, const ComplexityBudget& other);

// ComplexityLimitError "size_sum_overflow" / "size_product_overflow".
std::uint64_t checked_size_sum(std::uint64_t a, std::uint64_t b);
std::uint64_t checked_size_product(std::uint64_t a, std::uint64_t b);
std::uint64_t total_point_count(const Clipper2Lib::Paths64& paths);

// Work of Clipper2's sweep over these closed paths, predicted before it runs: the sweep visits
// every active edge at every scanbeam (distinct vertex y), so the sum over edges of the
// scanbeams each one spans. Ordinary artwork stays near the point count; rings whose edges
// stack across the whole height (10^5 radial spikes, dense stars) grow it quadratically.
std::uint64_t predicted_sweep_work(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// What a sweep over these paths costs the document: predicted_sweep_work beyond
// kSweepWorkPerPoint for each point, 0 for ordinary input. Found without sorting when an upper
// bound of the work already stays within the allowance, as it does for nearly every boolean.
std::uint64_t excess_sweep_work(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// The largest point count whose square stays within kSweepWorkCap: no input this small can
// reach the cap, since every edge spans fewer scanbeams than there are points.
inline constexpr std::uint64_t kSmallSweepPoints = 11585;
static_assert(kSmallSweepPoints * kSmallSweepPoints <= kSweepWorkCap);

// Crossings allowed per boolean: kCrossingCap plus kCrossingsPerPoint for each input point.
// Every crossing costs the sweep an intersection and the later stages two vertices and their
// faces, about 16 us in all: a star with 10^6 crossings took 16 s. Real artwork crosses in
// proportion to its size (a raw stroke outline about once per inner join): the most found is
// 48,364 crossings in 42,884 points (traced art with 1-px outlines), 38,033 in 245,085 points
// (64 traced colour layers), 445 in a 20 MB icon sheet; the allowance is 6.3 times the first
// and 3.5 times anything crossing a point's worth on average, while a self-crossing star or a
// polygon retracing itself passes it with a few thousand points.
inline constexpr std::uint64_t kCrossingCap = std::uint64_t{1} << 17;
inline constexpr std::uint64_t kCrossingsPerPoint = 4;

// The largest edge count whose pairs stay within kCrossingCap: no input this small can reach it.
inline constexpr std::uint64_t kSmallCrossingEdges = 512;
static_assert(kSmallCrossingEdges * (kSmallCrossingEdges - 1) / 2 <= kCrossingCap);
static_assert((kSmallCrossingEdges + 1) * kSmallCrossingEdges / 2 > kCrossingCap);

// The crossings allowed to a boolean of `points` input points.
std::uint64_t crossing_allowance(std::uint64_t points);

// ComplexityLimitError "boolean_crossing_limit" when predicted_crossings passes crossing_allowance
// (inputs of at most kSmallCrossingEdges points are not measured).
void require_crossing_room(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// Before a sweep: ComplexityLimitError "sweep_work_limit" when predicted_sweep_work passes
// kSweepWorkCap (inputs of at most kSmallSweepPoints points are not measured), then
// "boolean_crossing_limit" when predicted_crossings passes crossing_allowance (inputs of at most
// kSmallCrossingEdges points are not measured).
void require_sweep_room(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// budget.sweep_work += work (a sweep's excess_sweep_work) before the sweep runs. Throws
// ComplexityLimitError "sweep_work_limit" when the budget's count, or on a replay worker the
// workers' tally, would pass kDocumentSweepWorkCap; nothing is charged then.
void charge_sweep_work(ComplexityBudget& budget, std::uint64_t work);

// A sweep's operands' point count and its predicted work, measured before it runs: the work is
// exact wherever the per-sweep cap or the allowance of kSweepWorkPerPoint a point depends on it,
// and otherwise a bound within both.
struct SweepForecast {
    std::uint64_t points = 0;
    std::uint64_t work = 0;
};
SweepForecast forecast_sweep(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// At least the work forecast_sweep would find, in linear time without sorting: for deciding
// whether a sweep could be costly at all.
SweepForecast bound_sweep(const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// clipper_boolean below, with the operands' forecast already made.
Clipper2Lib::Paths64 clipper_boolean(ComplexityBudget& budget, const SweepForecast& forecast,
                                     Clipper2Lib::ClipType clip_type, Clipper2Lib::FillRule fill_rule,
                                     const Clipper2Lib::Paths64& subject, const Clipper2Lib::Paths64* clip = nullptr);

// Clipper64 (never the Z variant) over closed paths; std::runtime_error
// "clipper_boolean_failed" when the engine reports failure. Before it runs: require_sweep_room's
// refusals, then its excess_sweep_work charged to `budget` (charge_sweep_work). Charges nothing
// else: callers charge the input before and the output after.
Clipper2Lib::Paths64 clipper_boolean(ComplexityBudget& budget, Clipper2Lib::ClipType clip_type,
                                     Clipper2Lib::FillRule fill_rule, const Clipper2Lib::Paths64& subject,
                                     const Clipper2Lib::Paths64* clip = nullptr);

}  // namespace pavrix_svg_core
