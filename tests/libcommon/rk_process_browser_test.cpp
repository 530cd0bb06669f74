#include <gmock/gmock.h>
#include <windows.h>

#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "support/default_browser.h"
#include "support/list_ends.h"
#include "support/log_capture.h"
#include "support/test_child.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Browser : public testing::Test {
protected:
    static int open(const std::string& url) { return rk_launch_default_browser(url.c_str(), url.size()); }

    DefaultBrowser browser;
    LogCapture log;
};

TEST_F(Browser, EachKnownBrowserGetsItsSwitchForANewWindow) {
    const std::pair<const char*, const char*> cases[] = {
        {"Firefox.EXE", "-new-window"},
        {"iexplore.exe", "-new"},
        {"chrome.exe", "--new-window"},
        {"opera.exe", "newwindow"},
    };
    for (const auto& [file, newWindow] : cases) {
        const TestChild child{file};
        browser.choose(child.path());
        ASSERT_EQ(open("https://example.com/a?b=c&d"), RK_OK);
        const ChildReport report = child.awaitReport();
        EXPECT_THAT(report.arguments, ElementsAre(newWindow, "https://example.com/a?b=c&d"));
        EXPECT_EQ(report.showMode, SW_SHOW);
    }
    EXPECT_THAT(log.messages(RK_ERROR | RK_WARN), IsEmpty());
}

TEST_F(Browser, AHostileLinkStaysOneWebAddress) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(http://a/" --run="calc)", R"(http://a/" --run="calc)"},
        {"http://a/\t--run=calc", "http://a/\t--run=calc"},
        {R"(http://a/\" --run=calc \)", R"(http://a/\" --run=calc \)"},
        {"--run=calc now", "http://--run=calc now"},
        {"file:///C:/secret", "http://file:///C:/secret"},
        {"HTTP://a", "http://HTTP://a"},
    };
    const TestChild child{"not firefox.exe"};
    browser.choose(child.path());
    for (const auto& [link, received] : cases) {
        ASSERT_EQ(open(link), RK_OK);
        EXPECT_THAT(child.awaitReport().arguments, ElementsAre(received));
    }
}

TEST_F(Browser, ALinkThatIsTooLongIsCutWithAWarning) {
    const TestChild child{"other.exe"};
    browser.choose(child.path());
    const std::string longest = "http://" + std::string(2076, 'a');
    ASSERT_EQ(open(longest), RK_OK);
    EXPECT_THAT(child.awaitReport().arguments, ElementsAre(longest));
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("using unknown browser"));

    log.clear();
    ASSERT_EQ(open(std::string(2077, 'a')), RK_OK);
    EXPECT_THAT(child.awaitReport().arguments, ElementsAre(longest));
    EXPECT_THAT(log.messages(RK_WARN),
                ElementsAre("url is not complete", "did not copy all of URL", "using unknown browser"));
}

TEST_F(Browser, ABatchFileGetsNoLinkThatTheInterpreterWouldTakeApart) {
    const TestChild child;
    for (const char* name : {"\\browser.cmd", "\\BROWSER.BAT"}) {
        log.clear();
        const std::string script = child.folder() + name;
        writeFile(script, "@\"%~dp0child.exe\" %1\r\n");
        browser.choose(script);
        EXPECT_EQ(open("http://a/&calc"), RK_FAILED);
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("The link cannot reach the browser " + script + " whole"));
        ASSERT_EQ(open("http://a/b"), RK_OK);
        EXPECT_THAT(child.awaitReport().arguments, ElementsAre("http://a/b"));
    }
}

TEST_F(Browser, WithoutAChoiceTheHandlerOfHttpIsTheLastResort) {
    EXPECT_EQ(open("http://a"), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("rk_reg_get_value_string failed for reg_path", "rk_get_legacy_browser failed"));

    const TestChild child{"iexplore.exe"};
    char command[MAX_PATH];
    EXPECT_EQ(rk_get_legacy_browser(command, sizeof command), RK_FAILED);
    browser.registerHandler("http", child.path());
    ASSERT_EQ(rk_get_legacy_browser(command, sizeof command), RK_OK);
    EXPECT_EQ(command, std::string{'"'} + child.path() + R"(" --registered-switch "%1")");
    ASSERT_EQ(open("http://a"), RK_OK);
    EXPECT_THAT(child.awaitReport().arguments, ElementsAre("-new", "http://a"));

    browser.choose(child.folder() + "\\uninstalled.exe");
    EXPECT_EQ(open("http://a"), RK_FAILED);
    EXPECT_EQ(lastOf(log.messages()), "rk_launch_process failed");
    EXPECT_EQ(rk_launch_default_browser(nullptr, 0), RK_FAILED);
}

}  // namespace
