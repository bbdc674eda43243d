/*
 * Records an SVG document as a PaintRecording by walking its elements with the per-kind render
 * functions that installRenderHooks registers. recordDocument copies the document's earlier
 * reasons and stops if there are any. Otherwise it checks clip-path and use references over the
 * whole tree, then renders the root on a Canvas::createNoop() canvas while commands are appended
 * to the recording. Each element renderer wraps its content in renderInGroup, which builds a child
 * SVGRenderState and brackets the content with beginGroup and endGroup. Any reason gathered,
 * non-finite bounds or an over-budget flag empties the command list before return.
 */
#include "recorder/render_pass.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/path.h"
#include "recorder/exact_shape_geometry.h"
#include "recorder/group_recording.h"
#include "recorder/paint_emission.h"
#include "recorder/paint_server_hooks.h"
#include "recorder/text_drawing.h"
#include "recorder/viewport_exact_transform.h"
#include "svg/dom/document.h"
#include "svg/dom/geometry_element.h"
#include "svg/dom/graphics_elements.h"
#include "svg/dom/image_element.h"
#include "svg/dom/length_resolution.h"
#include "svg/dom/marker_element.h"
#include "svg/dom/marker_layout.h"
#include "svg/lexical/ascii.h"
#include "svg/lexical/number_readers.h"
#include "svg/dom/paint.h"
#include "svg/dom/render_hooks.h"
#include "svg/dom/svg_svg_element.h"
#include "svg/dom/text_elements.h"
#include "svg/dom/use_element.h"

namespace pavrix_svg {

using pavrix_svg_core::PaintCommandKind;
using pavrix_svg_core::PaintRecording;

namespace {

// Linear search keeps each reason once, in the order first seen, so repeated reports from many
// elements add nothing.
void addUniqueReason(std::vector<std::string>& reasons, std::string_view reason) {
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
        reasons.emplace_back(reason);
    }
}

// Steps shared by svg and marker elements once their group is open: the
// viewport clip when overflow is hidden, the children, the clip's end.
void renderViewportContent(const SVGElement& element, const SVGFitToViewBox& fit, float width, float height,
                           SVGRenderState& state) {
    bool viewportClipRecorded = false;
    // Only an overflow value of 1 clips the viewport; any other value renders the children
    // unclipped and emits no clip commands.
    if (element.overflow == 1) {
        const Rect& viewBox = fit.viewBox().value();
        // The viewBox shapes the clip only when both it and the viewport have positive size. A
        // viewBox of 0 0 0 10, for example, falls back to the plain 0,0,width,height rectangle.
        const bool useViewBox = viewBox.w > 0.0f && viewBox.h > 0.0f && width > 0.0f && height > 0.0f;
        const Rect clip = useViewBox ? viewBoxClipRect(fit.preserveAspectRatio(), viewBox, width, height)
                                     : Rect(0.0f, 0.0f, width, height);
        // The command is emitted only while recording and unsuppressed, but the canvas clip below
        // is applied in every case so later canvas calls see the same clip.
        if (state.recording && !state.suppressed) {
            state.canvas->setColor(kClipColor);
            Path path;
            path.addRect(clip);
            // The command count before the call shows whether emitPaintCommand really appended
            // anything.
            const std::size_t before = state.recording->commands.size();
            emitPaintCommand(state, PaintCommandKind::clip_begin, path, 0, nullptr, &element);
            // Only a clip that was really recorded gets its clip_end.
            viewportClipRecorded = state.recording->commands.size() > before;
        }
        state.canvas->clipRect(clip, FillRule::NonZero, state.transform);
    }
    renderChildren(element, state);
    if (viewportClipRecorded)
        emitGroupCommand(state, PaintCommandKind::clip_end, &element, 1.0);
}

// The frame of every group-like slot: the element's blend, a child state with
// the local transform and the parent's mode, the content between beginGroup
// and endGroup.
template <typename Content>
void renderInGroup(const SVGElement& element, const Transform& local, const BoundedTransform& exactLocal,
                   const SVGRenderState& parentState, Content&& content) {
    // The blend is captured once and handed to both beginGroup and endGroup, so the group closes
    // with exactly what opened it.
    const SVGBlendInfo blend(element);
    SVGRenderState state(&element, parentState, local, exactLocal, parentState.mode);
    beginGroup(state, blend);
    content(state);
    endGroup(state, blend);
}

// Convenience overload that derives the exact local transform and its error bounds from the
// element itself.
template <typename Content>
void renderInGroup(const SVGElement& element, const Transform& local, const SVGRenderState& parentState,
                   Content&& content) {
    renderInGroup(element, local, boundedLocalTransform(&element, local), parentState, std::forward<Content>(content));
}

// Marker instances render their marker's content again each time, and marker
// content can hold markers in turn: a few kilobytes could otherwise expand
// exponentially or nest past the stack. Instances get the budget of use
// clones, and the chain of states stays within twice the document's depth.
constexpr std::uint32_t kMaxMarkerStateDepth = 2 * Document::kMaxElementDepth;

// Walks the marker subtree in pre-order without recursion and charges every element and its
// attribute bytes (value length plus one) to the pass-wide tally. Because the tally accumulates
// over all instances, each repeat of a marker is charged again. For example, attribute values "10"
// and "abc" add 3 + 4 = 7 bytes. The walk returns false as soon as either cumulative total passes
// the document's clone limits.
bool chargeMarkerContent(const SVGMarkerElement& marker, RenderPassTally& tally) noexcept {
    const SVGElement* node = &marker;
    while (node) {
        if (++tally.markerContentElements > Document::kMaxClonedElements)
            return false;
        for (const Attribute& attribute : node->attributes()) {
            tally.markerContentBytes += attribute.value.size() + 1;
        }
        if (tally.markerContentBytes > Document::kMaxCloneAttributeBytes)
            return false;
        // Descend first; when no child remains, climb until an ancestor has a next sibling, never
        // past the marker itself.
        if (const SVGElement* child = node->firstElementChild()) {
            node = child;
            continue;
        }
        while (node != &marker && !node->nextElementSibling())
            node = node->parent();
        node = node == &marker ? nullptr : node->nextElementSibling();
    }
    return true;
}

// Once refused, the budget stays spent for the rest of the pass, so every later marker instance is
// refused without being charged. Content is not charged at all when the state chain is already too
// deep.
bool markerInstanceAffordable(const SVGMarkerElement& marker, const SVGRenderState& parentState) {
    RenderPassTally& tally = *parentState.tally;
    if (!tally.markerBudgetSpent && parentState.depth < kMaxMarkerStateDepth && chargeMarkerContent(marker, tally)) {
        return true;
    }
    // Only the first refusal marks the recording over budget, because markerBudgetSpent is set
    // right after.
    if (!tally.markerBudgetSpent && parentState.recording) {
        markRecorderOverBudget(*parentState.recording, &marker);
    }
    tally.markerBudgetSpent = true;
    return false;
}

bool orientIsFixedAngle(const SVGMarkerElement& marker) noexcept {
    return marker.orient().orientType() == OrientType::Angle;
}

// Markers render in the element's current state, after its fill and stroke. While recording, any
// position that cannot be placed exactly reports unsupported_input_precision and stops the
// remaining markers.
void renderMarkers(const SVGGeometryElement& element, SVGRenderState& state) {
    if (element.markerPositions.empty())
        return;
    const bool recording = state.records();
    // Positions read from the path data in double have exact directions and stand where the
    // document puts them when every vertex is a float. Positions read from the float path hold
    // only when that path is the exact one and its directions are not in doubt.
    bool placedExactly = true;
    bool directionUncertain = false;
    // Outside recording, placedExactly stays true and directionUncertain stays false, so positions
    // from the float path are always drawn.
    if (element.markersFromPathData) {
        placedExactly = element.markerVerticesAreFloats;
    } else if (recording) {
        placedExactly = pavrix_svg_core::exactPathMatchesFloatPath(&element, element.path);
        directionUncertain = element.strokeDirectionInputAmbiguous != 0 ||
                             element.isolatedStrokeDirectionInputAmbiguous != 0 ||
                             element.pathInputPrecisionError > 0.0;
    }
    for (const MarkerPosition& position : element.markerPositions) {
        if (!position.marker)
            continue;
        // A fixed-angle orient ignores the path direction, so direction uncertainty blocks only
        // auto-oriented markers. Commands already emitted for earlier markers remain, but the
        // reason empties the whole recording in recordDocument.
        if (recording && (!placedExactly || (!orientIsFixedAngle(*position.marker) && directionUncertain))) {
            reportRenderReason(state, "unsupported_input_precision", &element);
            return;
        }
        renderMarker(*position.marker, state, position.point, position.angle, element.strokeData.width);
    }
}

// Table of the element render functions that installRenderHooks hands to setRenderHooks.
const RenderHooks kRenderHooks{
    .renderG = &renderGElement,
    .renderSVG = &renderSVGElement,
    .renderUse = &renderUseElement,
    .renderGeometry = &renderGeometryElement,
    .renderImage = &renderImageElement,
    .renderText = &renderTextElement,
};

}  // namespace

void checkElementReferences(const SVGElement& element, const Document& document, PaintRecording& recording) {
    // Layout reads the value trimmed, so " none " resolves nothing and must not count.
    const std::string_view clipPath = trimSvgWhitespace(findAttribute(element, PropertyID::ClipPath));
    if (!clipPath.empty() && !equalsIgnoreAsciiCase(clipPath, "none") && !equalsIgnoreAsciiCase(clipPath, "inherit") &&
        !element.clipper) {
        addUniqueReason(recording.reasons, "unresolved_clip_path");
    }
    if (element.id() == ElementID::Use) {
        const auto& use = static_cast<const SVGUseElement&>(element);
        if (!resolveLocalReference(use.href(), document)) {
            addUniqueReason(recording.reasons, "unresolved_reference");
        }
    }
}

// Checks every element of the subtree in document order, so the reasons appear in the order their
// elements do.
void checkSubtreeReferences(const SVGElement& element, const Document& document, PaintRecording& recording) {
    // Explicit stack: use expansion can make trees deeper than the reader's cap.
    std::vector<const SVGElement*> pending{&element};
    while (!pending.empty()) {
        const SVGElement* current = pending.back();
        pending.pop_back();
        checkElementReferences(*current, document, recording);
        const auto& children = current->children();
        // Children are pushed in reverse so that popping visits them first to last. Non-element
        // children are skipped.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->isElement())
                pending.push_back(static_cast<const SVGElement*>(it->get()));
        }
    }
}

// Must run before rendering; recordDocument calls it just before rendering the root.
void installRenderHooks() noexcept {
    setRenderHooks(&kRenderHooks);
    installPaintServerHooks();
}

void renderChildren(const SVGElement& element, const SVGRenderState& state) {
    for (const auto& node : element.children()) {
        if (node->isElement())
            static_cast<SVGElement*>(node.get())->render(state);
    }
}

void renderGElement(SVGGElement& element, const SVGRenderState& parentState) {
    if (!isDisplayed(element))
        return;
    renderInGroup(element, element.localTransform(), parentState,
                  [&](SVGRenderState& state) { renderChildren(element, state); });
}

// The !(x > 0) tests also reject NaN sizes, so an svg whose width or height resolves to zero, a
// negative value or NaN records nothing, not even a group.
void renderSVGElement(SVGSVGElement& element, const SVGRenderState& parentState) {
    if (!isDisplayed(element))
        return;
    const LengthContext lengths(element);
    const float width = lengths.valueForLength(element.width());
    const float height = lengths.valueForLength(element.height());
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    renderInGroup(element, element.localTransform(), parentState,
                  [&](SVGRenderState& state) { renderViewportContent(element, element, width, height, state); });
}

// The use element's own children are rendered inside its group.
void renderUseElement(SVGUseElement& element, const SVGRenderState& parentState) {
    if (!isDisplayed(element))
        return;
    // transform · translate(x, y): the translation acts on points first.
    renderInGroup(element, element.localTransform(), parentState,
                  [&](SVGRenderState& state) { renderChildren(element, state); });
}

// Hidden elements skip everything, markers included. An empty path draws nothing and renders no
// markers; if it has a renderable fill or stroke, deferred capabilities on the state chain are
// still reported.
void renderGeometryElement(SVGGeometryElement& element, const SVGRenderState& parentState) {
    if (!isDisplayed(element) || !isVisible(element))
        return;
    renderInGroup(element, element.localTransform(), parentState, [&](SVGRenderState& state) {
        if (element.path.isEmpty()) {
            if (isRenderable(element.fillPaint) || isRenderable(element.strokePaint)) {
                reportDeferredCapabilities(state);
            }
            return;
        }
        // In clipping mode, the path becomes a clip_begin with the clip rule and is filled in
        // kClipColor. Fill and stroke paints are ignored, but markers still follow.
        if (state.mode == RenderMode::Clipping) {
            state.canvas->setColor(kClipColor);
            emitPaintCommand(state, PaintCommandKind::clip_begin, element.path, element.clipRule, nullptr, &element);
            state.canvas->fillPath(element.path, static_cast<FillRule>(element.clipRule), state.transform);
        } else {
            // applyToCanvas decides whether each paint draws. The stroke command carries fillRule
            // and the stroke data, and the canvas strokes with strokeData.canvasStroke().
            if (applyToCanvas(element.fillPaint, state)) {
                emitPaintCommand(state, PaintCommandKind::fill, element.path, element.fillRule, nullptr, &element);
                state.canvas->fillPath(element.path, static_cast<FillRule>(element.fillRule), state.transform);
            }
            if (applyToCanvas(element.strokePaint, state)) {
                emitPaintCommand(state, PaintCommandKind::stroke, element.path, element.fillRule, &element.strokeData,
                                 &element);
                state.canvas->strokePath(element.path, element.strokeData.canvasStroke(), state.transform);
            }
        }
        // Markers come after fill and stroke, so they are recorded and drawn on top of the shape.
        renderMarkers(element, state);
    });
}

// A bitmap with no pixels or an empty fill box returns before any group opens. A suppressed state
// still opens and closes the group but draws nothing.
void renderImageElement(SVGImageElement& element, const SVGRenderState& parentState) {
    if (!isDisplayed(element) || !isVisible(element))
        return;
    const Bitmap& bitmap = element.bitmap();
    const int bitmapW = bitmapWidth(bitmap);
    const int bitmapH = bitmapHeight(bitmap);
    Rect destination = element.fillBoundingBox();
    if (bitmapW <= 0 || bitmapH <= 0 || destination.isEmpty())
        return;
    renderInGroup(element, element.localTransform(), parentState, [&](SVGRenderState& state) {
        if (state.suppressed)
            return;
        Rect source(0.0f, 0.0f, static_cast<float>(bitmapW), static_cast<float>(bitmapH));
        // fitToViewport adjusts the destination and source rectangles in place according to
        // preserveAspectRatio.
        fitToViewport(element.preserveAspectRatio(), destination, source);
        state.canvas->drawImage(bitmap, destination, source, state.transform);
    });
}

void renderTextElement(SVGTextElement& element, const SVGRenderState& parentState) {
    if (!isDisplayed(element))
        return;
    renderInGroup(element, element.localTransform(), parentState, [&](SVGRenderState& state) {
        if (!state.suppressed)
            drawTextFragments(element, state);
    });
}

// A marker already on the chain of marker states is skipped, which stops a marker from rendering
// inside its own content. The float and exact local transforms come from the same point, angle and
// stroke width. The viewport size is markerWidth and markerHeight resolved in the marker's own
// length context.
void renderMarker(const SVGMarkerElement& marker, const SVGRenderState& parentState, const Point& point, float angle,
                  float strokeWidth) {
    if (markerChainContains(parentState, &marker) || !isDisplayed(marker))
        return;
    if (!markerInstanceAffordable(marker, parentState))
        return;
    const Transform local = markerTransform(marker, point, angle, strokeWidth);
    const BoundedTransform exactLocal = exactMarkerLocalTransform(marker, point, angle, strokeWidth);
    renderInGroup(marker, local, exactLocal, parentState, [&](SVGRenderState& state) {
        const LengthContext lengths(marker);
        renderViewportContent(marker, marker, lengths.valueForLength(marker.markerWidth()),
                              lengths.valueForLength(marker.markerHeight()), state);
    });
}

}  // namespace pavrix_svg

namespace pavrix_svg_core {

PaintRecording recordDocument(pavrix_svg::Document& document) {
    using namespace pavrix_svg;
    PaintRecording recording;
    // Earlier document reasons end the call with an empty command list and no bounds.
    recording.image_vectorizer_origin = document.originFlag() != 0;
    recording.reasons = document.reasons();
    if (!recording.reasons.empty())
        return recording;

    SVGRootElement* root = document.rootElement(true);
    if (!root)
        return recording;
    checkSubtreeReferences(*root, document, recording);

    bool finiteBounds = true;
    if (recording.reasons.empty()) {
        root = document.rootElement(true);
        // Bounds are the root's paint bounding box mapped through the root's own local transform.
        const Rect bounds = root->localTransform().mapRect(root->paintBoundingBox());
        recording.bounds = {bounds.x, bounds.y, bounds.w, bounds.h};
        finiteBounds =
            std::all_of(recording.bounds.begin(), recording.bounds.end(), [](float v) { return std::isfinite(v); });
        installRenderHooks();
        // Nearly every element of artwork paints once; reserving that many commands spares the
        // regrowth that moves every recorded command again. The cap bounds what a document of
        // mostly non-painting elements can reserve in vain.
        constexpr std::size_t kMaxReservedCommands = std::size_t{1} << 17;
        // The reservation is elementSerial clamped below at zero and capped at 2^17 = 131072
        // commands.
        recording.commands.reserve(
            std::min(static_cast<std::size_t>(std::max(document.elementSerial(), 0)), kMaxReservedCommands));
        SVGRenderState rootState(nullptr, nullptr, Transform::Identity, RenderMode::Painting, Canvas::createNoop(),
                                 &recording);
        root->render(rootState);
        // The result outlives the call: give back a reservation mostly unused.
        if (recording.commands.capacity() > 2 * recording.commands.size())
            recording.commands.shrink_to_fit();
    }

    // Rendering reports through the document; the pre-pass reasons stay first.
    for (const std::string& reason : document.reasons())
        addUniqueReason(recording.reasons, reason);
    // The float layout overflowed somewhere even if every command came out finite.
    if (!finiteBounds)
        addUniqueReason(recording.reasons, "unsupported_input_precision");
    // A recording that stopped early is never complete, whoever noticed.
    if (recording.over_budget)
        addUniqueReason(recording.reasons, "unsupported_complexity");
    // Swapping with an empty vector frees the storage too, which clear alone would not do; any
    // reason means no commands are returned.
    if (!recording.reasons.empty())
        std::vector<PaintCommand>().swap(recording.commands);
    return recording;
}

}  // namespace pavrix_svg_core
