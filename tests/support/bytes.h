#pragma once

#include <string>
#include <string_view>

// Bytes written by hand, as pairs of hex digits with blanks anywhere between the pairs:
//
//     bytes("5c 21 05000000") + "en-us"
//
// Throws for any other text.
std::string bytes(std::string_view hex);
