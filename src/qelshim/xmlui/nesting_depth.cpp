/*
 * Measures how deeply the elements of an XML text nest, in one pass that builds no nodes and does
 * not recurse. nestingDepth jumps from one "<" to the next, picks the kind of markup by the
 * characters that follow, and has a helper move the same view past it. The specific forms are
 * tested before the general ones, so the order of the branches matters. Text that breaks off early
 * just empties the view, which ends the loops.
 */
#include "qelshim/xmlui/nesting_depth.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kNameEnds = " \t\r\n/>?";

// Every function here takes the text that is left and moves its start forward.

void skip(std::string_view& rest, size_t count) {
    // The clamp lets callers pass npos from a failed find: it then means "to the end".
    // remove_prefix itself must not be given more than the size.
    rest.remove_prefix(std::min(count, rest.size()));
}

bool take(std::string_view& rest, std::string_view prefix) {
    const bool found = rest.starts_with(prefix);
    skip(rest, found ? prefix.size() : 0);
    return found;
}

void skipPast(std::string_view& rest, std::string_view end) {
    // Without a match this empties the text and the next skip does nothing.
    skip(rest, rest.find(end));
    skip(rest, end.size());
}

bool hasBlankAt(std::string_view rest, size_t index) {
    return index < rest.size() && kBlanks.find(rest[index]) != std::string_view::npos;
}

bool isDeclaration(std::string_view rest) {
    constexpr std::string_view kStart = "?xml";
    const auto sameLetter = [](char lower, char given) { return lower == given || std::toupper(lower) == given; };
    // The blank is tested first because it also proves that there are more than four characters,
    // which std::equal reads without a bound of its own.
    return hasBlankAt(rest, kStart.size()) && std::equal(kStart.begin(), kStart.end(), rest.begin(), sameLetter);
}

bool isDoctype(std::string_view rest) {
    constexpr std::string_view kStart = "!DOCTYPE";
    return rest.starts_with(kStart) && hasBlankAt(rest, kStart.size());
}

void skipDoctype(std::string_view& rest) {
    // Only a ">" outside brackets ends it: in "!DOCTYPE a [<!ELEMENT b ANY>]>" the first ">" is
    // met with brackets at 1 and passed over.
    for (size_t brackets = 0; !rest.empty() && (brackets > 0 || rest.front() != '>'); skip(rest, 1)) {
        if (rest.front() == '[') {
            ++brackets;
        } else if (rest.front() == ']' && brackets > 0) {
            --brackets;
        }
    }
}

// Goes past the tag's ">" and tells whether the tag opens an element. The parser allows quotes in
// names, so only a quote that follows "=" starts a value.
bool skipAttributes(std::string_view& rest) {
    while (!rest.empty()) {
        if (take(rest, "/>") || take(rest, "?>")) {
            return false;
        }
        if (take(rest, ">")) {
            return true;
        }
        if (take(rest, "=")) {
            skip(rest, rest.find_first_not_of(kBlanks));
            // Whatever character opens the value must also close it, so the ">" in a='x>y' does
            // not end the tag.
            const std::string_view quote = rest.substr(0, 1);
            skip(rest, 1);
            skipPast(rest, quote);
        } else {
            skip(rest, 1);
        }
    }
    return false;
}

}  // namespace

size_t nestingDepth(std::string_view xml) {
    size_t open = 0;
    size_t deepest = 0;
    for (skipPast(xml, "<"); !xml.empty(); skipPast(xml, "<")) {
        if (take(xml, "/")) {
            // A stray end tag leaves the count at 0 instead of wrapping it round.
            open -= open > 0 ? 1 : 0;
            skipPast(xml, ">");
        } else if (isDeclaration(xml)) {
            // Read by attributes, so a "?>" inside a quoted value does not end it. The result is
            // dropped, as a declaration opens no element.
            skipAttributes(xml);
        } else if (take(xml, "?")) {
            skipPast(xml, "?>");
        } else if (take(xml, "!--")) {
            skipPast(xml, "-->");
        } else if (take(xml, "![CDATA[")) {
            skipPast(xml, "]]>");
        } else if (isDoctype(xml)) {
            skipDoctype(xml);
        } else if (take(xml, "!")) {
            skipPast(xml, ">");
        } else {
            // Counted before it is known whether the tag closes itself: "<a><b/></a>" gives 2,
            // although open never goes above 1.
            deepest = std::max(deepest, open + 1);
            // The name is passed first, so that an "=" inside it is not taken for the start of a
            // value.
            skip(xml, xml.find_first_of(kNameEnds));
            open += skipAttributes(xml) ? 1 : 0;
        }
    }
    return deepest;
}
