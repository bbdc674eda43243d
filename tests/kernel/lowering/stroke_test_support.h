#pragma once

// Hand-made stroke commands, their preparation and outline measures shared by the stroke tests.

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <clipper2/clipper.h>

#include "kernel/lowering/stroke_outline.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core::stroke_test {

// A tiny path language: "M x y", "L x y", "C x1 y1 x2 y2 x y", "Z", separated by spaces.
inline PaintCommand stroke_path(std::string_view text, double width = 2.0) {
    PaintCommand command;
    command.kind = PaintCommandKind::stroke;
    command.stroke.width = width;
    command.path_coordinates_exact = true;
    command.transform_coordinates_exact = true;
    std::vector<double> numbers;
    auto flush_numbers = [&] {
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
            command.path_points.push_back({numbers[i], numbers[i + 1]});
        numbers.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == 'M' || c == 'L' || c == 'C' || c == 'Z') {
            flush_numbers();
            command.path_verbs.push_back(c == 'M'   ? PathVerb::move_to
                                         : c == 'L' ? PathVerb::line_to
                                         : c == 'C' ? PathVerb::cubic_to
                                                    : PathVerb::close);
            if (c == 'M')
                command.source_subpath_area_potential.push_back(1);
            ++i;
            continue;
        }
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos)
            end = text.size();
        numbers.push_back(std::stod(std::string(text.substr(i, end - i))));
        i = end;
    }
    flush_numbers();
    return command;
}

inline double paths_area(const Clipper2Lib::Paths64& paths) {
    double area = 0.0;
    for (const auto& path : paths)
        area += Clipper2Lib::Area(path);
    return std::fabs(area);
}

// Grid step and flattening error (source units) the outline tests prepare strokes with.
inline constexpr double kQuantum = 1e-4;
inline constexpr double kFlattening = 1e-3;

// A stroke prepared on a grid of `quantum` (clipped to `clip` unless it is empty), and the area it covers.
struct Prepared {
    PreparedNormalization result;
    double area = 0.0;  // source units
};

inline Prepared prepare(const PaintCommand& command, double quantum = kQuantum, DoubleBox clip = {}) {
    ComplexityBudget budget;
    ReplayParams params;
    params.grid_quantum = quantum;
    params.flattening_error = kFlattening;
    params.budget = &budget;
    params.clip_rect = clip;
    Prepared prepared{prepare_stroke(command, params), 0.0};
    prepared.area = paths_area(prepared.result.geometry) * quantum * quantum;
    return prepared;
}

// A stroke of `path` with the given cap and join.
inline PaintCommand styled(const char* path, double width, LineCap cap, LineJoin join = LineJoin::miter) {
    PaintCommand command = stroke_path(path, width);
    command.stroke.line_cap = cap;
    command.stroke.line_join = join;
    return command;
}

// The packed fragments of a prepared command, and one fragment packed.
inline std::vector<std::uint64_t> fragments(const PreparedNormalization& prepared) {
    std::vector<std::uint64_t> out;
    for (const FragmentEntry& f : prepared.fragments)
        out.push_back(f.packed);
    return out;
}
inline std::uint64_t fragment(UnprintableReason reason, std::int32_t index) {
    return FragmentEntry::make(reason, index).packed;
}

}  // namespace pavrix_svg_core::stroke_test
