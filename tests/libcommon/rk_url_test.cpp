#include "libcommon/rk_url.h"

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

namespace {

constexpr char kFailed[] = "(failed)";

template <typename Function, typename... Arguments>
std::string got(Function function, Arguments... arguments) {
    char out[RK_PATH_SIZE];
    return function(out, sizeof out, arguments...) == RK_OK ? out : kFailed;
}

TEST(Url, IsTakenApart) {
    const struct {
        const char *url, *user, *password, *host;
        uint16_t port;
        const char* path;
    } cases[] = {
        {"https://me:pw@host:8443/a/b?q#f", "me", "pw", "host", 8443, "/a/b?q#f"},
        {"ftp://me@host", "me", "me", "host", 0, ""},
        {"host:123456/", kFailed, kFailed, "host", 12345, "/"},
        {"https://[::1]:8443/p", kFailed, kFailed, "[::1]", 8443, "/p"},
        {"https://me:pw@%5bfe80::1%5D:1", "me", "pw", "%5bfe80::1%5D", 1, ""},
        {"https://[::1]/a:1", kFailed, kFailed, "[::1]", 0, "/a:1"},
        {"https://[::1/p", kFailed, kFailed, "[::1", 0, "/p"},
        {"https://good.example/x@evil.example", kFailed, kFailed, "good.example", 0, "/x@evil.example"},
        {"https://good.example?a:b@evil.example/", kFailed, kFailed, "good.example", 0, ""},
        {"https://good.example#@evil.example:1", kFailed, kFailed, "good.example", 0, ""},
        {"https://good.example/[1]:2", kFailed, kFailed, "good.example", 0, "/[1]:2"},
        {"good.example/?u=http://evil.example", kFailed, kFailed, "good.example", 0, "/?u=http://evil.example"},
        {"", kFailed, kFailed, "", 0, ""},
        {nullptr, kFailed, kFailed, kFailed, 0, kFailed},
    };
    for (const auto& [url, user, password, host, port, path] : cases) {
        SCOPED_TRACE(url != nullptr ? url : "null");
        EXPECT_EQ(got(rk_url_getuser, url), user);
        EXPECT_EQ(got(rk_url_getpassword, url), password);
        EXPECT_EQ(got(rk_url_gethost, url), host);
        EXPECT_EQ(rk_url_getport(url), port);
        EXPECT_EQ(got(rk_url_getpath, url), path);
    }
    EXPECT_EQ(got(rk_url_getfilename, "https://host/a/b.txt"), "b.txt");
    EXPECT_EQ(got(rk_url_getfilename, "b.txt"), kFailed);
    EXPECT_EQ(rk_url_gethost_length("https://me@host/a:1"), 4);
    EXPECT_EQ(rk_url_gethost_length(std::string(5000, 'h').c_str()), 256);
    EXPECT_EQ(rk_url_gethost_length(nullptr), RK_FAILED);
    EXPECT_EQ(got(rk_url_getfilename, nullptr), kFailed);

    char shortBuffer[3];
    EXPECT_EQ(rk_url_gethost(shortBuffer, sizeof shortBuffer, "host"), RK_OK);
    EXPECT_STREQ(shortBuffer, "ho");
    EXPECT_EQ(rk_url_gethost(shortBuffer, 0, "host"), RK_FAILED);
}

TEST(Url, IsClassified) {
    const struct {
        int (*test)(const char*);
        std::vector<const char*> yes, no;
    } cases[] = {
        {rk_url_is_http, {"http://h"}, {"https://h"}},
        {rk_url_is_https, {"https://h"}, {"http://h", "HTTPS://h", "https:/h"}},
        {rk_url_has_scheme, {"http://", "https://h"}, {"HTTP://h", "ftp://h", " http://h"}},
        {rk_url_is_relative, {"a/b", "ftp://h"}, {"/a", "https://h"}},
        {rk_url_is_path, {"/", "/a/b"}, {"a/b", "https://h/a", " /a"}},
        {rk_is_ipv6_url, {"x://[::1]", "x://%5B::1%5d/"}, {"[::1]", "x://[::1", "x://h?%5B%5D", "x://h/a[1]"}},
        {rk_is_ipv6_host,
         {"::", "[::1]", "%5b::1%5D", "1:2:3"},
         {"h:1", "[::1", "%5B::1]", "[", "0:1:2:3:4:5:6:7:8:9"}},
    };
    for (const auto& [test, yes, no] : cases) {
        for (const char* text : yes) {
            EXPECT_EQ(test(text), RK_YES) << text;
        }
        for (const char* text : no) {
            EXPECT_EQ(test(text), RK_NO) << text;
        }
        EXPECT_EQ(test(""), RK_NO);
        EXPECT_EQ(test(nullptr), RK_NO);
    }
}

TEST(Url, IsBuiltFromSoundPartsOnly) {
    const struct {
        const char* host;
        uint16_t port;
        const char *path, *url;
        uint32_t length;
    } cases[] = {
        {"host", 65535, "/p", "https://host:65535/p", 20},
        {"host", 0, nullptr, "https://host", 12},
        {"[::1]", 1, "", "https://[::1]:1", 19},
        {"host", 0, "p", kFailed, 0},
        {"host:1", 0, "/", kFailed, 0},
        {"::1/", 0, "/", kFailed, 0},
        {"", 0, "/", kFailed, 0},
    };
    for (const auto& [host, port, path, url, length] : cases) {
        EXPECT_EQ(got(rk_url_build, host, port, path), url);
        EXPECT_EQ(rk_url_build_length(host, port, path), length) << url;
    }
}

TEST(Url, BecomesHttps) {
    EXPECT_EQ(got(rk_url_make_https, " http://me@host:81/p?q\r\n"), "https://host:81/p?q");
    EXPECT_EQ(got(rk_url_make_https, "host?q"), "https://host/?q");
    EXPECT_EQ(got(rk_url_make_https, "  "), kFailed);
    EXPECT_EQ(got(rk_url_make_https, nullptr), kFailed);
}

// The longest URL that is read whole has 2083 characters; of a longer one the rest is dropped.
TEST(Url, BecomesHttpsFromItsFirst2083Characters) {
    const std::string path(2083 - std::string_view{"http://host/"}.size(), 'p');
    const std::string longest = "http://host/" + path;
    ASSERT_EQ(longest.size(), 2083u);
    EXPECT_EQ(got(rk_url_make_https, longest.c_str()), "https://host/" + path);
    EXPECT_EQ(got(rk_url_make_https, (longest + "q").c_str()), "https://host/" + path);
    EXPECT_EQ(got(rk_url_make_https, (longest + std::string(3000, 'q')).c_str()), "https://host/" + path);
}

TEST(Url, IsResolvedAgainstABase) {
    const struct {
        const char *base, *url, *resolved;
    } cases[] = {
        {"https://base/a", "https://me@other", "https://me@other"},
        {"https://base/a", "http://[::1]:81/p", "https://[::1]:81/p"},
        {"http://base:81/a/b", "/p", "https://base:81/p"},
        {"https://base/a/b", "c/d", "https://base/a/c/d"},
        {"https://base", "evil.example", "https://base/evil.example"},
        {"base", "p", kFailed},
        {"https://base/", "", kFailed},
        {nullptr, "https://other", kFailed},
    };
    for (const auto& [base, url, resolved] : cases) {
        EXPECT_EQ(got(rk_url_resolve, base, url), resolved);
    }
}

}  // namespace
