/*
 * Turns the SVG renderer's paint operations into PaintCommands stored in a PaintRecording.
 * emitPaintCommand gathers colour, opacity, matrix, precision metadata and geometry: exact double
 * geometry when it can be built, otherwise the float path widened to double. It commits the
 * command together with the recording's verb, point and dash counters only after every check
 * passes. A counter that would overflow a uint64 marks the recording over budget, after which both
 * emit functions only mark it again and return. applyToCanvas puts a Paint's colour, scaled by its
 * opacity, on the canvas, or hands the work to a paint server.
 */
#include "recorder/paint_emission.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/path.h"
#include "recorder/exact_path_builder.h"
#include "recorder/exact_shape_geometry.h"
#include "svg/dom/document.h"
#include "svg/dom/layout_state.h"
#include "svg/dom/paint.h"
#include "svg/dom/paint_server_elements.h"
#include "svg/dom/stroke_data.h"
#include "svg/dom/svg_element.h"

namespace pavrix_svg {

using pavrix_svg_core::PaintCommand;
using pavrix_svg_core::PaintCommandKind;
using pavrix_svg_core::PaintFillRule;
using pavrix_svg_core::PaintRecording;
using pavrix_svg_core::PathVerb;

namespace {

constexpr std::uint64_t kCounterMax = std::numeric_limits<std::uint64_t>::max();

// `sum` is written only when the addition fits. For example, with base at kCounterMax - 2 and add
// of 3, this returns false and leaves `sum` unchanged. Callers pass the same variable as `base`
// and `sum`.
bool checkedAdd(std::uint64_t base, std::uint64_t add, std::uint64_t& sum) noexcept {
    if (add > kCounterMax - base)
        return false;
    sum = base + add;
    return true;
}

// For these shapes, a failed exact build is reported instead of falling back to the float path.
// Path elements are absent from the list and fall back.
bool isShapeWithExactGeometry(ElementID id) noexcept {
    switch (id) {
    case ElementID::Line:
    case ElementID::Circle:
    case ElementID::Ellipse:
    case ElementID::Polygon:
    case ElementID::Polyline:
    case ElementID::Rect:
        return true;
    default:
        return false;
    }
}

pavrix_svg_core::PaintMatrix toPaintMatrix(const ExactTransform& m) noexcept {
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

bool isFiniteMatrix(const pavrix_svg_core::PaintMatrix& matrix) noexcept {
    return std::all_of(matrix.begin(), matrix.end(), [](double v) { return std::isfinite(v); });
}

// Width and height of the box of the command's points.
std::pair<double, double> exactPointExtent(const PaintCommand& command) noexcept {
    // An empty command gives a zero extent, so every subpath flag later falls back to 0.
    if (command.path_points.empty())
        return {0.0, 0.0};
    double minX = command.path_points.front().x, maxX = minX;
    double minY = command.path_points.front().y, maxY = minY;
    for (const pavrix_svg_core::PaintPoint& point : command.path_points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return {maxX - minX, maxY - minY};
}

bool isFinitePoint(double x, double y) noexcept {
    return std::isfinite(x) && std::isfinite(y);
}

// Float overflow in layout (huge scales, percentages of huge view boxes, the float
// fallback path) shows up here as inf or NaN; such a command cannot be replayed.
// Path points are checked where they are built, so only the matrix and stroke remain.
bool hasFiniteMatrixAndStroke(const PaintCommand& command) noexcept {
    if (!isFiniteMatrix(command.matrix))
        return false;
    const auto& stroke = command.stroke;
    if (!std::isfinite(stroke.width) || !std::isfinite(stroke.miter_limit) || !std::isfinite(stroke.dash_offset))
        return false;
    return std::all_of(stroke.dash_array.begin(), stroke.dash_array.end(), [](double v) { return std::isfinite(v); });
}

// Subpaths are numbered in order of their move verbs. Indices past the element's stored flags take
// the default: 1 when the box has area, 0 otherwise.
std::uint8_t subpathFlag(const SVGElement& element, std::size_t index, bool defaultFlag) noexcept {
    if (index < element.subpathAreaPotential.size())
        return element.subpathAreaPotential[index];
    return defaultFlag ? 1 : 0;
}

// The float path widened to double, for path elements whose text could not be
// rebuilt exactly. False when a counter would overflow; `finite` is cleared
// when a point is inf or NaN.
bool appendFloatPath(PaintCommand& command, const Path& path, const SVGElement& element, bool defaultFlag,
                     std::uint64_t& verbs, std::uint64_t& points, bool& finite) {
    std::array<Point, 3> segment{};
    std::size_t moves = 0;
    const auto push = [&](const Point& p) {
        finite = finite && isFinitePoint(p.x, p.y);
        pavrix_svg_core::pushPaintPoint(command, p.x, p.y);
    };
    for (PathIterator it(path); !it.isDone(); it.next()) {
        const PathCommand kind = it.currentSegment(segment);
        const std::uint64_t width = kind == PathCommand::cubic_to ? 3 : (kind == PathCommand::close ? 0 : 1);
        if (!checkedAdd(verbs, 1, verbs) || !checkedAdd(points, width, points))
            return false;
        switch (kind) {
        case PathCommand::move_to:
            command.source_subpath_area_potential.push_back(subpathFlag(element, moves++, defaultFlag));
            command.path_verbs.push_back(PathVerb::move_to);
            push(segment[0]);
            break;
        case PathCommand::line_to:
            command.path_verbs.push_back(PathVerb::line_to);
            push(segment[0]);
            break;
        case PathCommand::cubic_to:
            command.path_verbs.push_back(PathVerb::cubic_to);
            for (const Point& p : segment)
                push(p);
            break;
        case PathCommand::close:
            command.path_verbs.push_back(PathVerb::close);
            break;
        }
    }
    return true;
}

}  // namespace

// Only the first call sets the flag and adds the reason to the element's document. The function
// always returns true.
bool markRecorderOverBudget(PaintRecording& recording, const SVGElement* element) {
    if (!recording.over_budget) {
        recording.over_budget = true;
        if (element)
            element->document().addReason("unsupported_complexity");
    }
    return true;
}

void emitPaintCommand(SVGRenderState& state, PaintCommandKind kind, const Path& path, std::uint8_t fillRule,
                      const StrokeData* strokeData, const SVGElement* elementArg) {
    if (!state.recording || state.suppressed)
        return;
    // Falls back to the state's current element when none is passed; with neither, nothing is
    // recorded.
    const SVGElement* element = elementArg ? elementArg : state.element;
    if (!element)
        return;
    PaintRecording& recording = *state.recording;
    if (recording.over_budget) {
        markRecorderOverBudget(recording, element);
        return;
    }
    // Only solid colours are recorded. Any other paint is reported and dropped.
    if (!state.canvas || !state.canvas->paintIsColor()) {
        reportRenderReason(state, "unsupported_paint_server", element);
        return;
    }

    // A clip_begin keeps an opacity of 1, so it is never partial alpha and never dropped here. A
    // fill at opacity 0.5 is recorded with partial alpha, while 0 or NaN drops the command.
    double opacity = 1.0;
    if (kind == PaintCommandKind::fill)
        opacity = element->fillOpacityExact;
    if (kind == PaintCommandKind::stroke)
        opacity = element->strokeOpacityExact;
    const bool partialAlpha = kind != PaintCommandKind::clip_begin && opacity > 0.0 && opacity < 1.0;
    if (!(opacity > 0.0))
        return;

    if (!reportDeferredCapabilities(state))
        return;

    PaintCommand command;
    command.kind = kind;
    command.matrix = toPaintMatrix(state.exactTransform);
    // The canvas colour packs alpha in the top byte and RGB below it. For example, 0x80FF0000
    // becomes rgba {255, 0, 0, 128}.
    const std::uint32_t color = state.canvas->color();
    command.rgba = {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                    static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24)};
    // Only a value of 1 selects evenodd; any other value gives nonzero.
    command.fill_rule = fillRule == 1 ? PaintFillRule::evenodd : PaintFillRule::nonzero;
    command.has_partial_alpha = partialAlpha;
    command.paint_opacity = opacity;
    command.source_index = element->serial();
    command.relative_path_operation_count = element->relativePathOperationCount;
    command.transform_operation_count = state.transformOperationCount;
    command.path_input_precision_error = element->pathInputPrecisionError;
    command.path_input_precision_error_x = element->pathInputPrecisionErrorX;
    command.path_input_precision_error_y = element->pathInputPrecisionErrorY;
    command.source_has_lowered_curve = element->pathHasLoweredCurve != 0;

    bool lowered = false;
    double loweringError = 0.0;
    // Exact geometry, read in double, makes the float input-precision errors irrelevant, so they
    // are zeroed. On failure, a path element falls back to the float `path`, and any verbs or
    // points left behind are cleared first.
    const bool exact = pavrix_svg_core::buildExactGeometry(element, command, lowered, loweringError);
    if (!exact) {
        if (isShapeWithExactGeometry(element->id())) {
            reportRenderReason(state, "unsupported_input_precision", element);
            return;
        }
        command.path_verbs.clear();
        command.path_points.clear();
    } else {
        command.path_input_precision_error = 0.0;
        command.path_input_precision_error_x = 0.0;
        command.path_input_precision_error_y = 0.0;
        command.path_lowering_precision_error = loweringError;
        command.source_has_lowered_curve = lowered;
    }
    command.transform_coordinates_exact = true;
    command.path_coordinates_exact = exact;

    // The float box of a shape far from the origin can collapse to no width; the exact points
    // cannot.
    const Rect floatBox = element->fillBoundingBox();
    const auto [boxWidth, boxHeight] =
        exact ? exactPointExtent(command) : std::pair{static_cast<double>(floatBox.w), static_cast<double>(floatBox.h)};
    // For rects, the fill area is bounded by the product of each side's float upper bound, so the
    // bound holds for the side lengths rounded to float.
    if (element->id() == ElementID::Rect) {
        command.source_fill_area_upper_bound = pavrix_svg_core::floatUpperBound(static_cast<float>(boxHeight)) *
                                               pavrix_svg_core::floatUpperBound(static_cast<float>(boxWidth));
    }
    // The stroke-direction ambiguity flags describe float input, so they are copied only when the
    // float path is used.
    if (!exact) {
        command.stroke_direction_input_ambiguous = element->strokeDirectionInputAmbiguous != 0;
        command.isolated_stroke_direction_input_ambiguous = element->isolatedStrokeDirectionInputAmbiguous != 0;
    }
    command.transform_linear_precision_error = state.linearErrorBound;
    command.transform_translation_precision_error = state.translationErrorBound;
    command.source_kind = kind == PaintCommandKind::stroke       ? "stroke"
                          : kind == PaintCommandKind::clip_begin ? "clip"
                                                                 : "fill";
    // The default subpath flag is set only when the box has positive width and positive height.
    const bool defaultFlag = boxWidth > 0.0 && boxHeight > 0.0;

    // Counters are committed only together with the command they count.
    std::uint64_t dashes = recording.dash_count;
    if (strokeData) {
        command.non_scaling_stroke = element->vectorEffect == layout_keyword::kVectorEffectNonScalingStroke;
        command.stroke.width = strokeData->exactWidth;
        command.stroke.miter_limit = strokeData->exactMiterLimit;
        command.stroke.dash_offset = strokeData->exactDashOffset;
        command.stroke.line_cap = static_cast<pavrix_svg_core::LineCap>(strokeData->lineCap);
        command.stroke.line_join = static_cast<pavrix_svg_core::LineJoin>(strokeData->lineJoin);
        command.stroke.dash_array = strokeData->exactDashArray;
        // An overflowing dash count marks the recording over budget before any path counters
        // change.
        if (!checkedAdd(dashes, command.stroke.dash_array.size(), dashes)) {
            markRecorderOverBudget(recording, element);
            return;
        }
    }

    std::uint64_t verbs = recording.verb_count;
    std::uint64_t points = recording.point_count;
    bool finitePoints = true;  // the exact builders refuse non-finite points themselves
    // For exact geometry, the whole verb and point counts are added at once. Each move then
    // receives its subpath flag here, because the exact builders do not push flags.
    if (exact) {
        if (!checkedAdd(verbs, command.path_verbs.size(), verbs) ||
            !checkedAdd(points, command.path_points.size(), points)) {
            markRecorderOverBudget(recording, element);
            return;
        }
        std::size_t moves = 0;
        for (const PathVerb verb : command.path_verbs) {
            if (verb == PathVerb::move_to) {
                command.source_subpath_area_potential.push_back(subpathFlag(*element, moves++, defaultFlag));
            }
        }
    } else if (!appendFloatPath(command, path, *element, defaultFlag, verbs, points, finitePoints)) {
        markRecorderOverBudget(recording, element);
        return;
    }
    // Checked after the counters so that overflow takes priority as the over-budget reason.
    if (!finitePoints || !hasFiniteMatrixAndStroke(command)) {
        reportRenderReason(state, "unsupported_input_precision", element);
        return;
    }

    // The command and all three counters are committed together, so a command dropped earlier
    // leaves the recording's counts unchanged.
    recording.commands.push_back(std::move(command));
    recording.verb_count = verbs;
    recording.point_count = points;
    recording.dash_count = dashes;
    // Clip commands are recorded but not counted as painted.
    if (kind != PaintCommandKind::clip_begin)
        ++state.tally->paintedCommands;
}

// Records group and clip-end markers without any paint or geometry checks. A null element gives a
// source index of -1.
void emitGroupCommand(SVGRenderState& state, PaintCommandKind kind, const SVGElement* elementArg, double opacity) {
    if (!state.recording || state.suppressed)
        return;
    const SVGElement* element = elementArg ? elementArg : state.element;
    PaintRecording& recording = *state.recording;
    if (recording.over_budget) {
        markRecorderOverBudget(recording, element);
        return;
    }
    PaintCommand command;
    command.kind = kind;
    command.matrix = toPaintMatrix(state.exactTransform);
    command.transform_coordinates_exact = true;
    command.group_opacity = opacity;
    command.source_index = element ? element->serial() : -1;
    command.source_kind = kind == PaintCommandKind::clip_end ? "clip_end" : "group";
    // Kept in place so begin and end stay paired; the reason drops the recording.
    if (!isFiniteMatrix(command.matrix))
        reportRenderReason(state, "unsupported_input_precision", element);
    recording.commands.push_back(std::move(command));
}

// Returns false when nothing would be painted. Opacity is clamped to [0, 1] and the alpha is
// truncated: alpha 200 at opacity 0.5 becomes 100, with the RGB bits kept. Returns true even when
// the state has no canvas.
bool applyToCanvas(const Paint& paint, const SVGRenderState& state) {
    // A paint with partial alpha continues even at zero or NaN opacity; it then reaches the canvas
    // with an alpha of 0.
    if (!(paint.opacity > 0.0f) && paint.partialAlpha == 0)
        return false;
    if (paint.server)
        return paint.server->applyPaint(state, paint.opacity);
    const std::uint32_t alpha = paint.color >> 24;
    if (alpha == 0 && paint.partialAlpha == 0)
        return false;
    // NaN counts as 0.
    const float opacity = paint.opacity > 0.0f ? std::min(paint.opacity, 1.0f) : 0.0f;
    const auto scaled = static_cast<std::uint32_t>(static_cast<float>(alpha) * opacity);
    if (state.canvas)
        state.canvas->setColor((paint.color & 0x00FFFFFFu) | (scaled << 24));
    return true;
}

}  // namespace pavrix_svg
