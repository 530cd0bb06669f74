// Takes URLs apart and builds https URLs. A result that does not fit its buffer is cut.
//
//     scheme://user:password@host:port/path?query#fragment
//
// The authority, from the user to the port, ends at the first "/", "?" or "#"; nothing behind that
// counts towards it. The scheme may be missing. An IPv6 host stands in brackets, which may be
// percent-encoded.
#pragma once

#include <cstdint>

// These answer RK_YES or RK_NO. Only a scheme in lower case is recognised.
int rk_url_is_http(const char* text);
int rk_url_is_https(const char* text);
int rk_url_has_scheme(const char* text);   // One of those two.
int rk_url_is_path(const char* text);      // Begins with "/".
int rk_url_is_relative(const char* text);  // None of the above, and not empty.
int rk_is_ipv6_url(const char* url);       // Has a scheme, and a host in brackets.
int rk_is_ipv6_host(const char* host);     // With or without brackets.

// An IPv6 host keeps its brackets.
int rk_url_gethost(char* out, uint32_t size, const char* url);
// For a host that is not IPv6; -1 for null.
int rk_url_gethost_length(const char* url);
// 0 when the URL names none. Only the first five digits are read.
uint16_t rk_url_getport(const char* url);
// With the query and the fragment; empty when there is no path.
int rk_url_getpath(char* out, uint32_t size, const char* url);
// What follows the last "/". Fails when there is none.
int rk_url_getfilename(char* out, uint32_t size, const char* url);

// Both fail without an "@" in the authority, and give all that precedes it when that holds no ":".
int rk_url_getuser(char* out, uint32_t size, const char* url);
int rk_url_getpassword(char* out, uint32_t size, const char* url);

// Port 0 and a null or empty path are left out. Refuses a host that holds a "/" or, unless it is IPv6,
// a ":", and a path that does not begin with "/".
int rk_url_build(char* out, uint32_t size, const char* host, uint16_t port, const char* path);
// Room for the characters of that URL, with any port; the terminator is NOT counted. 0 for refused input.
uint32_t rk_url_build_length(const char* host, uint16_t port, const char* path);

// The same host, port and path under https, without user information and surrounding white space. Only the
// first 2083 characters of url are read.
int rk_url_make_https(char* out, uint32_t size, const char* url);

// A url with a scheme, or one that begins with "/", comes back as https. Any other replaces the last
// segment of base, which keeps its scheme.
int rk_url_resolve(char* out, uint32_t size, const char* base, const char* url);
