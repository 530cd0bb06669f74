// Speed and memory, each figure beside a yardstick from the same run. Times are medians.
#include <winsock2.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "libcommon/rk_log.h"
#include "libqelcommon/miscutils.h"
#include "libsocket/socket.h"
#include "qelshim/ipcmsg/message_types.h"
#include "session.h"
#include "support/config_file.h"

// Lines logged from this translation unit carry the source name "bench", among them those that
// measureLog times.
RK_LOG_SOURCE("bench");

namespace {

using Work = std::function<void()>;

// A double, so that dividing a byte count by it keeps the fraction: 1,572,864 bytes give 1.5.
constexpr double kMiB = 1 << 20;
constexpr double kMicrosecondsPerMs = 1000;
constexpr size_t kLongList = 10000;
constexpr size_t kShortList = 100;

// Its mirror, the two statistics and the tile; a list has its mirror and itself.
constexpr int kNoticesOfAStatus = 4;
constexpr int kNoticesOfAList = 2;

// One missed limit clears this for the rest of the run, and main turns it into the exit code.
bool g_allMet = true;

// A figure equal to its limit is met. One that is not a number compares false and so counts as
// missed.
void report(const char* work, double figure, double limit, const char* unit, const std::string& detail = "") {
    const bool met = figure <= limit;
    g_allMet = g_allMet && met;
    std::printf("%-6s %-42s %9.4g %-3s (at most %g)  %s\n", met ? "met" : "MISSED", work, figure, unit, limit,
                detail.c_str());
    // Flushed line by line, so that the figures already measured can be read while a long
    // measurement runs or after one has thrown.
    std::fflush(stdout);
}

// Judges the quotient and not the time, which makes the limit independent of the machine's speed:
// 30 us beside a yardstick of 20 us is 1.5 x. The two times appear only in the detail.
void reportRatio(const char* work, double microseconds, const char* yardstickName, double yardstick, double limit) {
    char detail[128];
    std::snprintf(detail, sizeof detail, "%.4g us; %s %.4g us", microseconds, yardstickName, yardstick);
    report(work, microseconds / yardstick, limit, "x", detail);
}

double microsecondsOf(const Work& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The measurements take turns, so that a busy moment of the machine hits all alike.
template <typename... Measures>
auto medians(size_t rounds, Measures... measures) {
    std::array<std::vector<double>, sizeof...(measures)> samples;
    // At least one round is needed, since the middle of an empty list of samples does not exist.
    for (size_t round = 0; round < rounds; ++round) {
        // The fold over the comma runs from left to right, so index follows the order of the
        // arguments, and the results come back in that same order.
        size_t index = 0;
        (samples[index++].push_back(measures()), ...);
    }
    std::array<double, sizeof...(measures)> middle{};
    std::ranges::transform(samples, middle.begin(), [](std::vector<double>& each) {
        std::ranges::sort(each);
        // With an odd number of rounds, as all callers here pass, this is the true median: 15
        // samples give index 7, with seven on either side.
        return each[each.size() / 2];
    });
    return middle;
}

// A measurement of the time that the work takes, divided among its units.
auto timed(Work work, double units = 1) {
    // The closure owns the work, so it may outlive the caller's variables except those that the
    // work itself holds by reference. With units of 100, a run of 500 us counts as 5 us.
    return [work = std::move(work), units] { return microsecondsOf(work) / units; };
}

template <typename Record>
std::string encoded(const Record& record) {
    std::string body;
    record.Encode(&body);
    return body;
}

RequirementListMsg requirements(size_t count) {
    RequirementListMsg list;
    // The id drives the other fields: enforce alternates and status cycles through 0, 1 and 2, so
    // the mix repeats every six rows. Row 5 has enforce 1 and status 2.
    for (int32_t id = 0; list.Items.size() < count; ++id) {
        list.Items.push_back({.id = id,
                              .enforce = id % 2,
                              .status = id % 3,
                              .name = "Security update number " + std::to_string(id),
                              .description = "Install this update to keep access to the network."});
    }
    return list;
}

std::string statusBody() {
    return encoded(StepStatusMsg{.Status = numberOf(StepStatus::Scanning), .Progress = 40, .Description1 = "Scanning"});
}

PROCESS_MEMORY_COUNTERS memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    // A reading of zero is refused as well, because two of them would show no growth and pass the
    // limit.
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) || counters.WorkingSetSize == 0) {
        throw std::runtime_error("the memory in use cannot be read");
    }
    return counters;
}

void measureMemory() {
    Session session;
    session.connect();
    // Each delivery waits for its notices before the next is sent, so packets do not pile up and
    // add to the reading.
    const auto afterStatuses = [&, body = statusBody()](int count) {
        for (int i = 0; i < count; ++i) {
            session.deliver(MSG_SU_STEP_STATUS, body, kNoticesOfAStatus);
        }
        return memory().WorkingSetSize / kMiB;
    };
    // The first thousand let buffers and caches reach their working size. The 99,000 after them
    // bring the total to 100,000, and only growth between the two readings counts.
    const double early = afterStatuses(1000);
    const double late = afterStatuses(99000);
    report("memory, 100,000 statuses over 1,000", late - early, 1, "MiB");

    // As many of the smallest requirements as fit a packet of 5 MiB.
    RequirementListMsg list;
    list.Items.resize(113975);
    // The exchange moves the rows into a temporary that dies with this statement. Otherwise the
    // bench's own rows would still be in memory while the plug-in decodes its copy.
    const std::string body = encoded(std::exchange(list, {}));
    session.deliver(MSG_SU_RMD_LIST, body, kNoticesOfAList);
    // The peak is the highest working set since the process began, so it also covers building and
    // encoding the list above.
    report("peak memory, a 5 MiB list over the start", memory().PeakWorkingSetSize / kMiB - late, 320, "MiB");
}

// Each makes its result anew; destroying it is left out of the time.
void measureCodec() {
    const RequirementListMsg list = requirements(kLongList);
    const std::string body = encoded(list);
    const auto [copy, decode, encode] = medians(
        101,
        [&] {
            RequirementListMsg result;
            return microsecondsOf([&] { result = list; });
        },
        [&] {
            RequirementListMsg result;
            return microsecondsOf([&] { result.Decode(body); });
        },
        [&] {
            std::string result;
            return microsecondsOf([&] { list.Encode(&result); });
        });
    // The copy is the yardstick for both: if it takes 800 us, decoding may take 1200 us and
    // encoding 400 us.
    reportRatio("decode 10,000 requirements", decode, "copy", copy, 1.5);
    reportRatio("encode 10,000 requirements", encode, "copy", copy, 0.5);
}

// A packet to a thread that only reads it, and is waited for in the same way as the plug-in.
class BareLoopback {
public:
    BareLoopback() {
        // This thread plays both ends, so it connects first and accepts afterwards.
        socket_create(AF_INET, SOCK_STREAM, m_socket.put());
        socket_connect(m_socket.get(), AF_INET, "127.0.0.1", std::to_string(m_agent.port()).c_str());
        m_agent.accept();
        m_reader = std::jthread{[this] {
            uint8_t packet[256];
            // Ends when the connection is closed or fails, which is what lets the thread be
            // joined.
            while (socket_recv(m_socket.get(), packet, sizeof packet) > 0) {
                SetEvent(m_arrived.get());
            }
        }};
    }
    // Dropping the connection ends the reader's loop. The jthread's own stop request would not, as
    // the loop never looks at it, and the join would wait for ever.
    ~BareLoopback() { m_agent.drop(); }

    void deliver(const std::string& body) {
        m_agent.send(MSG_SU_STEP_STATUS, body);
        WaitForSingleObject(m_arrived.get(), INFINITE);
    }

private:
    FakeAgent m_agent;
    UniqueSocket m_socket;
    // Resets itself when a wait succeeds, so one delivery's signal does not release the next.
    const UniqueHandle m_arrived{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // Declared last and therefore destroyed first: the thread is joined while the socket and the
    // event it uses still exist.
    std::jthread m_reader;
};

void measureStatus() {
    Session session;
    session.connect();
    BareLoopback bare;
    const std::string body = statusBody();
    const auto [status, delivery, query] =
        medians(2001, timed([&] { session.deliver(MSG_SU_STEP_STATUS, body, kNoticesOfAStatus); }),
                timed([&] { bare.deliver(body); }), timed(IsRescanButtonEnabled));
    // The yardstick is the sum of two medians: with 20 us for the bare delivery and 4 us for the
    // query, a status may take 36 us.
    reportRatio("a status, from the send to the last notice", status, "delivery and query", delivery + query, 1.5);
}

void measureList() {
    Session session;
    session.connect();
    // Calls the plug-in directly on this thread, without a packet, so neither the network nor
    // decoding is in the time. Each closure owns its list.
    const auto perRow = [&](size_t rows) {
        return [&, rows, list = requirements(rows)] {
            // Or the time would include freeing the rows of the other list.
            const RequirementListMsg none;
            session.callbacks().PostureNotification(&none);
            return microsecondsOf([&] { session.callbacks().PostureNotification(&list); }) / static_cast<double>(rows);
        };
    };
    const auto [longList, shortList] = medians(31, perRow(kLongList), perRow(kShortList));
    // Work that grows in step with the list gives a ratio near 1. Work that grows with its square
    // would give about 100, as one list is 100 times the other.
    reportRatio("a row in a list of 10,000", longList, "in a list of 100", shortList, 2);
}

void measureLog() {
    const TempFolder folder;
    rk_log_setup(RK_OFF, RK_INFO, RK_OFF, (folder / "bench.log").c_str(), nullptr, "bench");
    const auto calls = [](int level, int count) {
        const Work work = [level, count] {
            for (int i = 0; i < count; ++i) {
                RK_LOG(level, "Received message: %s", "MSG_SU_STEP_STATUS");
            }
        };
        return timed(work, count);
    };
    // An unheard call is too short for the clock to time alone, hence 100,000 in a sample. Both
    // results are per call.
    const auto [unheard, written] = medians(51, calls(RK_TRACE, 100000), calls(RK_INFO, 100));
    // Comes before the end of the function, where the folder that holds the log file is destroyed.
    rk_log_free();
    reportRatio("a log call that no sink takes", unheard, "one written to the file", written, 0.001);
}

void measureStop() {
    const auto connected = [] {
        Session session;
        session.connect();
        // Only the stop is timed. The session's destructor runs after the figure has been taken.
        return microsecondsOf([&] { session.stop(); });
    };
    // At moments spread over the attempts and the pause behind them.
    const auto connecting = [delay = 0]() mutable {
        Session session;
        session.startWithoutAgent();
        // The delay survives from round to round because medians keeps one copy of the closure: 37
        // ms, then 74, up to 555 in the fifteenth round.
        Sleep(delay += 37);
        return microsecondsOf([&] { session.stop(); });
    };
    const auto flooded = [] {
        Session session;
        session.connect();
        // Declared after the session, so it is joined before the session and its agent are
        // destroyed. The loop ends only by an exception from send.
        const std::jthread flood{[&, body = statusBody()] {
            try {
                for (;;) {
                    session.agent().send(MSG_SU_STEP_STATUS, body);
                }
            } catch (const std::exception&) {
                // The plug-in has closed the connection.
            }
        }};
        // At four notices a status, 400 are the work of 100 statuses, so the flood is well under
        // way when the stop begins.
        session.awaitNotices(400);
        return microsecondsOf([&] { session.stop(); });
    };
    const auto [whenConnected, whenConnecting, whenFlooded] = medians(15, connected, connecting, flooded);
    report("Stop when connected", whenConnected / kMicrosecondsPerMs, 200, "ms");
    report("Stop when connecting", whenConnecting / kMicrosecondsPerMs, 200, "ms");
    report("Stop when flooded", whenFlooded / kMicrosecondsPerMs, 200, "ms");
}

}  // namespace

// The exit code is 0 when all limits were met, 1 when one was missed, and 2 when an exception cut
// the measurements short.
int main() try {
    const ConfigFile config{
        "<LogFileSize>5</LogFileSize><LogTrace>0</LogTrace><StealthMode>0</StealthMode>"
        "<EnableRescanButton>0</EnableRescanButton><VeskCount>3</VeskCount>"};
    // First, while the process has no earlier peak.
    measureMemory();
    measureCodec();
    measureStatus();
    measureList();
    measureLog();
    measureStop();
    return g_allMet ? 0 : 1;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench: %s\n", error.what());
    return 2;
}
