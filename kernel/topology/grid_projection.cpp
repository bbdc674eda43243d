/*
 * Puts rings of double coordinates onto an integer grid, grouped into regions, and turns each
 * region into faces made of an exterior and its holes. A caller opens a region with
 * begin_grid_region and fills it with append_grid_ring, which scales, checks and reads each point;
 * the ring is then stored and the region's end index is moved past it. Both project_rings_to_grid
 * and canonicalize_grid_rings route the rings and nest each region into a face tree, which
 * faces_of_tree then flattens. polytree_to_paths and paths_in_tree_order both list rings in the
 * same walk order, parents before their children, and union_in_tree_order applies that order to a
 * Clipper2 non-zero union.
 */
#include "kernel/topology/grid_projection.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "kernel/topology/box_tree.h"
#include "kernel/topology/canonical_faces.h"
#include "kernel/topology/child_lists.h"
#include "kernel/topology/disjoint_rings.h"
#include "kernel/exact/face_arithmetic.h"
#include "kernel/topology/face_nesting.h"
#include "kernel/topology/original_grid_routing.h"

namespace pavrix_svg_core {

namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

[[noreturn]] void throw_out_of_range() {
    throw std::invalid_argument("Projection exceeds exact downstream integer coordinates");
}

// Canonical mode rejects any fractional value: 3.0 gives 3, but 2.5 throws. The other mode rounds
// instead, so 2.5 gives 3 and -2.5 gives -3.
std::int64_t grid_value(double scaled, GridReadMode mode) {
    if (mode == GridReadMode::canonical) {
        if (std::trunc(scaled) != scaled) {
            throw std::invalid_argument("Canonical grid coordinates must be exact integers");
        }
        return static_cast<std::int64_t>(scaled);
    }
    // llround rounds halves away from zero; |scaled| <= 2^52 keeps it in range.
    return std::llround(scaled);
}

// The faces under `root` in output order: a node's exterior children first, each with its
// hole children, then the faces below each child in children order (islands in holes follow
// their enclosing exterior). Walked with a stack because face trees nest as deep as the input.
// The rings are moved out of the tree.
std::vector<GridFace> faces_of_tree(FaceNode& root) {
    std::vector<GridFace> faces;
    // The root is only a container and never becomes a face itself; the stack holds the nodes
    // whose children are still to be emitted.
    std::vector<FaceNode*> stack{&root};
    while (!stack.empty()) {
        FaceNode* node = stack.back();
        stack.pop_back();
        for (const auto& child : node->children) {
            // Holes are skipped at this level because they are gathered as grandchildren of the
            // exterior that holds them; an empty polygon makes no face.
            if (child->is_hole || child->polygon.empty()) {
                continue;
            }
            GridFace face;
            face.exterior = std::move(child->polygon);
            for (const auto& grandchild : child->children) {
                if (grandchild->is_hole && !grandchild->polygon.empty()) {
                    face.holes.push_back(std::move(grandchild->polygon));
                }
            }
            faces.push_back(std::move(face));
        }
        // Children are pushed in reverse so that the first child is popped first, which keeps
        // children order in the output.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back(child->get());
        }
    }
    return faces;
}

std::vector<GridFace> faces_of_rings(const Paths64& routed, CoverageRule rule) {
    FaceNode root;
    const Clipper2Lib::FillRule fill_rule =
        rule == CoverageRule::positive ? Clipper2Lib::FillRule::Positive : Clipper2Lib::FillRule::NonZero;
    // If nest_disjoint_union returns false, the faces come from extract_canonical_faces under the
    // same rule and are nested into root instead.
    if (!nest_disjoint_union(routed, fill_rule, root)) {
        nest_faces(extract_canonical_faces(routed, rule), root);
    }
    return faces_of_tree(root);
}

// The range is half-open, [first, second), and must lie within rings.
Paths64 region_rings(const Paths64& rings, std::pair<std::size_t, std::size_t> range) {
    return Paths64(rings.begin() + static_cast<std::ptrdiff_t>(range.first),
                   rings.begin() + static_cast<std::ptrdiff_t>(range.second));
}

}  // namespace

void check_target_grid_scale(double units_per_coordinate) {
    if (!std::isfinite(units_per_coordinate) || units_per_coordinate <= 0.0) {
        throw std::invalid_argument("Target-grid scale must be positive and finite");
    }
}

// The new region starts empty at the current end. Opening two regions in a row leaves the first
// one empty, and it produces no faces.
void begin_grid_region(ProjectedRings& projected) {
    const std::size_t first = projected.rings.size();
    projected.regions.emplace_back(first, first);
}

void append_grid_ring(ProjectedRings& projected, const double* xy, std::size_t rows, double scale, GridReadMode mode) {
    // Rings appended before any region was opened go into an implicit first region.
    if (projected.regions.empty()) {
        begin_grid_region(projected);
    }
    Path64 ring;
    ring.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const double x = scale * xy[2 * row];
        if (!std::isfinite(x)) {
            throw_out_of_range();
        }
        const double y = scale * xy[2 * row + 1];
        if (!std::isfinite(y) || std::fabs(x) > kGridProjectionCoordinateLimit ||
            std::fabs(y) > kGridProjectionCoordinateLimit) {
            throw_out_of_range();
        }
        const Point64 point(grid_value(x, mode), grid_value(y, mode));
        // Points that land on the same grid point as the one before them collapse. In rounding
        // mode, (0,0), (0.4,0), (1,0) keep only (0,0) and (1,0).
        if (ring.empty() || ring.back() != point) {
            ring.push_back(point);
        }
    }
    // A final point that repeats the first is dropped, since rings are closed implicitly. A ring
    // with zero or one point is still stored.
    if (ring.size() >= 2 && ring.back() == ring.front()) {
        ring.pop_back();
    }
    projected.rings.push_back(std::move(ring));
    // Moving the region's end past the new ring makes the ring part of the open region.
    projected.regions.back().second = projected.rings.size();
}

// Walks the tree depth first, emitting each parent before its children; the last child is popped
// first. Nodes with an empty polygon, such as the root, are skipped.
Paths64 polytree_to_paths(const Clipper2Lib::PolyPath64& tree) {
    Paths64 paths;
    std::vector<const Clipper2Lib::PolyPath64*> stack{&tree};
    while (!stack.empty()) {
        const Clipper2Lib::PolyPath64* node = stack.back();
        stack.pop_back();
        if (!node->Polygon().empty()) {
            paths.push_back(node->Polygon());
        }
        for (std::size_t index = 0; index < node->Count(); ++index) {
            stack.push_back(node->Child(index));
        }
    }
    return paths;
}

// Finds each ring's smallest enclosing ring using a box tree whose nodes are ranked by absolute
// doubled area, then emits the rings in the same walk order as polytree_to_paths.
Paths64 paths_in_tree_order(Paths64 paths) {
    using Arithmetic = FaceArithmetic<std::int64_t>;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t count = paths.size();
    // With fewer than two rings there is no nesting to order.
    if (count < 2) {
        return paths;
    }
    std::vector<FaceBox<std::int64_t>> boxes(count);
    std::vector<Arithmetic::Area> areas(count);
    for (std::size_t i = 0; i < count; ++i) {
        boxes[i] = ring_box(paths[i]);
        areas[i] = Arithmetic::doubled_area(paths[i]);
    }
    const BoxTree tree = build_box_tree(boxes);
    auto smaller = [&](std::size_t a, std::size_t b) {
        return Arithmetic::compare_area_magnitude(areas[a], areas[b]) < 0;
    };
    std::vector<std::size_t> node_smallest;
    std::vector<std::size_t> node_largest;
    rank_box_tree_nodes(tree, smaller, node_smallest, node_largest);
    // none marks a top-level ring; list_children files these under the extra slot count.
    std::vector<std::size_t> parent(count, none);
    std::vector<std::size_t> stack;
    for (std::size_t c = 0; c < count; ++c) {
        parent[c] = find_smallest_enclosing(
            tree, node_smallest, node_largest, boxes[c], c, smaller,
            [&](std::size_t d) { return loop_inside_ring(paths[c], paths[d]); }, stack);
    }
    // Children listed under their parent in result order (the root in slot `count`), then the
    // same stack walk as polytree_to_paths: the last child comes out first.
    const ChildLists lists =
        list_children(count, count + 1, [&](std::size_t c) { return parent[c] == none ? count : parent[c]; });
    Paths64 ordered;
    ordered.reserve(count);
    const std::span<const std::size_t> roots = lists.children(count);
    stack.assign(roots.begin(), roots.end());
    while (!stack.empty()) {
        const std::size_t c = stack.back();
        stack.pop_back();
        ordered.push_back(std::move(paths[c]));
        const std::span<const std::size_t> children = lists.children(c);
        stack.insert(stack.end(), children.begin(), children.end());
    }
    return ordered;
}

Paths64 union_in_tree_order(const Paths64& rings, const char* failure_message) {
    Clipper2Lib::Clipper64 clipper;
    clipper.AddSubject(rings);
    Paths64 united;
    // A failed union throws runtime_error carrying the caller's message.
    if (!clipper.Execute(Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, united)) {
        throw std::runtime_error(failure_message);
    }
    return paths_in_tree_order(std::move(united));
}

RegionFaces project_rings_to_grid(const ProjectedRings& projected) {
    // Routed rings meet only at shared vertices, so the faces of their arrangement are the non-zero
    // union already. A Clipper2 union would drop thin triangles of any length whose short side is
    // below two units, together with the coverage or the hole they stand for.
    // Rings that touch nothing meet at no point to route.
    const Paths64 routed =
        disjoint_ring_parents(projected.rings) ? projected.rings : route_original_grid(projected.rings);
    // Routing runs once over all rings, and each region then takes its slice of routed using the
    // same index ranges as projected.rings.
    RegionFaces faces;
    faces.reserve(projected.regions.size());
    for (const auto& range : projected.regions) {
        faces.push_back(faces_of_rings(region_rings(routed, range), CoverageRule::non_zero));
    }
    return faces;
}

// Unlike project_rings_to_grid, this tests and routes each region on its own, and it builds faces
// under the positive coverage rule.
RegionFaces canonicalize_grid_rings(const ProjectedRings& projected) {
    RegionFaces faces;
    faces.reserve(projected.regions.size());
    for (const auto& range : projected.regions) {
        const Paths64 rings = region_rings(projected.rings, range);
        faces.push_back(
            faces_of_rings(disjoint_ring_parents(rings) ? rings : route_original_grid(rings), CoverageRule::positive));
    }
    return faces;
}

}  // namespace pavrix_svg_core
