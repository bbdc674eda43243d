/*
 * Builds the SVGRenderState chain used during rendering. Each child state composes its parent's
 * float transform with its local one and, alongside it, an exact transform with linear and
 * translation error bounds. It also inherits the canvas, recording, suppression flag, tally and
 * depth. A root state owns a fresh RenderPassTally unless its parent records into the same
 * recording, so one pass shares a single budget. Helpers walk the parent chain to detect repeated
 * elements or markers and to report reasons and deferred capabilities to the element's document.
 */
#include "recorder/render_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "svg/dom/document.h"
#include "svg/dom/graphics_elements.h"
#include "svg/dom/svg_element.h"
#include "recorder/viewport_exact_transform.h"

namespace pavrix_svg {

namespace {

bool isExactIdentity(const Transform& t) noexcept {
    // NaN entries compare unequal, so they count as not identity.
    return t.a() == 1.0f && t.b() == 0.0f && t.c() == 0.0f && t.d() == 1.0f && t.e() == 0.0f && t.f() == 0.0f;
}

// True when any deferred capability of the element carries a non-empty reason.
bool hasDeferredReason(const SVGElement* element) noexcept {
    if (!element)
        return false;
    for (const auto& entry : deferredCapabilities(*element)) {
        if (!entry.second.reason.empty())
            return true;
    }
    return false;
}

// A marker state points to itself; any other state inherits its parent's markerState, linking
// marker states into the chain that markerChainContains walks.
const SVGRenderState* innermostMarkerState(const SVGRenderState& state, const SVGRenderState* parent) noexcept {
    if (state.element && state.element->id() == ElementID::Marker)
        return &state;
    return parent ? parent->markerState : nullptr;
}

}  // namespace

SVGBlendInfo::SVGBlendInfo(const SVGElement& element)
    : clipper(element.clipper), masker(element.masker), opacity(element.opacity), opacityExact(element.opacityExact) {}

SVGRenderState::SVGRenderState(const SVGElement* element_, const SVGRenderState& parent_,
                               const Transform& localTransform, RenderMode mode_)
    : SVGRenderState(element_, parent_, localTransform, boundedLocalTransform(element_, localTransform), mode_) {}

// The float transform is parent · local, so local acts on points first. The exact transform
// composes the parent's bounds with exactLocal, adding the errors of both.
SVGRenderState::SVGRenderState(const SVGElement* element_, const SVGRenderState& parent_,
                               const Transform& localTransform, const BoundedTransform& exactLocal, RenderMode mode_)
    : element(element_),
      parent(&parent_),
      transform(parent_.transform.multiplied(localTransform)),
      mode(mode_),
      canvas(parent_.canvas),
      recording(parent_.recording),
      suppressed(parent_.suppressed),
      tally(parent_.tally),
      depth(parent_.depth + 1),
      deferredOnChain(parent_.deferredOnChain || hasDeferredReason(element_)),
      markerState(innermostMarkerState(*this, &parent_)) {
    const BoundedTransform chain = composeBoundedTransforms(
        BoundedTransform{parent_.exactTransform, parent_.linearErrorBound, parent_.translationErrorBound}, exactLocal);
    exactTransform = chain.transform;
    linearErrorBound = chain.linearError;
    translationErrorBound = chain.translationError;
    transformOperationCount = chainTransformOperationCount(parent_.transformOperationCount, element_, localTransform);
}

// Root-level constructor: the device transform is taken as given, and depth starts at zero without
// a parent.
SVGRenderState::SVGRenderState(const SVGElement* element_, const SVGRenderState* parent_,
                               const Transform& deviceTransform, RenderMode mode_, std::shared_ptr<Canvas> canvas_,
                               pavrix_svg_core::PaintRecording* recording_)
    : element(element_),
      parent(parent_),
      transform(deviceTransform),
      mode(mode_),
      canvas(std::move(canvas_)),
      recording(recording_),
      exactTransform(toExactTransform(deviceTransform)) {
    transformOperationCount =
        chainTransformOperationCount(parent_ ? parent_->transformOperationCount : 0u, element_, deviceTransform);
    // Sharing the tally keeps marker budgets pass-wide. A state with a different recording gets
    // its own tally, which lives as long as that state.
    if (parent_ && parent_->recording == recording_) {
        tally = parent_->tally;
    } else {
        ownTally = std::make_unique<RenderPassTally>();
        tally = ownTally.get();
    }
    depth = parent_ ? parent_->depth + 1 : 0;
    deferredOnChain = (parent_ && parent_->deferredOnChain) || hasDeferredReason(element_);
    markerState = innermostMarkerState(*this, parent_);
}

bool isDisplayed(const SVGElement& element) noexcept {
    return element.display != 1;
}

bool isVisible(const SVGElement& element) noexcept {
    return element.visibility == 0;
}

ExactTransform toExactTransform(const Transform& t) noexcept {
    return ExactTransform{t.a(), t.b(), t.c(), t.d(), t.e(), t.f()};
}

namespace {

// exactLocalTransform; `kept` tells whether the float copy of a transform attribute stayed.
ExactTransform exactLocalTransformKept(const SVGElement* element, const Transform& local, bool& kept) {
    // kept ends true only when the element has a transform attribute and either its float copy
    // cannot be inverted or no exact parse is available; the widened float local is returned then.
    kept = false;
    const ExactTransform widened = toExactTransform(local);
    if (!element || !element->isGraphicsElement() || !hasAttribute(*element, PropertyID::Transform)) {
        return widened;
    }
    kept = true;
    const auto& graphics = static_cast<const SVGGraphicsElement&>(*element);
    ExactTransform inverse;
    ExactTransform parsed;
    if (!invertTransformExact(toExactTransform(graphics.transform().value()), inverse))
        return widened;
    if (element->exactTransform)
        parsed = *element->exactTransform;
    else if (!parseTransformExact(findAttribute(*element, PropertyID::Transform), parsed))
        return widened;
    kept = false;
    // Most elements' local transform is their attribute's float copy alone: the exact one then
    // replaces it whole, with no product to round.
    if (toExactTransform(graphics.transform().value()) == widened)
        return parsed;
    // Swap the float copy of the element's own transform inside `local` for the exact one.
    ExactTransform result;
    multiplyTransformExact(result, inverse, widened);
    multiplyTransformExact(result, parsed, result);
    return result;
}

}  // namespace

ExactTransform exactLocalTransform(const SVGElement* element, const Transform& local) {
    bool kept = false;
    return exactLocalTransformKept(element, local, kept);
}

BoundedTransform boundedLocalTransform(const SVGElement* element, const Transform& local) {
    // svg and use elements take their exact transform and bounds from the viewport computation.
    if (element && (element->id() == ElementID::Svg || element->id() == ElementID::Use))
        return exactViewportLocalTransform(*element, local);
    bool kept = false;
    const ExactTransform exact = exactLocalTransformKept(element, local, kept);
    // When the float copy stayed, the element's recorded precision errors become the bounds; an
    // exact replacement carries zero error.
    if (kept) {
        // The attribute's float copy stayed: the audit bounds how far it lies from the text.
        return BoundedTransform{exact, element->transformLinearPrecisionError,
                                element->transformTranslationPrecisionError};
    }
    return BoundedTransform{exact, 0.0, 0.0};
}

// Adds the element's operation count to its parent's. A non-identity local transform with no
// counted operations, such as a viewport or marker placement, counts as one, so parent 5, own 0,
// non-identity gives 6. The sum saturates at the uint32 maximum.
std::uint32_t chainTransformOperationCount(std::uint32_t parentCount, const SVGElement* element,
                                           const Transform& local) noexcept {
    const std::uint32_t own = element ? element->transformOperationCount : 0u;
    std::uint64_t sum = std::uint64_t{parentCount} + own;
    if (!isExactIdentity(local) && own == 0)
        sum += 1;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(sum, kMax));
}

bool stateChainContains(const SVGRenderState& state, const SVGElement* element) noexcept {
    for (const SVGRenderState* s = &state; s; s = s->parent) {
        if (s->element == element)
            return true;
    }
    return false;
}

bool markerChainContains(const SVGRenderState& state, const SVGElement* marker) noexcept {
    // Only marker states are visited, stepping from each to its parent's innermost marker state.
    for (const SVGRenderState* s = state.markerState; s; s = s->parent ? s->parent->markerState : nullptr) {
        if (s->element == marker)
            return true;
    }
    return false;
}

void reportRenderReason(const SVGRenderState& state, std::string_view reason) {
    reportRenderReason(state, reason, state.element);
}

// Without a recording or an element nothing is reported. Otherwise the reason goes to the
// element's document, where recordDocument collects it afterwards.
void reportRenderReason(const SVGRenderState& state, std::string_view reason, const SVGElement* element) {
    if (!state.recording || !element)
        return;
    element->document().addReason(reason);
}

// Returns false when not recording or already suppressed, and true at once when no ancestor has a
// deferred reason. Otherwise every non-empty reason on every ancestor is reported, and this state
// is suppressed, so child states built from it inherit the suppression; it then returns false.
bool reportDeferredCapabilities(SVGRenderState& state) {
    if (!state.recording || state.suppressed)
        return false;
    if (!state.deferredOnChain)
        return true;
    for (const SVGRenderState* s = &state; s; s = s->parent) {
        if (!s->element)
            continue;
        for (const auto& [name, capability] : deferredCapabilities(*s->element)) {
            if (capability.reason.empty())
                continue;
            s->element->document().addReason(capability.reason);
            state.suppressed = true;
        }
    }
    return !state.suppressed;
}

}  // namespace pavrix_svg
