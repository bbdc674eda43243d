/*
 * Bounds how far a command's device-space geometry can lie from the exact geometry. A
 * PointErrorModel holds the per-command terms: recorded point error, float rounding envelopes of
 * coordinates and matrix entries, and the kernel's own arithmetic. Small walk structs take
 * callbacks from walk_subpaths; each resets its per-subpath state in begin_subpath and folds it in
 * end_subpath. analyze_command_precision combines them by kind. Fills and clips take the point
 * error of areal subpaths plus the arithmetic error of every point. Strokes take every point's
 * error, amplified source error, style rounding and matrix-entry error times the outline's reach,
 * and every kind adds lowering error. NaN turns into +inf along the way, so no bound can shrink by
 * it.
 */
#include "kernel/commands/input_precision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "kernel/common/kernel_errors.h"
#include "kernel/common/point_arithmetic.h"
#include "kernel/commands/subpath_walk.h"

namespace pavrix_svg_core {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Error bounds grow by maxima and sums; a NaN (say 0 * inf) must never make an error look
// small, so it counts as +inf everywhere.
double known_or_infinite(double value) noexcept {
    return std::isnan(value) ? kInfinity : value;
}

// Componentwise through error_max, so a NaN on either side makes that axis +inf.
void include_error(ErrorPair& into, const ErrorPair& add) noexcept {
    into.x = error_max(into.x, add.x);
    into.y = error_max(into.y, add.y);
}

// 4 * max(1, count) in double: the count is 32-bit, its multiple is not.
double operation_factor(const PaintCommand& command) noexcept {
    // Example: a count of 0 gives 4, and a count of 3 gives 12.
    return 4.0 * static_cast<double>(std::max<std::uint64_t>(1, command.transform_operation_count));
}

bool same_point(const PaintPoint& p, const PaintPoint& q) noexcept {
    return p.x == q.x && p.y == q.y;
}

// x = a*px + c*py + e and y = b*px + d*py + f. Areal tests run on these device points, so a
// subpath that the matrix collapses onto a line tests as not areal.
PaintPoint to_device(const PaintMatrix& m, const PaintPoint& p) noexcept {
    return PaintPoint{m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

// A subpath encloses area when some point lies off the line through its first point and the
// first point distinct from it. Streams the points, so nothing is stored.
class ArealTest {
public:
    void reset() noexcept {
        count_ = 0;
        has_direction_ = false;
        areal_ = false;
    }
    void add(const PaintPoint& p) noexcept {
        ++count_;
        if (count_ == 1) {
            first_ = p;
            return;
        }
        // Points equal to the first are skipped until a distinct one fixes the direction.
        if (!has_direction_) {
            if (!same_point(p, first_)) {
                direction_ = p;
                has_direction_ = true;
            }
            return;
        }
        // Cross product against the first-to-direction line. Example: first (0,0), direction (1,0)
        // and p (2,1) give 1*1 - 0*2 = 1, so the subpath is areal. Any nonzero value counts,
        // however small.
        const double cross =
            (direction_.x - first_.x) * (p.y - first_.y) - (direction_.y - first_.y) * (p.x - first_.x);
        if (cross != 0.0)
            areal_ = true;
    }
    bool areal() const noexcept { return count_ >= 3 && areal_; }

private:
    std::uint64_t count_ = 0;
    bool has_direction_ = false;
    bool areal_ = false;
    PaintPoint first_;
    PaintPoint direction_;
};

// Keeps the componentwise largest point error of each subpath, and folds it into result only when
// that subpath encloses area in device space.
struct PathPointErrorWalk {
    const PaintCommand& command;
    const PointErrorModel& model;
    ErrorPair result;
    ErrorPair subpath;
    ArealTest areal;

    void add(const PaintPoint& p) {
        include_error(subpath, model.error_at(p));
        areal.add(to_device(command.matrix, p));
    }
    void begin_subpath(const PaintPoint& start) {
        subpath = ErrorPair{};
        areal.reset();
        add(start);
    }
    void line(const PaintPoint&, const PaintPoint& to) { add(to); }
    // Control points count too, since they shape the curve the flattener follows.
    void cubic(const PaintPoint&, const PaintPoint& c1, const PaintPoint& c2, const PaintPoint& to) {
        add(c1);
        add(c2);
        add(to);
    }
    // Closing goes back to the start point, whose error is already counted.
    void close(const PaintPoint&, const PaintPoint&) {}
    void end_subpath(bool) {
        if (areal.areal())
            include_error(result, subpath);
    }
};

// start_tangent is the point the edge leaves start towards, and end_tangent the point it arrives
// at end from. For a line, each is the opposite endpoint.
struct StrokeEdge {
    PaintPoint start;
    PaintPoint end;
    PaintPoint start_tangent;
    PaintPoint end_tangent;
};

// Streams the edges of each subpath; keeps only the first and the previous edge, which is all
// the join checks need.
struct AmplificationWalk {
    double half_width = 0.0;
    double miter_limit = 1.0;   // with rounding, >= 1
    double bevel_cosine = 1.0;  // joins at or below this cosine are beveled
    bool check_joins = false;
    double largest = 1.0;
    std::uint64_t edge_count = 0;
    StrokeEdge first_edge;
    StrokeEdge previous_edge;

    // A non-finite factor refuses the command with `reason` instead of being capped.
    void keep(double factor, const char* reason) {
        if (!std::isfinite(factor))
            throw InputPrecisionError(reason);
        largest = std::max(largest, factor);
    }
    // u is the direction arriving at the join and v the direction leaving it, so their cosine is
    // that of the turn. A straight continuation gives 1 and a full reversal gives -1.
    void check_join(const StrokeEdge& in, const StrokeEdge& out) {
        const double ux = in.end.x - in.end_tangent.x, uy = in.end.y - in.end_tangent.y;
        const double vx = out.start_tangent.x - out.start.x, vy = out.start_tangent.y - out.start.y;
        const double u_length = std::hypot(ux, uy), v_length = std::hypot(vx, vy);
        if (!is_positive_finite(u_length) || !is_positive_finite(v_length))
            return;
        // Unit vectors first: the plain dot product overflows for long edges.
        const double cosine =
            std::clamp((ux / u_length) * (vx / v_length) + (uy / u_length) * (vy / v_length), -1.0, 1.0);
        // Beveled joins have no miter tip, so they add no amplification.
        if (cosine <= bevel_cosine)
            return;
        // A full reversal would make the miter ratio below infinite.
        if (1.0 + cosine <= 0.0)
            throw InputPrecisionError("stroke_miter_precision");
        // Miter length over half width is sqrt(2 / (1 + cos turn)), capped at the limit. Example:
        // a right-angle turn has cosine 0 and ratio sqrt(2).
        const double ratio = std::min(std::sqrt(2.0 / (1.0 + cosine)), miter_limit);
        // Example: half width 1, ratio² 2 and a shorter edge of 32 give 16*1*2/32 + 1 = 2.
        keep(16.0 * half_width * ratio * ratio / std::min(u_length, v_length) + 1.0, "stroke_miter_precision");
    }
    void add_edge(const StrokeEdge& edge) {
        // Short tangent handles make the edge's direction, and so its offset, sensitive to point
        // error. Example: half width 0.5 and shortest 0.01 give a factor of 801.
        const double shortest =
            std::min(distance(edge.start, edge.start_tangent), distance(edge.end_tangent, edge.end));
        if (is_positive_finite(shortest))
            keep(16.0 * half_width / shortest + 1.0, "stroke_direction_precision");
        // Joins are only checked for miter joins, and only between consecutive edges of one
        // subpath.
        if (check_joins && edge_count > 0)
            check_join(previous_edge, edge);
        // The first edge is kept for the closing join of a closed subpath.
        if (edge_count == 0)
            first_edge = edge;
        previous_edge = edge;
        ++edge_count;
    }
    // Resetting the count keeps joins from spanning subpaths.
    void begin_subpath(const PaintPoint&) { edge_count = 0; }
    void line(const PaintPoint& from, const PaintPoint& to) {
        // A zero-length line adds no edge, so the join is measured from the edge before it to the
        // edge after it.
        if (!same_point(from, to))
            add_edge(StrokeEdge{from, to, to, from});
    }
    void cubic(const PaintPoint& from, const PaintPoint& c1, const PaintPoint& c2, const PaintPoint& to) {
        if (same_point(from, to))
            return;
        // Falls back from c1 to c2 to `to` when control points sit on `from`. The end tangent
        // below mirrors this order.
        const PaintPoint& start_tangent = !same_point(c1, from) ? c1 : !same_point(c2, from) ? c2 : to;
        const PaintPoint& end_tangent = !same_point(c2, to) ? c2 : !same_point(c1, to) ? c1 : from;
        add_edge(StrokeEdge{from, to, start_tangent, end_tangent});
    }
    void close(const PaintPoint& from, const PaintPoint& first) { line(from, first); }
    void end_subpath(bool closed) {
        // A closed subpath also joins its last edge back to its first, which needs two edges.
        if (check_joins && closed && edge_count >= 2)
            check_join(previous_edge, first_edge);
    }
};

// Per subpath, the length (control polygon for cubics) and the summed point error. The largest of
// each is kept separately, so the two may come from different subpaths.
struct LengthAndErrorWalk {
    double base_x = 0.0;  // recorded point error
    double base_y = 0.0;
    bool exact = false;
    SubpathLengthAndError largest;
    double length = 0.0;
    double error = 0.0;

    double point_error(const PaintPoint& p) const {
        // Base error plus the float envelope of the coordinate, unless exact, combined as a
        // hypotenuse. No matrix is applied.
        const double x = base_x + (exact ? 0.0 : float_rounding_envelope(p.x));
        const double y = base_y + (exact ? 0.0 : float_rounding_envelope(p.y));
        return known_or_infinite(std::hypot(x, y));
    }
    void begin_subpath(const PaintPoint&) { length = error = 0.0; }
    void line(const PaintPoint& from, const PaintPoint& to) {
        length += distance(from, to);
        // Each edge counts both its endpoints, so a vertex shared by two edges counts twice.
        error += point_error(from) + point_error(to);
    }
    void cubic(const PaintPoint& from, const PaintPoint& c1, const PaintPoint& c2, const PaintPoint& to) {
        length += distance(from, c1) + distance(c1, c2) + distance(c2, to);
        // Each control point lies on two legs of the control polygon, hence the weight 2.
        error += point_error(from) + 2.0 * point_error(c1) + 2.0 * point_error(c2) + point_error(to);
    }
    void close(const PaintPoint& from, const PaintPoint& first) { line(from, first); }
    void end_subpath(bool) {
        largest.length = error_max(largest.length, length);
        largest.error = error_max(largest.error, error);
    }
};

}  // namespace

double error_max(double a, double b) noexcept {
    if (std::isnan(a) || std::isnan(b))
        return kInfinity;
    return std::max(a, b);
}

bool is_positive_finite(double value) noexcept {
    return std::isfinite(value) && value > 0.0;
}

double float_rounding_envelope(double value) noexcept {
    const float f = static_cast<float>(value);
    // f is tested as well: a finite double beyond float range rounds to an infinite float.
    if (!std::isfinite(value) || !std::isfinite(f))
        return kInfinity;
    const double above = static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()));
    const double below = static_cast<double>(std::nextafter(f, -std::numeric_limits<float>::infinity()));
    // Example: 1.0 has float neighbours 1 + 2^-23 and 1 - 2^-24, giving 2^-23.
    return std::max(above - value, value - below);
}

double double_rounding_envelope(double value) noexcept {
    if (!std::isfinite(value))
        return kInfinity;
    // Example: 1.0 gives max(2^-53, 2^-52) = 2^-52.
    return std::max(value - std::nextafter(value, -kInfinity), std::nextafter(value, kInfinity) - value);
}

double matrix_spectral_norm(const PaintMatrix& matrix) {
    const double a = matrix[0], b = matrix[1], c = matrix[2], d = matrix[3];
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return kInfinity;
    // Scaled by the largest entry so that squares neither overflow (entries above 1e154) nor
    // underflow; the norm itself is at most twice that entry.
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
    if (scale == 0.0)
        return 0.0;
    const double sa = a / scale, sb = b / scale, sc = c / scale, sd = d / scale;
    // s1 and s2 are the squared column lengths and p their dot product, so the largest eigenvalue
    // of MᵀM is (s1 + s2 + root) / 2.
    const double s1 = sa * sa + sb * sb, s2 = sc * sc + sd * sd, p = sa * sc + sb * sd;
    const double root = std::sqrt(std::max(0.0, (s1 - s2) * (s1 - s2) + 4.0 * p * p));
    // Example: a = 3, d = 2 and b = c = 0 give scale 3, s1 = 1, s2 = 4/9 and root 5/9. That makes
    // sqrt(1) * 3 = 3.
    const double norm = std::sqrt(std::max(0.0, (s1 + s2 + root) / 2.0)) * scale;
    if (!std::isfinite(norm))
        throw std::range_error("numeric_range_error");
    return norm;
}

ErrorPair PointErrorModel::source_error_at(const PaintPoint& point) const noexcept {
    if (!add_point_envelope)
        return ErrorPair{base_x, base_y};
    // Four float roundings of each coordinate are added only when the model asks for coordinate
    // envelopes.
    return ErrorPair{base_x + 4.0 * float_rounding_envelope(point.x), base_y + 4.0 * float_rounding_envelope(point.y)};
}

ErrorPair PointErrorModel::error_at(const PaintPoint& point) const noexcept {
    const ErrorPair b = source_error_at(point);
    const double ax = std::fabs(point.x), ay = std::fabs(point.y);
    const ErrorPair arithmetic = arithmetic_error_at(point);
    // |a|*bx + |x|*ea + ea*bx equals (|a| + ea)(|x| + bx) - |a||x|, the most a perturbed entry
    // times a perturbed coordinate can move. The same holds for the c term, and translation error
    // and arithmetic follow.
    const double ex = abs_a * b.x + ax * ea + ea * b.x + abs_c * b.y + ay * ec + ec * b.y + ee + arithmetic.x;
    const double ey = abs_b * b.x + ax * eb + eb * b.x + abs_d * b.y + ay * ed + ed * b.y + ef + arithmetic.y;
    return ErrorPair{known_or_infinite(ex), known_or_infinite(ey)};
}

ErrorPair PointErrorModel::arithmetic_error_at(const PaintPoint& point) const noexcept {
    // At the size of the coordinates and of the terms the matrix sums. Not amplified as a stroke's
    // recorded errors are: the stroker resolves directions from the points it is given, whatever
    // rounding put them there.
    const double ax = std::fabs(point.x), ay = std::fabs(point.y);
    // Example: identity matrix and point (1e13, 0). source ≈ 0.071, x ≈ 0.071 + 0.071 = 0.142 and
    // y ≈ 0.071.
    const double source = kKernelArithmeticRounding * std::max(ax, ay);
    const double x = (abs_a + abs_c) * source + kKernelArithmeticRounding * (abs_a * ax + abs_c * ay + abs_e);
    const double y = (abs_b + abs_d) * source + kKernelArithmeticRounding * (abs_b * ax + abs_d * ay + abs_f);
    return ErrorPair{known_or_infinite(x), known_or_infinite(y)};
}

PointErrorModel make_point_error_model(const PaintCommand& command, bool with_float_envelopes) noexcept {
    PointErrorModel model;
    // Per-axis errors are used when either is positive; otherwise the scalar error serves both
    // axes.
    const bool split = command.path_input_precision_error_x > 0.0 || command.path_input_precision_error_y > 0.0;
    model.base_x = split ? command.path_input_precision_error_x : command.path_input_precision_error;
    model.base_y = split ? command.path_input_precision_error_y : command.path_input_precision_error;
    // Coordinate envelopes count only when requested and the path is not marked exact.
    model.add_point_envelope = with_float_envelopes && !command.path_coordinates_exact;
    const PaintMatrix& m = command.matrix;
    model.abs_a = std::fabs(m[0]);
    model.abs_b = std::fabs(m[1]);
    model.abs_c = std::fabs(m[2]);
    model.abs_d = std::fabs(m[3]);
    model.abs_e = std::fabs(m[4]);
    model.abs_f = std::fabs(m[5]);
    const double linear = command.transform_linear_precision_error;
    const double translation = command.transform_translation_precision_error;
    // Linear error applies to a through d, and translation error to e and f.
    double entry[6] = {linear, linear, linear, linear, translation, translation};
    if (with_float_envelopes && !command.transform_coordinates_exact) {
        const double k = operation_factor(command);
        // Each entry gains its float envelope times the operation factor.
        for (int i = 0; i < 6; ++i)
            entry[i] += k * float_rounding_envelope(m[i]);
    }
    model.ea = entry[0];
    model.eb = entry[1];
    model.ec = entry[2];
    model.ed = entry[3];
    model.ee = entry[4];
    model.ef = entry[5];
    return model;
}

ErrorPair transformed_point_error(const PaintPoint& point, const PaintCommand& command,
                                  bool with_float_envelopes) noexcept {
    return make_point_error_model(command, with_float_envelopes).error_at(point);
}

ErrorPair path_point_error(const PaintCommand& command, bool with_float_envelopes) noexcept {
    const PointErrorModel model = make_point_error_model(command, with_float_envelopes);
    // result, subpath and areal start empty.
    PathPointErrorWalk walk{command, model, {}, {}, {}};
    walk_subpaths(command, walk);
    return walk.result;
}

double stroke_amplification(const PaintCommand& command) {
    AmplificationWalk walk;
    walk.half_width = std::fabs(command.stroke.width) * 0.5;
    // The limit is padded by four double roundings so that rounding never underestimates it, and
    // floored at 1.
    walk.miter_limit =
        std::max(1.0, command.stroke.miter_limit + 4.0 * double_rounding_envelope(command.stroke.miter_limit));
    // A join bevels when its miter ratio exceeds the limit, that is when cosine < 2/L² - 1.
    // Example: L = 4 gives -0.875. L = 1 gives 1, so every join bevels.
    walk.bevel_cosine = walk.miter_limit <= 1.0 ? 1.0 : 2.0 / (walk.miter_limit * walk.miter_limit) - 1.0;
    walk.check_joins = command.stroke.line_join == LineJoin::miter;
    walk_subpaths(command, walk);
    // largest starts at 1, so the result is at least 1.
    return walk.largest;
}

SubpathLengthAndError subpath_length_and_error(const PaintCommand& command) noexcept {
    // Envelopes of the coordinates count unless the path is exact, whatever the caller's mode.
    const PointErrorModel model = make_point_error_model(command, false);
    LengthAndErrorWalk walk;
    // Only the recorded base error is taken from the model; the walk adds the coordinate envelopes
    // itself.
    walk.base_x = model.base_x;
    walk.base_y = model.base_y;
    walk.exact = command.path_coordinates_exact;
    walk_subpaths(command, walk);
    return walk.largest;
}

double dash_precision_error(const PaintCommand& command) noexcept {
    const auto& dashes = command.stroke.dash_array;
    if (dashes.empty())
        return 0.0;
    double sum = 0.0, rounding = 0.0;
    for (const double dash : dashes) {
        sum += std::fabs(dash);
        rounding += 4.0 * double_rounding_envelope(dash);
    }
    // An odd pattern repeats once more to make a full period. Example: [3] gives a period of 6.
    if (dashes.size() % 2 == 1) {
        sum *= 2.0;
        rounding *= 2.0;
    }
    // Taking rounding off the period overcounts periods, which keeps the bound large.
    const double period = sum - rounding;
    if (!is_positive_finite(period))
        return kInfinity;
    const double offset = command.stroke.dash_offset;
    const double offset_rounding = double_rounding_envelope(offset);
    const SubpathLengthAndError path = subpath_length_and_error(command);
    // Periods spanned by the offset and by the path's length plus its error, with fixed slack of 1
    // + 2 + 2. Example: dashes [2, 1], offset 0 and a path of length 9 with tiny error give 0 + 1
    // + 3 + 4 = 8.
    const double periods = std::ceil((std::fabs(offset) + 4.0 * offset_rounding) / period) + 1.0 +
                           std::ceil((path.error + path.length) / period) + 2.0 + 2.0;
    // Every dash boundary along those periods may drift by the pattern's rounding.
    return known_or_infinite(periods * rounding + path.error + 4.0 * offset_rounding);
}

ErrorPair analyze_command_precision(const PaintCommand& command, bool with_float_envelopes) {
    ErrorPair error;
    const PaintMatrix& m = command.matrix;
    if (command.kind == PaintCommandKind::fill || command.kind == PaintCommandKind::clip_begin) {
        error = path_point_error(command, with_float_envelopes);
        // A subpath that rounding flattened to a line encloses no area only as far as the
        // arithmetic that flattened it can be trusted: its share counts for every subpath.
        const PointErrorModel model = make_point_error_model(command, with_float_envelopes);
        for (const PaintPoint& point : command.path_points)
            include_error(error, model.arithmetic_error_at(point));
    }

    if (command.kind == PaintCommandKind::stroke) {
        const PaintStrokeStyle& style = command.stroke;
        const bool isolated = command.isolated_stroke_direction_input_ambiguous;
        // These ambiguous-direction cases are refused outright rather than bounded.
        if (command.stroke_direction_input_ambiguous || (isolated && style.line_cap == LineCap::square) ||
            (isolated && style.line_cap == LineCap::round && !style.dash_array.empty()))
            throw InputPrecisionError("stroke_direction_precision");

        const PointErrorModel model = make_point_error_model(command, with_float_envelopes);
        // Pre-transform error maxima, which the amplification below scales.
        double source_x = 0.0, source_y = 0.0;
        for (const PaintPoint& point : command.path_points) {
            include_error(error, model.error_at(point));
            const ErrorPair source = model.source_error_at(point);
            source_x = error_max(source_x, source.x);
            source_y = error_max(source_y, source.y);
        }
        // error_at already counts one unit of movement, so only the excess over 1 is added, passed
        // through the matrix's columns.
        const double amplification = stroke_amplification(command) - 1.0;
        error.x += std::fabs(m[0]) * amplification * source_x + std::fabs(m[2]) * amplification * source_y;
        error.y += std::fabs(m[1]) * amplification * source_x + std::fabs(m[3]) * amplification * source_y;

        const double width_rounding = double_rounding_envelope(style.width);
        // The outline reaches half width times this from the centre line: sqrt(2) at a square
        // cap's corner, and up to the miter limit at miter joins.
        double reach = style.line_cap == LineCap::square ? std::sqrt(2.0) : 1.0;
        if (style.line_join == LineJoin::miter)
            reach = error_max(reach, style.miter_limit + 4.0 * double_rounding_envelope(style.miter_limit));
        const double dash_error = dash_precision_error(command);
        // Rounding of the width (four roundings, halved) at that reach, plus dash drift, stretched
        // at most by the matrix's norm. It is added to both axes.
        const double style_error = matrix_spectral_norm(m) * (4.0 * width_rounding * 0.5 * reach + dash_error);
        error.x += style_error;
        error.y += style_error;

        const double linear = command.transform_linear_precision_error;
        const bool identity = m == kIdentityPaintMatrix;
        // An identity matrix without linear error has no entry error to grow.
        if (!identity || linear > 0.0) {
            const bool exact = command.transform_coordinates_exact;
            const double k = operation_factor(command);
            const auto entry_error = [&](double v) { return exact ? 0.0 : k * float_rounding_envelope(v); };
            // The outline's reach from the centre line in path units, which errors in matrix
            // entries scale into device units.
            const double grown = (std::fabs(style.width) * 0.5 + 4.0 * width_rounding * 0.5) * reach + dash_error;
            // x is computed from a and c, and y from b and d, each entry counting its envelope
            // plus the linear error.
            error.x += (entry_error(m[2]) + linear + entry_error(m[0]) + linear) * grown;
            error.y += (entry_error(m[3]) + linear + entry_error(m[1]) + linear) * grown;
        }
    }

    const double lowering = command.path_lowering_precision_error;
    if (lowering > 0.0) {
        // Lowering error is in path units. The length of each matrix row bounds how far it moves
        // that device axis.
        error.x += std::hypot(m[0], m[2]) * lowering;
        error.y += std::hypot(m[1], m[3]) * lowering;
    }
    // Sums of infinities of opposite sign can yield NaN; it is returned as +inf.
    return ErrorPair{known_or_infinite(error.x), known_or_infinite(error.y)};
}

}  // namespace pavrix_svg_core
