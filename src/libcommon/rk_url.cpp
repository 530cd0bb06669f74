#include "libcommon/rk_url.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

RK_LOG_SOURCE("rk_url");

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kAuthorityEnds = "/?#";

constexpr size_t kHostSize = 256;
constexpr size_t kUrlSize = 2084;
constexpr size_t kPortDigits = 5;

struct Brackets {
    std::string_view open;
    std::string_view close;
};

constexpr Brackets kBrackets[] = {{"[", "]"}, {"%5B", "%5D"}};

struct UrlParts {
    bool hasScheme = false;
    std::optional<std::string_view> userInfo;
    std::string_view hostAndPort;
    std::string_view rest;
};

std::string_view viewOf(const char* text) {
    return text != nullptr ? text : "";
}

UrlParts split(const char* url) {
    std::string_view text = viewOf(url);
    UrlParts parts;
    if (const size_t colon = text.find(kSchemeEnd); colon < text.find_first_of(kAuthorityEnds)) {
        parts.hasScheme = true;
        text.remove_prefix(colon + kSchemeEnd.size());
    }
    parts.hostAndPort = text.substr(0, text.find_first_of(kAuthorityEnds));
    parts.rest = text.substr(parts.hostAndPort.size());
    if (const size_t at = parts.hostAndPort.find('@'); at != npos) {
        parts.userInfo = parts.hostAndPort.substr(0, at);
        parts.hostAndPort.remove_prefix(at + 1);
    }
    return parts;
}

bool holdsAt(std::string_view text, size_t position, std::string_view bracket) {
    return position + bracket.size() <= text.size() &&
           rk_strnicmp(text.data() + position, bracket.data(), bracket.size()) == 0;
}

// The kind of bracket that the host begins with, if any.
const Brackets* bracketsOf(std::string_view host) {
    const auto found = std::ranges::find_if(kBrackets, [&](const Brackets& b) { return holdsAt(host, 0, b.open); });
    return found != std::end(kBrackets) ? found : nullptr;
}

// The position behind the closing bracket, or npos.
size_t literalEnd(std::string_view host, const Brackets& brackets) {
    for (size_t position = 0; position < host.size(); ++position) {
        if (holdsAt(host, position, brackets.close)) {
            return position + brackets.close.size();
        }
    }
    return npos;
}

std::string_view plainHost(std::string_view hostAndPort) {
    return hostAndPort.substr(0, std::min(hostAndPort.find(':'), kHostSize));
}

int deliver(char* out, uint32_t size, std::string_view text) {
    if (out == nullptr || size == 0) {
        return RK_FAILED;
    }
    rk_strlcpy(out, std::string{text}.c_str(), size);
    return RK_OK;
}

bool canBuild(const char* host, const char* path) {
    return rk_str_is_set(host) && std::strchr(host, '/') == nullptr &&
           (std::strchr(host, ':') == nullptr || rk_is_ipv6_host(host) == RK_YES) &&
           (!rk_str_is_set(path) || rk_url_is_path(path) == RK_YES);
}

int buildOnServerOf(const char* url, const char* path, char* out, uint32_t size) {
    char host[kHostSize];
    rk_url_gethost(host, sizeof host, url);
    return rk_url_build(out, size, host, rk_url_getport(url), path);
}

int rebuildAsHttps(const char* url, char* out, uint32_t size) {
    std::string path{split(url).rest.substr(0, kUrlSize - 1)};
    // A query may follow the host directly.
    if (!path.empty() && !path.starts_with('/')) {
        path.insert(path.begin(), '/');
    }
    return buildOnServerOf(url, path.c_str(), out, size);
}

int replaceLastSegment(const char* base, const char* segment, char* out, uint32_t size) {
    std::string url = base;
    if (const UrlParts parts = split(base); parts.hasScheme && !parts.rest.starts_with('/')) {
        // Otherwise the last "/" would be the scheme's, and the segment would become the host.
        url.resize(url.size() - parts.rest.size());
        url += '/';
    }
    const size_t slash = url.rfind('/');
    if (slash == npos) {
        return RK_FAILED;
    }
    url.erase(slash + 1).append(segment);
    return deliver(out, size, std::string_view{url}.substr(0, kUrlSize - 1));
}

}  // namespace

int rk_url_is_http(const char* text) {
    return rk_answer(viewOf(text).starts_with(kHttp));
}

int rk_url_is_https(const char* text) {
    return rk_answer(viewOf(text).starts_with(kHttps));
}

int rk_url_has_scheme(const char* text) {
    return rk_answer(rk_url_is_http(text) == RK_YES || rk_url_is_https(text) == RK_YES);
}

int rk_url_is_path(const char* text) {
    return rk_answer(viewOf(text).starts_with('/'));
}

int rk_url_is_relative(const char* text) {
    return rk_answer(rk_str_is_set(text) && rk_url_has_scheme(text) == RK_NO && rk_url_is_path(text) == RK_NO);
}

int rk_is_ipv6_url(const char* url) {
    const UrlParts parts = split(url);
    const Brackets* const brackets = bracketsOf(parts.hostAndPort);
    if (!parts.hasScheme || brackets == nullptr || literalEnd(parts.hostAndPort, *brackets) == npos) {
        return RK_NO;
    }
    RK_LOG(RK_DEBUG, "Found IPV6 addr");
    return RK_YES;
}

int rk_is_ipv6_host(const char* host) {
    constexpr int kFewestColons = 2;
    constexpr int kMostColons = 8;
    const std::string_view text = viewOf(host);
    if (const Brackets* b = bracketsOf(text); b != nullptr && !holdsAt(text, text.size() - b->close.size(), b->close)) {
        return RK_NO;
    }
    const auto colons = std::ranges::count(text, ':');
    return rk_answer(text.find("::") != npos || (colons >= kFewestColons && colons <= kMostColons));
}

int rk_url_gethost(char* out, uint32_t size, const char* url) {
    if (url == nullptr) {
        return RK_FAILED;
    }
    const std::string_view hostAndPort = split(url).hostAndPort;
    const Brackets* const brackets = bracketsOf(hostAndPort);
    if (brackets == nullptr) {
        return deliver(out, size, plainHost(hostAndPort));
    }
    RK_LOG(RK_DEBUG, "url has an IPV6 address");
    const size_t end = literalEnd(hostAndPort, *brackets);
    if (end != npos) {
        RK_LOG(RK_DEBUG, "Found ending bracket");
    }
    return deliver(out, size, hostAndPort.substr(0, end));
}

int rk_url_gethost_length(const char* url) {
    return url != nullptr ? static_cast<int>(plainHost(split(url).hostAndPort).size()) : RK_FAILED;
}

uint16_t rk_url_getport(const char* url) {
    const std::string_view hostAndPort = split(url).hostAndPort;
    const Brackets* const brackets = bracketsOf(hostAndPort);
    const size_t searchFrom = brackets != nullptr ? literalEnd(hostAndPort, *brackets) : 0;
    if (searchFrom == npos) {
        RK_LOG(RK_WARN, "No matching bracket for ipv6 url");
        return 0;
    }
    const size_t colon = hostAndPort.find(':', searchFrom);
    if (colon == npos) {
        return 0;
    }
    return static_cast<uint16_t>(std::atoi(std::string{hostAndPort.substr(colon + 1, kPortDigits)}.c_str()));
}

int rk_url_getpath(char* out, uint32_t size, const char* url) {
    const std::string_view rest = split(url).rest;
    return url != nullptr ? deliver(out, size, rest.starts_with('/') ? rest : "") : RK_FAILED;
}

int rk_url_getfilename(char* out, uint32_t size, const char* url) {
    const size_t slash = viewOf(url).rfind('/');
    return slash != npos ? deliver(out, size, url + slash + 1) : RK_FAILED;
}

int rk_url_getuser(char* out, uint32_t size, const char* url) {
    const auto info = split(url).userInfo;
    return info ? deliver(out, size, info->substr(0, info->find(':'))) : RK_FAILED;
}

int rk_url_getpassword(char* out, uint32_t size, const char* url) {
    const auto info = split(url).userInfo;
    if (!info) {
        return RK_FAILED;
    }
    const size_t colon = info->find(':');
    return deliver(out, size, colon != npos ? info->substr(colon + 1) : *info);
}

int rk_url_build(char* out, uint32_t size, const char* host, uint16_t port, const char* path) {
    if (!canBuild(host, path)) {
        return RK_FAILED;
    }
    char portPart[sizeof ":65535"] = "";
    if (port != 0) {
        rk_snprintf(portPart, sizeof portPart, ":%hu", port);
    }
    return deliver(out, size, std::string{kHttps}.append(host).append(portPart).append(viewOf(path)));
}

uint32_t rk_url_build_length(const char* host, uint16_t port, const char* path) {
    if (!canBuild(host, path)) {
        return 0;
    }
    const size_t portLength = port != 0 ? 1 + kPortDigits : 0;
    return static_cast<uint32_t>(kHttps.size() + rk_strnlen(host, kUrlSize) + portLength +
                                 rk_strnlen(path, RK_PATH_SIZE));
}

int rk_url_make_https(char* out, uint32_t size, const char* url) {
    char copy[kUrlSize] = "";
    rk_strlcpy(copy, url, sizeof copy);
    const char* const trimmed = rk_str_trim(copy);
    return trimmed != nullptr ? rebuildAsHttps(trimmed, out, size) : RK_FAILED;
}

int rk_url_resolve(char* out, uint32_t size, const char* base, const char* url) {
    if (!rk_str_is_set(base) || !rk_str_is_set(url)) {
        return RK_FAILED;
    }
    if (rk_url_is_https(url) == RK_YES) {
        return deliver(out, size, url);
    }
    if (rk_url_is_http(url) == RK_YES) {
        return rebuildAsHttps(url, out, size);
    }
    if (rk_url_is_path(url) == RK_YES) {
        return buildOnServerOf(base, url, out, size);
    }
    return replaceLastSegment(base, url, out, size);
}
