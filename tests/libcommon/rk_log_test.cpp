#include "libcommon/rk_log.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_log_context.h"
#include "libcommon/rk_status.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"

RK_LOG_SOURCE("example");

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// Callers of the function library compile against these numbers, and combine the levels as bits.
static_assert(RK_OFF == 0);
static_assert(RK_ERROR == 1);
static_assert(RK_WARN == 2);
static_assert(RK_INFO == 4);
static_assert(RK_DEBUG == 8);
static_assert(RK_TRACE == 16);
static_assert(RK_ENCRYPT == 32);
static_assert(RK_VERBOSE == 64);
static_assert(RK_ALL == 95);

std::vector<std::string> g_heard;

void listen(int level, const char* text) {
    g_heard.push_back(std::to_string(level) + ' ' + text);
}

class Log : public testing::Test {
protected:
    Log() { g_heard.clear(); }
    ~Log() override { rk_log_free(); }
};

TEST_F(Log, NothingWorksWithoutALog) {
    char tag[8];
    EXPECT_EQ(rk_log_set_event_level(RK_ALL), RK_FAILED);
    EXPECT_EQ(rk_log_get_tag(tag, sizeof tag), RK_FAILED);
    EXPECT_EQ(rk_log_get_max_size(), 0);
    uint8_t key[48];
    EXPECT_EQ(rk_log_get_key(key, sizeof key), RK_FAILED);

    ASSERT_EQ(rk_log_setup(RK_OFF, RK_OFF, RK_ALL, nullptr, listen, nullptr), RK_OK);
    EXPECT_EQ(rk_log_setup(RK_OFF, RK_OFF, RK_ALL, nullptr, listen, nullptr), RK_LOG_EXISTED);
    EXPECT_EQ(rk_log_init(), 1) << "a log that was there already";
    rk_log(RK_ERROR, RK_PLAIN_RECORD, nullptr, "f", 1, "no file");
    rk_log(RK_ERROR, RK_PLAIN_RECORD, "file", nullptr, 1, "no function");
    rk_log(RK_ERROR, RK_PLAIN_RECORD, "file", "f", 1, nullptr);
    rk_log_oserror(RK_ERROR, nullptr, "f", 1, "no file");
    rk_log_oserror(RK_ERROR, "file", nullptr, 1, "no function");
    rk_log_oserror(RK_ERROR, "file", "f", 1, nullptr);

    // A set-up that fails takes the running log with it.
    EXPECT_EQ(rk_log_setup(RK_OFF, RK_OFF, RK_ALL, "", listen, nullptr), RK_FAILED);
    RK_LOG(RK_ERROR, "too late");
    EXPECT_THAT(g_heard, ElementsAre("4 Logging system shutdown"));
    EXPECT_EQ(rk_log_get_callback(), nullptr);

    // Without room for the log there is none, and the next start begins afresh.
    int result = RK_OK;
    {
        const RefusedBlocks noRoom{[](checked_heap::Request request, size_t size) {
            return isPlainBlock(request) && size == sizeof(rk_log_context);
        }};
        result = rk_log_init();
    }
    EXPECT_EQ(result, RK_FAILED);
    EXPECT_EQ(rk_log_get_max_size(), 0);
    EXPECT_EQ(rk_log_init(), RK_OK);
    EXPECT_EQ(rk_log_get_max_size(), 5000000);
}

TEST_F(Log, SettingsHaveDefaultsAndAreReadBack) {
    ASSERT_EQ(rk_log_init(), RK_OK);
    char text[16];
    rk_log_get_tag(text, sizeof text);
    EXPECT_STREQ(text, "-=unknown=-");
    EXPECT_EQ(rk_log_set_max_size(0), RK_FAILED);
    EXPECT_EQ(rk_log_set_backup_count(0), RK_FAILED);
    EXPECT_EQ(rk_log_get_max_size(), 5000000);
    EXPECT_EQ(rk_log_get_backup_count(), 5);

    rk_log_set_event_level(0xFF);
    rk_log_set_callback_level(RK_WARN);
    rk_log_set_spare(7);
    rk_log_set_path("C:\\a rather long name.log");
    EXPECT_EQ(rk_log_get_event_level(), RK_ALL | RK_ENCRYPT);
    EXPECT_EQ(rk_log_get_callback_level(), RK_WARN);
    EXPECT_EQ(rk_log_get_file_level(), RK_OFF);
    EXPECT_EQ(rk_log_get_spare(), 7);
    rk_log_get_path(text, sizeof text);
    EXPECT_STREQ(text, "C:\\a rather lon");
    EXPECT_EQ(rk_log_set_callback(listen), RK_OK);
    EXPECT_EQ(rk_log_get_callback(), listen);

    uint8_t key[48];
    EXPECT_THAT((std::vector{rk_log_set_tag(nullptr), rk_log_set_key(nullptr), rk_log_get_tag(nullptr, sizeof text),
                             rk_log_get_path(text, 0), rk_log_get_key(nullptr, sizeof key), rk_log_get_key(key, 0)}),
                testing::Each(RK_FAILED));
    rk_log_get_tag(text, sizeof text);
    EXPECT_STREQ(text, "-=unknown=-");

    // A log whose mutex cannot be taken can be neither read nor changed.
    std::vector<int> results;
    {
        const DWORD self = GetCurrentThreadId();
        const IMPORT_SWAP(WaitForSingleObject) stuck{[self](HANDLE handle, DWORD limit) {
            return GetCurrentThreadId() == self ? WAIT_FAILED : IMPORT_SWAP(WaitForSingleObject)::real(handle, limit);
        }};
        results = {rk_log_get_max_size(), rk_log_get_backup_count(),         rk_log_get_spare(),
                   rk_log_set_tag("x"),   rk_log_get_tag(text, sizeof text), rk_log_set_max_size(1)};
    }
    EXPECT_THAT(results, testing::Each(RK_FAILED));
    EXPECT_EQ(rk_log_get_max_size(), 5000000);
}

TEST_F(Log, TheEventLogGetsHeaderAndMessageUnderTheTag) {
    std::wstring source;
    std::vector<std::pair<WORD, std::string>> entries;
    const IMPORT_SWAP(RegisterEventSourceW) registration{[&](LPCWSTR server, LPCWSTR name) {
        source = name;
        return IMPORT_SWAP(RegisterEventSourceW)::real(server, name);
    }};
    const IMPORT_SWAP(ReportEventW)
        report{[&](HANDLE, WORD type, WORD category, DWORD id, PSID, WORD count, DWORD, LPCWSTR* strings, void*) {
            EXPECT_EQ(std::tuple(category, id, count), std::tuple(1, 1073742083u, 1));
            entries.emplace_back(type, wideToAnsi(strings[0]));
            return TRUE;
        }};
    rk_log_setup(RK_ALL & ~RK_DEBUG, RK_OFF, RK_OFF, nullptr, nullptr, "qelapi");

    for (const int level : {RK_ERROR, RK_WARN, RK_DEBUG, RK_VERBOSE, RK_ERROR | RK_DEBUG}) {
        rk_log(level, RK_PLAIN_RECORD, "file", "Start", 12, "two\n%s", "lines");
    }
    rk_log(RK_ERROR, RK_ENCRYPTED_RECORD, "file", "Start", 12, "not for a plain sink");

    char start[64];
    rk_snprintf(start, sizeof start, "Function: Start\nThread Id: 0x%lX\n", GetCurrentThreadId());
    const auto entry = [&](WORD type, const std::string& level) {
        return std::pair{type, start + ("File: file\nLine: 12\nLevel: " + level) + "\n\ntwo\nlines"};
    };
    EXPECT_EQ(source, L"qelapi");
    EXPECT_THAT(entries, ElementsAre(entry(EVENTLOG_ERROR_TYPE, "error"), entry(EVENTLOG_WARNING_TYPE, "warn"),
                                     entry(EVENTLOG_INFORMATION_TYPE, ""), entry(EVENTLOG_INFORMATION_TYPE, "")));
}

struct Widget {
    template <typename T>
    static const std::vector<T>* spin(T) {
        [] { RK_LOG(RK_INFO, "turn %d", 1); }();
        return nullptr;
    }
};

void ignore(int) {}

TEST_F(Log, TheMacroNamesSourceAndFunction) {
    const LogCapture log;
    Widget::spin(1);
    Widget::spin(&ignore);  // Parentheses and spaces inside the template's arguments belong to the name.
    EXPECT_THAT(log.records(), ElementsAre(LogRecord{RK_INFO, "example", "Widget::spin<int>", "turn 1"},
                                           LogRecord{RK_INFO, "example", "Widget::spin<void (*)(int)>", "turn 1"}));
}

TEST_F(Log, ALongRecordIsCutWhereverTheLimitFalls) {
    rk_log_setup(RK_OFF, RK_OFF, RK_INFO, nullptr, listen, "t");
    rk_log(RK_INFO, RK_PLAIN_RECORD, "f", "g", 1, "%s", std::string(5000, 'x').c_str());
    char before[128];
    const int used = rk_snprintf(before, sizeof before,
                                 "[Fri Dec 18 21:30:55.123 2026][t]Function: g Thread Id: 0x%lX File: f Line: 1 "
                                 "Level: info :",
                                 GetCurrentThreadId());

    rk_log_set_tag(std::string(5000, 't').c_str());
    RK_LOG(RK_INFO, "no room");
    EXPECT_THAT(g_heard, ElementsAre("4 " + std::string(4095 - used, 'x'), "4 "));
}

TEST_F(Log, TheCallbackHearsItsOwnThreadOnlyAndLosesNothingToOthers) {
    const auto listenAndLog = [](int level, const char* text) {
        listen(level, text);
        RK_LOG(RK_INFO, "from inside");
    };
    rk_log_setup(RK_OFF, RK_OFF, RK_INFO, nullptr, listenAndLog, nullptr);
    {
        const std::jthread other{[](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                RK_LOG(RK_INFO, "from elsewhere");
            }
        }};
        for (int i = 0; i < 200; ++i) {
            RK_LOG(RK_INFO, "one\nline");
        }
    }
    EXPECT_EQ(g_heard, std::vector<std::string>(200, "4 one line"));
}

// The callback's thread ends while it holds the log, and owes its callback a record. Windows hands out the
// ids of ended threads again, so the next thread to log may have that thread's id, or another.
TEST_F(Log, AThreadThatEndsHoldingTheLogLeavesTheNextNeitherItsHoldNorItsRecords) {
    const auto setAndLog = [] {
        rk_log_set_callback(listen);
        RK_LOG(RK_INFO, "heard");
    };
    for (const bool sameId : {true, false}) {
        SCOPED_TRACE(sameId ? "a new thread with the same id" : "another thread");
        g_heard.clear();
        rk_log_setup(RK_OFF, RK_OFF, RK_INFO, nullptr, nullptr, nullptr);
        DWORD ended = 0;
        std::thread{[&] {
            ended = GetCurrentThreadId();
            rk_log_set_callback(listen);
            alignas(LockedLog) static unsigned char abandoned[sizeof(LockedLog)];
            new (abandoned) LockedLog;  // Never let go: the mutex is abandoned.
            RK_LOG(RK_INFO, "owed to a thread that has ended");
        }}.join();

        if (sameId) {
            // When Windows gives the id out again is its own choice, and Wine does so only after hundreds of
            // others, which the other programs' threads may take: the next thread is shown the ended one's id.
            std::atomic<DWORD> poser{0};
            const IMPORT_SWAP(GetCurrentThreadId) reusedId{[&] {
                const DWORD id = IMPORT_SWAP(GetCurrentThreadId)::real();
                return id == poser ? ended : id;
            }};
            std::thread{[&] {
                // Only while it logs: the thread library knows the thread by its real id.
                poser = IMPORT_SWAP(GetCurrentThreadId)::real();
                const DWORD seen = GetCurrentThreadId();
                setAndLog();
                poser = 0;
                EXPECT_EQ(seen, ended);
            }}.join();
        } else {
            setAndLog();
        }
        EXPECT_THAT(g_heard, ElementsAre("4 heard"));
        rk_log_free();
    }
}

TEST_F(Log, AnOsErrorIsTheOneAtTheCallAndSurvivesIt) {
    const LogCapture log;
    SetLastError(ERROR_ACCESS_DENIED);
    RK_LOG_OSERROR(RK_WARN, "open %d", 1);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});

    SetLastError(54321);
    RK_LOG_OSERROR(RK_WARN, "open %d", 2);
    EXPECT_EQ(GetLastError(), 54321u);

    EXPECT_THAT(log.messages(RK_WARN),
                ElementsAre(testing::ContainsRegex("^open 1: Access .*denied"), "open 2: OS returns error code 54321"));
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(StartsWith("retrieving error string failed with errno=")));
}

TEST_F(Log, ACallThatNoSinkTakesNeitherFormatsNorWaitsForTheMutex) {
    rk_log_setup(RK_ERROR, RK_OFF, RK_WARN, nullptr, listen, nullptr);
    int waits = 0;
    const IMPORT_SWAP(WaitForSingleObject) wait{[&](HANDLE handle, DWORD limit) {
        ++waits;
        return IMPORT_SWAP(WaitForSingleObject)::real(handle, limit);
    }};
    // A record begins with its time stamp.
    int clockReadings = 0;
    const IMPORT_SWAP(GetSystemTime) clock{[&](SYSTEMTIME* now) {
        ++clockReadings;
        IMPORT_SWAP(GetSystemTime)::real(now);
    }};
    RK_LOG(RK_TRACE, "unheard");
    RK_LOG_OSERROR(RK_INFO, "unheard");
    rk_log(RK_WARN, RK_ENCRYPTED_RECORD, "f", "g", 1, "no sink is encrypted");
    EXPECT_EQ(std::pair(waits, clockReadings), std::pair(0, 0));
    EXPECT_THAT(g_heard, IsEmpty());

    RK_LOG(RK_WARN, "heard");
    EXPECT_GT(waits, 0);
    EXPECT_EQ(clockReadings, 1);
    EXPECT_THAT(g_heard, ElementsAre("2 heard"));
}

TEST(LogLevels, NamesAndMasks) {
    EXPECT_STREQ(rk_log_level_name(RK_TRACE | RK_ENCRYPT), "trace");
    EXPECT_STREQ(rk_log_level_name(RK_ENCRYPT), "off");
    EXPECT_STREQ(rk_log_level_name(95), "all");
    EXPECT_EQ(rk_log_level_from_name("encrypt"), 32);
    EXPECT_EQ(rk_log_level_from_name("Warn"), 0);
    EXPECT_EQ(rk_log_level_from_name(nullptr), 0);
    for (const auto& [level, mask] : {std::pair{8u, 15u}, {6u, 0u}, {0u, 0u}, {95u, 95u}}) {
        EXPECT_EQ(rk_log_level_to_mask(level), mask);
    }
    for (const uint32_t single : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 0x80000000u}) {
        EXPECT_EQ(rk_log_is_single_level(single), RK_YES) << single;
    }
    for (const uint32_t combined : {3u, 6u, 48u, 95u, 0x80000001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(rk_log_is_single_level(combined), RK_NO) << combined;
    }
}

}  // namespace
