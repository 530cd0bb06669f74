// The parser recurses once for each open element and has no limit of its own, so a text is measured
// before it is parsed.
#pragma once

#include <cstddef>
#include <string_view>

// The most elements that are open at once. Up to the first error, which ends the parse as well, it
// finds the same markup as the parser: a tag inside a comment or an attribute value does not count.
size_t nestingDepth(std::string_view xml);
