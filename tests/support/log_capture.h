#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "libcommon/rk_log.h"
#include "support/import_swap.h"

struct LogRecord {
    int level;  // RK_VERBOSE for every level without a name.
    std::string file;
    std::string function;
    std::string message;

    bool operator==(const LogRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LogRecord& record);

// Starts the log with every level going to the event log, and collects what any thread sends there.
// Frees the log at its end, so it must outlive the threads that log.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    std::vector<LogRecord> records() const;

    // The messages of the levels in the mask, oldest first.
    std::vector<std::string> messages(int mask = RK_ALL) const;

    // Whether a message of one of the levels in the mask holds the text.
    bool has(int mask, std::string_view text) const;

    void clear();

private:
    void add(const wchar_t* entry);

    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
    IMPORT_SWAP(ReportEventW) m_reportEvent;
};
