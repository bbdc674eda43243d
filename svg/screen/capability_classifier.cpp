/*
 * Decides whether one SVG attribute or CSS declaration can be handled, and if not, which reason
 * code refuses it. checkAttributeCapability runs a fixed sequence of checks on the name and the
 * trimmed value and returns at the first refusal. If every check passes, it returns an empty
 * reason plus a flag that is set when the value still has to go through the colour parser. The
 * helpers in the anonymous namespace recognise url( references, keyword sets, lengths, dash arrays
 * and opacities, reading numbers with readNumber. The public name-only predicates say which names
 * may be deferred and which names must have their numbers kept within the float range.
 */
#include "svg/screen/capability_classifier.h"

#include "svg/lexical/ascii.h"

#include "svg/exact/alpha_classification.h"
#include "svg/lexical/number_readers.h"
#include "svg/dom/property_id.h"

#include <array>
#include <cstdint>

namespace pavrix_svg {

namespace {

using namespace std::string_view_literals;

// Exact, case-sensitive match by linear scan, used for attribute names and units; property values
// go through isKeywordIn instead.
template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) noexcept {
    for (std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// Property values: CSS reads keywords in any ASCII case.
template <std::size_t N>
bool isKeywordIn(std::string_view value, const std::array<std::string_view, N>& keywords) noexcept {
    for (std::string_view keyword : keywords)
        if (equalsIgnoreAsciiCase(value, keyword))
            return true;
    return false;
}

// One keyword compared in any ASCII case, so "NONE" and "None" both match "none".
bool isKeyword(std::string_view value, std::string_view keyword) noexcept {
    return equalsIgnoreAsciiCase(value, keyword);
}

// Both spellings are matched exactly, so "HREF" is not treated as an href.
bool isHrefName(std::string_view name) noexcept {
    return name == "href" || name == "xlink:href";
}

// Where the first "url(" (letters in either case) starts, or npos.
std::size_t findUrlOpening(std::string_view value) noexcept {
    // Every opening ends with "(", which most values (path data above all) lack: searching for it
    // first passes over long values at memchr speed.
    for (std::size_t paren = value.find('(', 3); paren != std::string_view::npos; paren = value.find('(', paren + 1)) {
        // The search starts at index 3, so paren is at least 3 and i cannot underflow. For
        // "fill:url(#a)" the "(" is at 8 and the letters are checked from index 5.
        const std::size_t i = paren - 3;
        if (asciiLower(value[i]) == 'u' && asciiLower(value[i + 1]) == 'r' && asciiLower(value[i + 2]) == 'l')
            return i;
    }
    return std::string_view::npos;
}

enum class UrlScan { none, local, external };

// Only the first url( is classified. White space and quote characters after "(" are skipped, and
// the next character decides. For "url( 'a.png')" that character is 'a', so the value is external.
// For "url(#a)" it is "#", so the value is local.
UrlScan scanUrl(std::string_view value) noexcept {
    const std::size_t at = findUrlOpening(value);
    if (at == std::string_view::npos)
        return UrlScan::none;
    std::size_t i = at + 4;
    while (i < value.size() && (isSvgWhitespace(value[i]) || value[i] == '\'' || value[i] == '"'))
        ++i;
    // A value that ends right after the skipped characters, such as "url(", counts as local rather
    // than external.
    if (i < value.size() && value[i] != '#')
        return UrlScan::external;
    return UrlScan::local;
}

// "none", or url( [ws] [quote] "#" id [quote] [ws] ) on the trimmed value.
bool isNoneOrLocalClipReference(std::string_view value) noexcept {
    const std::string_view v = trimSvgWhitespace(value);
    if (isKeyword(v, "none"))
        return true;
    // substr clips short values, so "ur" simply fails the comparison and never reads out of range.
    if (!isKeyword(v.substr(0, 3), "url"))
        return false;
    std::size_t i = 3;
    while (i < v.size() && isSvgWhitespace(v[i]))
        ++i;
    if (i >= v.size() || v[i] != '(')
        return false;
    ++i;
    while (i < v.size() && isSvgWhitespace(v[i]))
        ++i;
    char quote = 0;
    if (i < v.size() && (v[i] == '\'' || v[i] == '"'))
        quote = v[i++];
    if (i >= v.size() || v[i] != '#')
        return false;
    ++i;
    const std::size_t idStart = i;
    // An unquoted id runs to the first ")", white space included, so "url(#a b)" is accepted with
    // id "a b". A quoted id also stops at its closing quote.
    while (i < v.size() && v[i] != ')' && !(quote != 0 && v[i] == quote))
        ++i;
    // An empty id, as in "url(#)" or "url('#')", is refused.
    if (i == idStart)
        return false;
    if (quote != 0) {
        if (i >= v.size() || v[i] != quote)
            return false;
        ++i;
    }
    while (i < v.size() && isSvgWhitespace(v[i]))
        ++i;
    if (i >= v.size() || v[i] != ')')
        return false;
    ++i;
    return i == v.size();  // trailing white space was trimmed
}

// "none", or one url(#id) as CSS writes it: "url(" without white space before the "(", white
// space allowed inside the parentheses, and an id that is either quoted or free of white space,
// quotes and parentheses (anything else makes CSS drop the value).
bool isNoneOrLocalMarkerReference(std::string_view value) noexcept {
    const std::string_view v = trimSvgWhitespace(value);
    if (isKeyword(v, "none"))
        return true;
    // Five characters is the smallest form, "url()". Unlike the clip-path reader, no white space
    // is allowed between "url" and "(".
    if (v.size() < 5 || !isKeyword(v.substr(0, 4), "url(") || v.back() != ')')
        return false;
    // Drops "url(" and the final ")". For "url( '#m' )" this leaves "'#m'".
    std::string_view target = trimSvgWhitespace(v.substr(4, v.size() - 5));
    if (!target.empty() && (target.front() == '\'' || target.front() == '"')) {
        const char quote = target.front();
        if (target.size() < 2 || target.back() != quote)
            return false;
        target = target.substr(1, target.size() - 2);
        // A second copy of the opening quote inside, as in "'#a'b'", is refused.
        if (target.find(quote) != std::string_view::npos)
            return false;
    } else {
        for (const char c : target)
            if (isSvgWhitespace(c) || c == '\'' || c == '"' || c == '(' || c == ')')
                return false;
    }
    // The target must contain "#" followed by at least one character, so "url(#)" fails.
    return target.size() >= 2 && target.front() == '#';
}

// Units are matched case-sensitively. An empty rest means a plain number.
bool isLengthUnit(std::string_view rest) noexcept {
    static constexpr std::array<std::string_view, 9> units{"%"sv,  "px"sv, "pc"sv, "pt"sv, "in"sv,
                                                           "cm"sv, "mm"sv, "em"sv, "ex"sv};
    // For example, "12pt" leaves "pt" after readNumber and passes, while "12PT" or "12 px" fails.
    return rest.empty() || isOneOf(rest, units);
}

// A whole number with an optional length unit or "%".
bool isNumberWithUnit(std::string_view text, bool allowNegative) noexcept {
    // readNumber advances text past the number, so the check below sees only the suffix. Because
    // readNumber never reads an "e" that starts "em" or "ex" as an exponent, "1em" passes.
    float number = 0.0f;
    if (!readNumber(text, number))
        return false;
    // A negative zero compares equal to zero, so "-0" passes even when negatives are forbidden.
    if (!allowNegative && number < 0.0f)
        return false;
    return isLengthUnit(text);
}

// Tokens are split at commas and white space, and each one must be a non-negative number with an
// optional unit. "5, 10 15" passes. "5,,10" fails because the second token is empty. "5," fails
// because a trailing comma returns false.
bool isDashArrayValue(std::string_view v) noexcept {
    if (isKeyword(v, "none"))
        return true;
    if (v.empty())
        return false;
    // Leading white space is never skipped here, so the caller must pass a trimmed value, as
    // passesStrokeValueTest does.
    while (true) {
        std::size_t tokenEnd = 0;
        while (tokenEnd < v.size() && v[tokenEnd] != ',' && !isSvgWhitespace(v[tokenEnd]))
            ++tokenEnd;
        if (tokenEnd == 0 || !isNumberWithUnit(v.substr(0, tokenEnd), false))
            return false;
        v.remove_prefix(tokenEnd);
        skipSvgWhitespace(v);
        bool comma = false;
        if (!v.empty() && v.front() == ',') {
            comma = true;
            v.remove_prefix(1);
            skipSvgWhitespace(v);
        }
        if (v.empty())
            return !comma;
    }
}

// The number must make up the whole value, with no unit, and must be at least 1. "0.5" and "4px"
// are refused.
bool isMiterLimitValue(std::string_view v) noexcept {
    float number = 0.0f;
    if (!readNumber(v, number))
        return false;
    return v.empty() && number >= 1.0f;
}

bool passesStrokeValueTest(std::string_view name, std::string_view value) noexcept {
    const std::string_view v = trimSvgWhitespace(value);
    if (name == "stroke-width")
        return isNumberWithUnit(v, false);
    if (name == "stroke-dashoffset")
        return isNumberWithUnit(v, true);
    if (name == "stroke-dasharray")
        return isDashArrayValue(v);
    // Any name not tested above falls through to the miter-limit test. The only caller passes just
    // the four stroke names.
    return isMiterLimitValue(v);  // stroke-miterlimit
}

// A number with at most one "%" after it. Its range is not checked, so "1.5" and "150%" both pass.
bool isOpacityValue(std::string_view value) noexcept {
    std::string_view v = trimSvgWhitespace(value);
    float number = 0.0f;
    if (!readNumber(v, number))
        return false;
    if (!v.empty() && v.front() == '%')
        v.remove_prefix(1);
    return v.empty();
}

// Properties that accept only a few keywords.
struct KeywordProperty {
    std::string_view name;
    std::array<std::string_view, 3> keywords;
    std::size_t count;
};

constexpr std::array<KeywordProperty, 7> kKeywordProperties{{
    {"fill-rule"sv, {"nonzero"sv, "evenodd"sv, {}}, 2},
    {"clip-rule"sv, {"nonzero"sv, "evenodd"sv, {}}, 2},
    {"display"sv, {"inline"sv, "none"sv, {}}, 2},
    {"visibility"sv, {"visible"sv, "hidden"sv, "collapse"sv}, 3},
    {"overflow"sv, {"visible"sv, "hidden"sv, {}}, 2},
    {"stroke-linecap"sv, {"butt"sv, "round"sv, "square"sv}, 3},
    {"stroke-linejoin"sv, {"miter"sv, "round"sv, "bevel"sv}, 3},
}};

// Exact name match. Returns null for names that are not in the table, and the caller then skips
// the keyword test.
const KeywordProperty* findKeywordProperty(std::string_view name) noexcept {
    for (const KeywordProperty& property : kKeywordProperties)
        if (property.name == name)
            return &property;
    return nullptr;
}

bool isKeywordOf(const KeywordProperty& property, std::string_view v) noexcept {
    for (std::size_t i = 0; i < property.count; ++i)
        if (isKeyword(v, property.keywords[i]))
            return true;
    return false;
}

// The reason is copied into the verdict, and the colour-check flag is false.
CapabilityVerdict refuse(std::string_view reason) {
    return CapabilityVerdict{std::string(reason), false};
}

}  // namespace

// Besides the listed names, this matches every name that starts with "offset-" or "motion-", such
// as "offset-path".
bool isUnsupportedCssPropertyName(std::string_view name) noexcept {
    static constexpr std::array<std::string_view, 20> names{"transform"sv,
                                                            "transform-origin"sv,
                                                            "transform-box"sv,
                                                            "translate"sv,
                                                            "rotate"sv,
                                                            "scale"sv,
                                                            "x"sv,
                                                            "y"sv,
                                                            "cx"sv,
                                                            "cy"sv,
                                                            "r"sv,
                                                            "rx"sv,
                                                            "ry"sv,
                                                            "width"sv,
                                                            "height"sv,
                                                            "d"sv,
                                                            "points"sv,
                                                            "clip"sv,
                                                            "marker"sv,
                                                            "stroke-alignment"sv};
    return isOneOf(name, names) || name.starts_with("offset-") || name.starts_with("motion-");
}

// Any name that isCssProperty marks as a CSS property counts as deferrable, whatever its spelling.
// Other names count only if they are in the unsupported list or among these eight.
bool isDeferrableCssName(std::string_view name, bool isCssProperty) noexcept {
    static constexpr std::array<std::string_view, 8> names{
        "all"sv,  "filter"sv,         "backdrop-filter"sv, "paint-order"sv,
        "mask"sv, "mix-blend-mode"sv, "isolation"sv,       "color-interpolation"sv};
    return isCssProperty || isUnsupportedCssPropertyName(name) || isOneOf(name, names);
}

bool isDeferrableAttribute(std::string_view name) {
    static constexpr std::array<std::string_view, 4> names{"requiredExtensions"sv, "requiredFeatures"sv,
                                                           "systemLanguage"sv, "pathLength"sv};
    // Asks isCssPropertyName whether the name maps to a known property. It adds the
    // conditional-processing names and pathLength, which checkAttributeCapability always refuses.
    return isDeferrableCssName(name, isCssPropertyName(name) != PropertyID::Unknown) || isOneOf(name, names);
}

// These are the names whose numbers checkAttributeCapability tests against the float range.
bool isNumericGeometryAttribute(std::string_view name) noexcept {
    static constexpr std::array<std::string_view, 23> names{"d"sv,
                                                            "points"sv,
                                                            "transform"sv,
                                                            "viewBox"sv,
                                                            "x"sv,
                                                            "y"sv,
                                                            "x1"sv,
                                                            "y1"sv,
                                                            "x2"sv,
                                                            "y2"sv,
                                                            "cx"sv,
                                                            "cy"sv,
                                                            "r"sv,
                                                            "rx"sv,
                                                            "ry"sv,
                                                            "width"sv,
                                                            "height"sv,
                                                            "dx"sv,
                                                            "dy"sv,
                                                            "stroke-width"sv,
                                                            "stroke-dasharray"sv,
                                                            "stroke-dashoffset"sv,
                                                            "stroke-miterlimit"sv};
    return isOneOf(name, names);
}

// The order of the checks matters. Element-specific refusals come first, then the "inherit"
// shortcut, then external references, the range check, and finally value syntax. Each path returns
// at its first decision.
CapabilityVerdict checkAttributeCapability(std::string_view name, std::string_view value, bool known, bool styleElement,
                                           bool imageElement, bool cssDeclaration,
                                           std::optional<bool> outsideFloatRange) {
    const std::string_view v = trimSvgWhitespace(value);

    if (styleElement) {
        // Only an empty value or exactly "all" (case-sensitive) is accepted, and likewise only
        // "text/css" for the type.
        if (name == "media" && !v.empty() && v != "all")
            return refuse("unsupported_css_media");
        if (name == "type" && !v.empty() && v != "text/css")
            return refuse("unsupported_css_type");
        if (name == "scoped")
            return refuse("unsupported_css_scope");
    }
    if (name == "requiredExtensions" || name == "requiredFeatures" || name == "systemLanguage")
        return refuse("unsupported_conditional_processing");
    if (name == "pathLength")
        return refuse("unsupported_path_length");
    // Image hrefs are refused outright: decoding would read local files or embedded payloads.
    if (imageElement && isHrefName(name))
        return refuse("unsupported_image");
    if (name == "xml:base")
        return refuse("unsupported_external_resource");
    // Only unknown declarations reach this check. A name that the property table knows is judged
    // by its value below instead.
    if (cssDeclaration && !known && (isUnsupportedCssPropertyName(name) || name == "all"))
        return refuse("unsupported_css_property");
    // The one presentation attribute among those properties that no element reads as its own.
    if (!cssDeclaration && !known && name == "transform-origin")
        return refuse("unsupported_css_property");
    // A known property set to "inherit" is accepted before any value test. Only the refusals above
    // still apply to it, and no colour check is requested.
    if (known && isKeyword(v, "inherit"))
        return {};
    // The raw value's leading white space is skipped. An empty href and one that starts with "#"
    // both go on.
    if (isHrefName(name)) {
        std::string_view rest = value;
        skipSvgWhitespace(rest);
        if (!rest.empty() && rest.front() != '#')
            return refuse("unsupported_external_resource");
    }
    // Applies to every name. The first url( that does not point into the document refuses, for
    // example "url(a.svg#x)".
    const UrlScan url = scanUrl(value);
    if (url == UrlScan::external)
        return refuse("unsupported_external_resource");
    // A caller that has already measured the range passes outsideFloatRange. Otherwise
    // checkNumbersFloatRange scans the value.
    if (isNumericGeometryAttribute(name) && (outsideFloatRange ? *outsideFloatRange : checkNumbersFloatRange(value)))
        return refuse("unsupported_input_precision");

    bool needsColorCheck = false;
    if (name == "fill" || name == "stroke" || name == "color" || name == "stop-color" || name == "flood-color" ||
        name == "lighting-color") {
        // "url(#g)" on a paint or colour property would need a paint server, which is refused even
        // when a fallback colour follows.
        if (url == UrlScan::local)
            return refuse("unsupported_paint_server");
        if (v.empty())
            return refuse("unsupported_color_syntax");
        // "none" is exempt only for fill and stroke. On stop-color it goes on to the colour check.
        if ((name == "fill" || name == "stroke") && isKeyword(v, "none"))
            return {};
        if (isKeyword(v, "currentColor"))
            return {};
        // The colour parser takes the length as an int.
        if (v.size() > static_cast<std::size_t>(INT32_MAX))
            return refuse("unsupported_color_syntax");
        // Every other non-empty value is left for the colour parser, and the result reports this.
        needsColorCheck = true;
    }

    if (name == "vector-effect")
        return (isKeyword(v, "none") || isKeyword(v, "non-scaling-stroke")) ? CapabilityVerdict{}
                                                                            : refuse("unsupported_vector_effect");
    if (name == "paint-order")
        return isKeyword(v, "normal") ? CapabilityVerdict{} : refuse("unsupported_paint_order");
    if (name == "filter" || name == "backdrop-filter")
        return isKeyword(v, "none") ? CapabilityVerdict{} : refuse("unsupported_filter");
    if (name == "mask")
        return isKeyword(v, "none") ? CapabilityVerdict{} : refuse("unsupported_mask");
    if (name == "mix-blend-mode")
        return isKeyword(v, "normal") ? CapabilityVerdict{} : refuse("unsupported_blend_mode");
    if (name == "isolation")
        return isKeyword(v, "auto") ? CapabilityVerdict{} : refuse("unsupported_blend_mode");
    if (name == "color-interpolation")
        return isKeyword(v, "sRGB") ? CapabilityVerdict{} : refuse("unsupported_color_interpolation");
    // Any name that starts with lowercase "on", such as "onclick", is treated as a script handler.
    if (name.size() >= 2 && name[0] == 'o' && name[1] == 'n')
        return refuse("unsupported_script");
    // The reader trims the raw value itself and accepts "none" or a single local reference.
    if (name == "clip-path" && !isNoneOrLocalClipReference(value))
        return refuse("unsupported_clip_path");
    if ((name == "marker-start" || name == "marker-mid" || name == "marker-end") &&
        !isNoneOrLocalMarkerReference(value))
        return refuse("unsupported_property_value");
    // The name must appear in kKeywordProperties; for "visibility" with "Hidden" the keyword
    // matches in any case and passes.
    if (const KeywordProperty* property = findKeywordProperty(name); property && !isKeywordOf(*property, v))
        return refuse("unsupported_property_value");
    if (name == "pointer-events") {
        // The keywords match in any ASCII case, so "visiblestroke" is accepted too.
        static constexpr std::array<std::string_view, 11> keywords{
            "none"sv,          "auto"sv,        "stroke"sv,         "fill"sv,         "painted"sv, "visible"sv,
            "visibleStroke"sv, "visibleFill"sv, "visiblePainted"sv, "bounding-box"sv, "all"sv};
        if (!isKeywordIn(v, keywords))
            return refuse("unsupported_property_value");
    }
    // stroke-width and dasharray allow only non-negative lengths, dashoffset also allows negative
    // ones, and miterlimit must be a unitless number of at least 1.
    if ((name == "stroke-width" || name == "stroke-dashoffset" || name == "stroke-dasharray" ||
         name == "stroke-miterlimit") &&
        !passesStrokeValueTest(name, value))
        return refuse("unsupported_property_value");
    if (name == "opacity" || name == "fill-opacity" || name == "stroke-opacity" || name == "stop-opacity") {
        if (!isOpacityValue(value))
            return refuse("unsupported_property_value");
        // In addition to the syntax check, stop-opacity is refused when isPartialAlphaLiteral
        // flags its literal.
        if (name == "stop-opacity" && isPartialAlphaLiteral(value))
            return refuse("unsupported_partial_alpha");
    }
    // All checks passed. The reason is empty and the flag reports whether the colour parser still
    // has to read the value.
    return CapabilityVerdict{{}, needsColorCheck};
}

}  // namespace pavrix_svg
