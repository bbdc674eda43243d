/*
 * Computes each element's style state (paint, opacity, stroke, text, visibility and reference
 * properties) from its attributes and its parent's state. The child constructor copies inherited
 * properties from the parent, resets the others, then calls applyAttributes. applyAttributes makes
 * two passes over the attributes: color first, so that currentColor resolves against this
 * element's colour, then every other presentation attribute. An "inherit" value goes to
 * takeParentValue, which restores only the reset properties. Floats are kept alongside double
 * readings, alpha classes and the source text of stroke values. Helpers parse keywords, url
 * references, paints, colours (through plutovg), opacities and dash arrays.
 */
#include "svg/dom/layout_state.h"
#include "svg/lexical/ascii.h"

#include <plutovg.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "svg/dom/svg_element.h"

namespace pavrix_svg {

namespace {

// The default for stop-color and the failed-fill fallback: alpha 0xff with zero RGB.
constexpr std::uint32_t kOpaqueBlack = 0xff000000u;

// One entry of a keyword table; several names may share a value, so a table can fold many keywords
// into a few classes.
struct Keyword {
    std::string_view name;
    std::uint8_t value;
};

constexpr Keyword kDisplay[] = {{"inline", 0}, {"none", 1}};
constexpr Keyword kVisibility[] = {{"visible", 0}, {"hidden", 1}, {"collapse", 2}};
constexpr Keyword kOverflow[] = {{"visible", 0}, {"hidden", 1}};
constexpr Keyword kPointerEvents[] = {{"none", 0},          {"auto", 1},        {"stroke", 2},
                                      {"fill", 3},          {"painted", 4},     {"visible", 5},
                                      {"visibleStroke", 6}, {"visibleFill", 7}, {"visiblePainted", 8},
                                      {"bounding-box", 9},  {"all", 10}};
// Font weight folds into a bold flag: 1 for bold, bolder and 600 to 900, and 0 otherwise. bolder
// and lighter do not look at the parent's weight.
constexpr Keyword kFontWeight[] = {{"normal", 0}, {"bold", 1}, {"bolder", 1}, {"lighter", 0}, {"100", 0},
                                   {"200", 0},    {"300", 0},  {"400", 0},    {"500", 0},     {"600", 1},
                                   {"700", 1},    {"800", 1},  {"900", 1}};
constexpr Keyword kFontStyle[] = {{"normal", 0}, {"italic", 1}, {"oblique", 1}};
constexpr Keyword kAlignmentBaseline[] = {
    {"auto", 0},        {"baseline", 1},   {"before-edge", 2}, {"text-before-edge", 3},
    {"middle", 4},      {"central", 5},    {"after-edge", 6},  {"text-after-edge", 7},
    {"ideographic", 8}, {"alphabetic", 9}, {"hanging", 10},    {"mathematical", 11}};
constexpr Keyword kDominantBaseline[] = {{"auto", 0},       {"use-script", 1},       {"no-change", 2},
                                         {"reset-size", 3}, {"ideographic", 4},      {"alphabetic", 5},
                                         {"hanging", 6},    {"mathematical", 7},     {"central", 8},
                                         {"middle", 9},     {"text-after-edge", 10}, {"text-before-edge", 11}};
constexpr Keyword kDirection[] = {{"ltr", 0}, {"rtl", 1}};
// Writing mode folds into 0 for horizontal and 1 for vertical, the older two-letter forms
// included.
constexpr Keyword kWritingMode[] = {
    {"horizontal-tb", 0}, {"vertical-rl", 1}, {"vertical-lr", 1}, {"lr-tb", 0}, {"lr", 0},
    {"rl-tb", 0},         {"rl", 0},          {"tb-rl", 1},       {"tb", 1}};
constexpr Keyword kTextOrientation[] = {{"mixed", 0}, {"upright", 1}};
constexpr Keyword kTextAnchor[] = {{"start", 0}, {"middle", 1}, {"end", 2}};
// White space folds into 1 for the values that keep spaces (preserve, pre, pre-wrap) and 0 for the
// rest.
constexpr Keyword kWhiteSpace[] = {{"default", 0},  {"preserve", 1}, {"normal", 0}, {"nowrap", 0},
                                   {"pre-line", 0}, {"pre-wrap", 1}, {"pre", 1}};
constexpr Keyword kMaskType[] = {{"luminance", 0}, {"alpha", 1}};
constexpr Keyword kVectorEffect[] = {{"none", 0}, {"non-scaling-stroke", 1}};
constexpr Keyword kFillRule[] = {{"nonzero", 0}, {"evenodd", 1}};
constexpr Keyword kLineCap[] = {{"butt", 0}, {"round", 1}, {"square", 2}};
constexpr Keyword kLineJoin[] = {{"miter", 0}, {"round", 1}, {"bevel", 2}};

// CSS reads keywords in any ASCII case.
template <std::size_t N>
std::uint8_t lookup(const Keyword (&table)[N], std::string_view value, std::uint8_t fallback) noexcept {
    // Linear scan, first match wins; the tables hold at most thirteen entries.
    for (const Keyword& keyword : table) {
        if (equalsIgnoreAsciiCase(keyword.name, value))
            return keyword.value;
    }
    // An unknown keyword, the empty string included, yields the caller's fallback.
    return fallback;
}

// A prefix test, so that "currentColor" followed by other text is caught and sent to the default
// colour rather than to the colour parser.
bool startsWithCurrentColor(std::string_view value) noexcept {
    constexpr std::string_view kCurrentColor = "currentColor";
    return value.size() >= kCurrentColor.size() &&
           equalsIgnoreAsciiCase(value.substr(0, kCurrentColor.size()), kCurrentColor);
}

bool isCurrentColor(std::string_view value) noexcept {
    return equalsIgnoreAsciiCase(value, "currentColor");
}

bool isInherit(std::string_view value) noexcept {
    return equalsIgnoreAsciiCase(value, "inherit");
}

// The colour parser's reading of a whole value.
struct ColorReading {
    std::uint32_t argb = 0;
    float alpha = 0.0f;
    bool whole = false;
};

ColorReading readColor(std::string_view text) noexcept {
    ColorReading reading;
    // plutovg takes an int length; longer text cannot be one colour anyway.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return reading;
    plutovg_color_t color{0.0f, 0.0f, 0.0f, 0.0f};
    const int length = static_cast<int>(text.size());
    // The count the parser reports must equal the whole length; trailing text after a valid colour
    // makes the reading fail.
    const int consumed = plutovg_color_parse(&color, text.data(), length);
    if (consumed != length)
        return reading;
    // Both the packed colour and the float alpha are kept, the latter for alpha classification.
    reading.argb = plutovg_color_to_argb32(&color);
    reading.alpha = color.a;
    reading.whole = true;
    return reading;
}

// readNumber, an optional "%" (divides by 100), nothing else; clamped to [0, 1]. 1 otherwise.
float readOpacity(std::string_view text) noexcept {
    // readNumber consumes the number from `text`, so what is left is checked for "%" and then must
    // be empty. For example, "50%" gives 0.5, "1.5" gives 1 after clamping, and "0.5x" gives 1.
    float value = 0.0f;
    if (!readNumber(text, value))
        return 1.0f;
    if (!text.empty() && text.front() == '%') {
        value /= 100.0f;
        text.remove_prefix(1);
    }
    if (!text.empty())
        return 1.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

// A url reference followed by nothing; empty otherwise.
std::string_view readReferenceId(std::string_view value) noexcept {
    // parseUrlReference advances `value` past the reference, so "url(#a) red" leaves text behind
    // and yields an empty id.
    std::string_view id;
    if (!parseUrlReference(value, id) || !value.empty())
        return {};
    return id;
}

// Elements that set up a viewport hide what overflows it, except the root; every other element
// starts visible, which is what "inherit" passes on to a child.
std::uint8_t initialOverflow(const SVGElement* element) noexcept {
    // The root element, and a state with no element, start visible.
    if (element == nullptr || element->parent() == nullptr)
        return 0;
    switch (element->id()) {
    case ElementID::Svg:
    case ElementID::Symbol:
    case ElementID::Image:
    case ElementID::Marker:
    case ElementID::Pattern:
        // Elements that set up a viewport (svg, symbol, image, marker, pattern) start hidden when
        // not the root.
        return layout_keyword::kOverflowHidden;
    default:
        return 0;
    }
}

}  // namespace

// Maps a keyword property to its small class number. pointer-events falls back to 1 (auto); every
// other property falls back to 0, as do properties with no table.
std::uint8_t keywordValue(PropertyID property, std::string_view value) noexcept {
    switch (property) {
    case PropertyID::Display:
        return lookup(kDisplay, value, 0);
    case PropertyID::Visibility:
        return lookup(kVisibility, value, 0);
    case PropertyID::Overflow:
        return lookup(kOverflow, value, 0);
    case PropertyID::PointerEvents:
        return lookup(kPointerEvents, value, 1);
    case PropertyID::FontWeight:
        return lookup(kFontWeight, value, 0);
    case PropertyID::FontStyle:
        return lookup(kFontStyle, value, 0);
    case PropertyID::AlignmentBaseline:
        return lookup(kAlignmentBaseline, value, 0);
    case PropertyID::DominantBaseline:
        return lookup(kDominantBaseline, value, 0);
    case PropertyID::Direction:
        return lookup(kDirection, value, 0);
    case PropertyID::WritingMode:
        return lookup(kWritingMode, value, 0);
    case PropertyID::TextOrientation:
        return lookup(kTextOrientation, value, 0);
    case PropertyID::TextAnchor:
        return lookup(kTextAnchor, value, 0);
    case PropertyID::WhiteSpace:
        return lookup(kWhiteSpace, value, 0);
    case PropertyID::MaskType:
        return lookup(kMaskType, value, 0);
    case PropertyID::VectorEffect:
        return lookup(kVectorEffect, value, 0);
    case PropertyID::FillRule:
    // clip-rule takes the same keywords and numbers as fill-rule.
    case PropertyID::ClipRule:
        return lookup(kFillRule, value, 0);
    case PropertyID::StrokeLinecap:
        return lookup(kLineCap, value, 0);
    case PropertyID::StrokeLinejoin:
        return lookup(kLineJoin, value, 0);
    default:
        return 0;
    }
}

// Reads url(#id), url('#id') or url("#id"). On success, `id` views the source text and `value` is
// advanced past the ")"; on failure neither is written. For example, "url( #a )x" gives id "a" and
// leaves "x".
bool parseUrlReference(std::string_view& value, std::string_view& id) noexcept {
    std::string_view text = value;
    // The function name is read in any case, as CSS does; the id is not.
    if (!equalsIgnoreAsciiCase(text.substr(0, 3), "url"))
        return false;
    text.remove_prefix(3);
    skipSvgWhitespace(text);
    if (text.empty() || text.front() != '(')
        return false;
    text.remove_prefix(1);
    skipSvgWhitespace(text);
    if (text.empty())
        return false;
    std::string_view found;
    if (text.front() == '#') {
        text.remove_prefix(1);
        // Unquoted form: the id runs to the first ")".
        const std::size_t close = text.find(')');
        if (close == std::string_view::npos)
            return false;
        found = text.substr(0, close);
        // White space before the ")" belongs to the url's syntax, not to the id.
        while (!found.empty() && isSvgWhitespace(found.back()))
            found.remove_suffix(1);
        // The ")" is kept so the shared check below consumes it.
        text.remove_prefix(close);
    } else if (text.front() == '\'' || text.front() == '"') {
        const char quote = text.front();
        text.remove_prefix(1);
        // Quoted form: the text must start with "#", the id runs to the matching quote, and white
        // space after the quote is skipped before the ")".
        if (text.empty() || text.front() != '#')
            return false;
        text.remove_prefix(1);
        const std::size_t end = text.find(quote);
        if (end == std::string_view::npos)
            return false;
        found = text.substr(0, end);
        text.remove_prefix(end + 1);
        skipSvgWhitespace(text);
    } else {
        return false;
    }
    if (text.empty() || text.front() != ')')
        return false;
    text.remove_prefix(1);
    id = found;
    value = text;
    return true;
}

// "none" gives 0, fully transparent. Exactly "currentColor" gives the state's colour. currentColor
// with trailing text, or any text that is not one whole colour, gives the default.
std::uint32_t parseColorOrDefault(std::string_view value, const SVGLayoutState& state,
                                  std::uint32_t defaultColor) noexcept {
    if (equalsIgnoreAsciiCase(value, "none"))
        return 0;
    if (startsWithCurrentColor(value))
        return isCurrentColor(value) ? state.color : defaultColor;
    const ColorReading reading = readColor(value);
    return reading.whole ? reading.argb : defaultColor;
}

// A url paint may carry a fallback colour after it: "url(#g)" alone has colour 0, while "url(#g)
// red" has red. Only a non-url paint can carry the currentColor flag, which lets a child
// re-resolve it against its own colour.
LayoutPaint parsePaint(std::string_view value, const SVGLayoutState& state, std::uint32_t fallbackColor) noexcept {
    std::string_view rest = value;
    std::string_view id;
    if (parseUrlReference(rest, id)) {
        rest = trimSvgWhitespace(rest);
        if (rest.empty())
            return {id, 0};
        return {id, parseColorOrDefault(rest, state, fallbackColor)};
    }
    return {{}, parseColorOrDefault(value, state, fallbackColor), isCurrentColor(value)};
}

AlphaClass paintAlphaClass(std::string_view value, const SVGLayoutState& state) noexcept {
    const std::string_view trimmed = trimSvgWhitespace(value);
    const ColorAlphaClass decided = classifyColorAlpha(trimmed, state.colorAlphaClass);
    if (decided.known)
        return decided.alpha;
    const ColorReading reading = readColor(trimmed);
    if (!reading.whole)
        return {0, 0};
    const float alpha = reading.alpha;
    return {static_cast<std::uint8_t>(alpha <= 0.0f ? 1 : 0),
            static_cast<std::uint8_t>(alpha > 0.0f && alpha < 1.0f ? 1 : 0)};
}

double paintAlphaExact(std::string_view value, const SVGLayoutState& state) noexcept {
    const std::string_view trimmed = trimSvgWhitespace(value);
    // currentColor takes the state's exact colour alpha, which is this element's own after the
    // first pass of applyAttributes.
    if (isCurrentColor(trimmed))
        return state.colorAlphaExact;
    const ColorReading reading = readColor(trimmed);
    // parseColorAlpha gets the text together with whether plutovg read it whole and plutovg's
    // float alpha.
    return parseColorAlpha(trimmed, reading.whole, static_cast<double>(reading.alpha));
}

// Items are separated by commas or white space. Any item that is not a non-negative length empties
// the whole list, so "5 -3" gives no dashes, while "5, 3" gives [5, 3].
std::vector<Length> parseDashArray(std::string_view value) {
    std::vector<Length> lengths;
    if (equalsIgnoreAsciiCase(value, "none"))
        return lengths;
    std::string_view text = value;
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != ',' && !isSvgWhitespace(text[end]))
            ++end;
        if (end == 0)
            break;  // a second comma: the list ends here
        Length length;
        if (!parseLength(text.substr(0, end), length.value, length.unit, LengthNegativeMode::Forbid))
            return {};
        lengths.push_back(length);
        text.remove_prefix(end);
        skipWhitespaceAndComma(text);
    }
    return lengths;
}

SVGLayoutState::SVGLayoutState(RootParentTag) noexcept {
    // Static, so the pointer stays valid for every root state and every descendant that shares it;
    // the dash array is never null.
    static const std::vector<Length> kNoDashes;
    m_strokeDasharray = &kNoDashes;
}

SVGLayoutState initLayoutState() {
    return SVGLayoutState(SVGLayoutState::RootParentTag{});
}

// Inherited properties are copied from the parent. Reset ones start at their initial values:
// opacity and stop opacity 1, stop colour opaque black, baseline, display 0, overflow per element
// kind, mask type and vector effect 0. The dash array pointer is shared with the parent until this
// element sets its own.
SVGLayoutState::SVGLayoutState(const SVGLayoutState& parentState, SVGElement* owner)
    : parent(&parentState),
      element(owner),
      fill(parentState.fill),
      stroke(parentState.stroke),
      color(parentState.color),
      stopColor(kOpaqueBlack),
      opacity(1.0f),
      fillOpacity(parentState.fillOpacity),
      strokeOpacity(parentState.strokeOpacity),
      opacityExact(1.0),
      colorAlphaExact(parentState.colorAlphaExact),
      fillAlphaExact(parentState.fillAlphaExact),
      strokeAlphaExact(parentState.strokeAlphaExact),
      fillOpacityExact(parentState.fillOpacityExact),
      strokeOpacityExact(parentState.strokeOpacityExact),
      fillAlphaClass(parentState.fillAlphaClass),
      strokeAlphaClass(parentState.strokeAlphaClass),
      colorAlphaClass(parentState.colorAlphaClass),
      fillOpacityAlphaClass(parentState.fillOpacityAlphaClass),
      strokeOpacityAlphaClass(parentState.strokeOpacityAlphaClass),
      stopOpacity(1.0f),
      miterLimit(parentState.miterLimit),
      miterLimitText(parentState.miterLimitText),
      fontSize(parentState.fontSize),
      letterSpacing(parentState.letterSpacing),
      wordSpacing(parentState.wordSpacing),
      baselineShiftKind(layout_keyword::kBaselineShiftBaseline),
      baselineShift(0.0f, LengthUnit::None),
      strokeWidth(parentState.strokeWidth),
      strokeWidthText(parentState.strokeWidthText),
      strokeDashoffset(parentState.strokeDashoffset),
      strokeDashoffsetText(parentState.strokeDashoffsetText),
      strokeDasharrayText(parentState.strokeDasharrayText),
      lineCap(parentState.lineCap),
      lineJoin(parentState.lineJoin),
      fillRule(parentState.fillRule),
      clipRule(parentState.clipRule),
      fontBold(parentState.fontBold),
      fontItalic(parentState.fontItalic),
      alignmentBaseline(0),
      dominantBaseline(parentState.dominantBaseline),
      textAnchor(parentState.textAnchor),
      whiteSpace(parentState.whiteSpace),
      writingMode(parentState.writingMode),
      textOrientation(parentState.textOrientation),
      direction(parentState.direction),
      display(0),
      visibility(parentState.visibility),
      overflow(initialOverflow(owner)),
      pointerEvents(parentState.pointerEvents),
      maskType(0),
      vectorEffect(0),
      markerStartId(parentState.markerStartId),
      markerMidId(parentState.markerMidId),
      markerEndId(parentState.markerEndId),
      fontFamily(parentState.fontFamily),
      m_strokeDasharray(parentState.m_strokeDasharray) {
    // Without an owner the state keeps the parent's values and reads no attributes.
    if (owner != nullptr)
        applyAttributes();
}

void SVGLayoutState::applyAttributes() {
    const AttributeList& attributes = element->attributes();

    // color first: currentColor elsewhere on this element refers to the element's own colour.
    for (const Attribute& attribute : attributes) {
        if (attribute.id != PropertyID::Color)
            continue;
        const std::string_view value = trimSvgWhitespace(attribute.value);
        // An empty or "inherit" colour leaves the copied parent colour in place.
        if (value.empty() || isInherit(value))
            continue;
        // Both alpha fields are computed before `color` changes, so a color="currentColor" here
        // refers to the parent's colour still held in the state.
        colorAlphaClass = paintAlphaClass(value, *this);
        colorAlphaExact = paintAlphaExact(value, *this);
        // Any currentColor form keeps the inherited colour, and a text that is not one whole
        // colour leaves it too.
        if (!startsWithCurrentColor(value)) {
            const ColorReading reading = readColor(value);
            if (reading.whole)
                color = reading.argb;
        }
    }

    // An inherited currentColor paint takes this element's colour.
    if (fill.isCurrentColor) {
        fill.color = color;
        fillAlphaExact = colorAlphaExact;
        fillAlphaClass = colorAlphaClass;
    }
    if (stroke.isCurrentColor) {
        stroke.color = color;
        strokeAlphaExact = colorAlphaExact;
        strokeAlphaClass = colorAlphaClass;
    }

    for (const Attribute& attribute : attributes) {
        const std::string_view value = trimSvgWhitespace(attribute.value);
        // "inherit" is tested before emptiness and is handled for every property; only reset
        // properties actually change.
        if (isInherit(value)) {
            takeParentValue(attribute.id);
            continue;
        }
        if (value.empty())
            continue;
        switch (attribute.id) {
        case PropertyID::Fill:
        case PropertyID::Stroke: {
            const bool isFill = attribute.id == PropertyID::Fill;
            (isFill ? fill : stroke) = parsePaint(value, *this, isFill ? kOpaqueBlack : 0u);
            // "none" is forced to an exact alpha of 0 and the class {1, 0}, fully transparent.
            const bool none = equalsIgnoreAsciiCase(value, "none");
            (isFill ? fillAlphaExact : strokeAlphaExact) = none ? 0.0 : paintAlphaExact(value, *this);
            (isFill ? fillAlphaClass : strokeAlphaClass) = none ? AlphaClass{1, 0} : paintAlphaClass(value, *this);
            break;
        }
        case PropertyID::Opacity:
            opacity = readOpacity(value);
            // The float and the exact reading come from the same text, so both sides see one
            // value.
            opacityExact = parseOpacityExact(value, true, 1.0);
            break;
        case PropertyID::FillOpacity:
            fillOpacity = readOpacity(value);
            fillOpacityExact = parseOpacityExact(value, true, 1.0);
            fillOpacityAlphaClass = classifyAlphaNumber(value);
            break;
        case PropertyID::StrokeOpacity:
            strokeOpacity = readOpacity(value);
            strokeOpacityExact = parseOpacityExact(value, true, 1.0);
            strokeOpacityAlphaClass = classifyAlphaNumber(value);
            break;
        case PropertyID::StopOpacity:
            stopOpacity = readOpacity(value);
            break;
        case PropertyID::StopColor:
            // Exactly currentColor takes this element's colour, already set by the first pass.
            // currentColor with trailing text, or any text that does not parse, gives opaque
            // black.
            if (isCurrentColor(value)) {
                stopColor = color;
            } else if (startsWithCurrentColor(value)) {
                stopColor = kOpaqueBlack;
            } else {
                const ColorReading reading = readColor(value);
                stopColor = reading.whole ? reading.argb : kOpaqueBlack;
            }
            break;
        // The source text goes with each stroke value for the exact re-reading; when the
        // float reading fails, the text of the fallback goes with it instead, so that the
        // two sides never disagree (an exact "-1" beside a float 1).
        case PropertyID::StrokeWidth:
            // LengthNegativeMode::Forbid sends a negative width to the fallback of 1.
            if (parseLength(value, strokeWidth.value, strokeWidth.unit, LengthNegativeMode::Forbid)) {
                strokeWidthText = value;
            } else {
                strokeWidth = Length(1.0f, LengthUnit::None);
                strokeWidthText = "1";
            }
            break;
        case PropertyID::StrokeDashoffset:
            // Unlike the width, a negative dash offset is accepted.
            if (parseLength(value, strokeDashoffset.value, strokeDashoffset.unit, LengthNegativeMode::Allow)) {
                strokeDashoffsetText = value;
            } else {
                strokeDashoffset = Length(0.0f, LengthUnit::None);
                strokeDashoffsetText = "0";
            }
            break;
        case PropertyID::StrokeMiterlimit: {
            std::string_view text = value;
            float number = 0.0f;
            // Only a bare number counts: a unit or trailing text sends the limit to the fallback
            // of 4.
            if (readNumber(text, number) && text.empty()) {
                miterLimit = number;
                miterLimitText = value;
            } else {
                miterLimit = 4.0f;
                miterLimitText = "4";
            }
            break;
        }
        case PropertyID::StrokeDasharray:
            // The vector is owned by this state, and children copy the pointer to it, so it must
            // outlive the states built from this one.
            m_ownDasharray = parseDashArray(value);
            m_strokeDasharray = &m_ownDasharray;
            // "none" covers both an explicit none and a list that failed to parse, since either
            // leaves the vector empty.
            strokeDasharrayText = m_ownDasharray.empty() ? std::string_view("none") : value;
            break;
        case PropertyID::FontSize: {
            Length size;
            // An invalid or negative size falls back to 12.
            if (!parseLength(value, size.value, size.unit, LengthNegativeMode::Forbid)) {
                fontSize = 12.0f;
                break;
            }
            // Relative sizes scale the parent's computed size; parent is set whenever the
            // constructor calls applyAttributes. With a parent size of 16, "150%" gives 24, "2em"
            // gives 32 and "2ex" gives 16.
            const float inherited = parent->fontSize;
            switch (size.unit) {
            case LengthUnit::Percent:
                fontSize = size.value * inherited / 100.0f;
                break;
            case LengthUnit::Em:
                fontSize = size.value * inherited;
                break;
            case LengthUnit::Ex:
                fontSize = size.value * inherited * 0.5f;
                break;
            default:
                fontSize = size.value;
                break;
            }
            // A relative size can overflow the float range; every em and ex length below
            // would follow it to infinity.
            if (!std::isfinite(fontSize))
                fontSize = 12.0f;
            break;
        }
        case PropertyID::LetterSpacing:
        case PropertyID::WordSpacing: {
            Length& target = attribute.id == PropertyID::LetterSpacing ? letterSpacing : wordSpacing;
            // "normal" and any text that is not a length both give 0.
            if (equalsIgnoreAsciiCase(value, "normal") ||
                !parseLength(value, target.value, target.unit, LengthNegativeMode::Allow))
                target = Length(0.0f, LengthUnit::None);
            break;
        }
        case PropertyID::BaselineShift:
            if (equalsIgnoreAsciiCase(value, "baseline")) {
                baselineShiftKind = layout_keyword::kBaselineShiftBaseline;
            } else if (equalsIgnoreAsciiCase(value, "sub")) {
                baselineShiftKind = layout_keyword::kBaselineShiftSub;
            } else if (equalsIgnoreAsciiCase(value, "super")) {
                baselineShiftKind = layout_keyword::kBaselineShiftSuper;
            } else {
                // Any other text counts as a length shift; if it does not parse, the shift is 0 of
                // no unit, still with the length kind.
                baselineShiftKind = layout_keyword::kBaselineShiftLength;
                if (!parseLength(value, baselineShift.value, baselineShift.unit, LengthNegativeMode::Allow))
                    baselineShift = Length(0.0f, LengthUnit::None);
            }
            break;
        case PropertyID::ClipPath:
            // Anything but a lone url reference, "none" included, gives an empty id and so no
            // reference.
            clipPathId = readReferenceId(value);
            break;
        case PropertyID::Mask:
            maskId = readReferenceId(value);
            break;
        case PropertyID::MarkerStart:
            markerStartId = readReferenceId(value);
            break;
        case PropertyID::MarkerMid:
            markerMidId = readReferenceId(value);
            break;
        case PropertyID::MarkerEnd:
            markerEndId = readReferenceId(value);
            break;
        case PropertyID::FontFamily:
            // The trimmed text is kept as a view into the element's attribute storage, not parsed.
            fontFamily = value;
            break;
        case PropertyID::Display:
            // The keyword properties below store class numbers from keywordValue; an unknown
            // keyword takes that table's fallback.
            display = keywordValue(attribute.id, value);
            break;
        case PropertyID::Visibility:
            visibility = keywordValue(attribute.id, value);
            break;
        case PropertyID::Overflow:
            overflow = keywordValue(attribute.id, value);
            break;
        case PropertyID::PointerEvents:
            pointerEvents = keywordValue(attribute.id, value);
            break;
        case PropertyID::FontWeight:
            fontBold = keywordValue(attribute.id, value);
            break;
        case PropertyID::FontStyle:
            fontItalic = keywordValue(attribute.id, value);
            break;
        case PropertyID::AlignmentBaseline:
            alignmentBaseline = keywordValue(attribute.id, value);
            break;
        case PropertyID::DominantBaseline:
            dominantBaseline = keywordValue(attribute.id, value);
            break;
        case PropertyID::Direction:
            direction = keywordValue(attribute.id, value);
            break;
        case PropertyID::WritingMode:
            writingMode = keywordValue(attribute.id, value);
            break;
        case PropertyID::TextOrientation:
            textOrientation = keywordValue(attribute.id, value);
            break;
        case PropertyID::TextAnchor:
            textAnchor = keywordValue(attribute.id, value);
            break;
        case PropertyID::WhiteSpace:
            whiteSpace = keywordValue(attribute.id, value);
            break;
        case PropertyID::MaskType:
            maskType = keywordValue(attribute.id, value);
            break;
        case PropertyID::VectorEffect:
            vectorEffect = keywordValue(attribute.id, value);
            break;
        case PropertyID::FillRule:
            fillRule = keywordValue(attribute.id, value);
            break;
        case PropertyID::ClipRule:
            clipRule = keywordValue(attribute.id, value);
            break;
        case PropertyID::StrokeLinecap:
            lineCap = keywordValue(attribute.id, value);
            break;
        case PropertyID::StrokeLinejoin:
            lineJoin = keywordValue(attribute.id, value);
            break;
        default:
            break;
        }
    }
}

// parent is set whenever an attribute reads "inherit", since this runs only from applyAttributes.
void SVGLayoutState::takeParentValue(PropertyID property) noexcept {
    // Inherited properties already hold the parent's value (an inherited currentColor paint
    // taken with this element's colour); only the reset ones need it back.
    switch (property) {
    case PropertyID::Opacity:
        opacity = parent->opacity;
        opacityExact = parent->opacityExact;
        break;
    case PropertyID::StopColor:
        stopColor = parent->stopColor;
        break;
    case PropertyID::StopOpacity:
        stopOpacity = parent->stopOpacity;
        break;
    case PropertyID::BaselineShift:
        baselineShiftKind = parent->baselineShiftKind;
        baselineShift = parent->baselineShift;
        break;
    case PropertyID::AlignmentBaseline:
        alignmentBaseline = parent->alignmentBaseline;
        break;
    case PropertyID::Display:
        display = parent->display;
        break;
    case PropertyID::Overflow:
        overflow = parent->overflow;
        break;
    case PropertyID::MaskType:
        maskType = parent->maskType;
        break;
    case PropertyID::VectorEffect:
        vectorEffect = parent->vectorEffect;
        break;
    case PropertyID::ClipPath:
        clipPathId = parent->clipPathId;
        break;
    case PropertyID::Mask:
        maskId = parent->maskId;
        break;
    // Inherited properties, and any property not listed, keep the value the constructor copied
    // from the parent.
    default:
        break;
    }
}

}  // namespace pavrix_svg
