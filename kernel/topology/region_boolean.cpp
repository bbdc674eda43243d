#include "kernel/topology/region_boolean.h"

#include <optional>
#include <utility>

#include "kernel/topology/disjoint_rings.h"

namespace pavrix_svg_core {

bool sweep_worth_nesting(const SweepForecast& forecast) noexcept {
    return forecast.points > 0 && forecast.work / kNestingSweepWorkPerPoint >= forecast.points;
}

Clipper2Lib::Paths64 region_boolean(ComplexityBudget& budget, Clipper2Lib::ClipType clip_type,
                                    Clipper2Lib::FillRule fill_rule, const Clipper2Lib::Paths64& subject,
                                    const Clipper2Lib::Paths64* clip) {
    const SweepForecast forecast = forecast_sweep(subject, clip);
    if (sweep_worth_nesting(forecast)) {
        if (std::optional<Clipper2Lib::Paths64> nested = boolean_if_disjoint(clip_type, fill_rule, subject, clip))
            return std::move(*nested);
    }
    return clipper_boolean(budget, forecast, clip_type, fill_rule, subject, clip);
}

}  // namespace pavrix_svg_core
