/*
 * Turns what the log sends to the event log into records that tests can query. The constructor
 * swaps ReportEventW before it starts the log, and add then parses the header of an entry into a
 * LogRecord. Readers work on a copy made under the mutex, so they can run while other threads log.
 */
#include "support/log_capture.h"

#include <algorithm>

#include "libcommon/ansi_text.h"

namespace {

std::string headerField(const std::string& entry, const std::string& label) {
    const size_t start = entry.find(label);
    if (start == std::string::npos) {
        return "";
    }
    // Without a line end the count wraps to a huge number, and substr stops at the end of the
    // entry.
    return entry.substr(start + label.size(), entry.find('\n', start) - start - label.size());
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const LogRecord& record) {
    return out << '[' << rk_log_level_name(record.level) << "] " << record.file << ' ' << record.function << ": "
               << record.message;
}

LogCapture::LogCapture()
    : m_reportEvent{[this](HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR* strings, void*) {
          add(strings[0]);
          return TRUE;
      }} {
    rk_log_setup(RK_ALL, RK_OFF, RK_OFF, nullptr, nullptr, "test");
}

LogCapture::~LogCapture() {
    // Runs before the members are destroyed, so an entry sent while the log is freed still finds
    // the swap, the mutex and the vector.
    rk_log_free();
}

std::vector<LogRecord> LogCapture::records() const {
    const std::lock_guard lock{m_mutex};
    return m_records;
}

std::vector<std::string> LogCapture::messages(int mask) const {
    std::vector<std::string> found;
    for (const LogRecord& record : records()) {
        if ((record.level & mask) != 0) {
            found.push_back(record.message);
        }
    }
    return found;
}

bool LogCapture::has(int mask, std::string_view text) const {
    return std::ranges::any_of(messages(mask),
                               [text](const std::string& message) { return message.find(text) != std::string::npos; });
}

void LogCapture::clear() {
    const std::lock_guard lock{m_mutex};
    m_records.clear();
}

void LogCapture::add(const wchar_t* entry) {
    const std::string text = wideToAnsi(entry);
    const int level = rk_log_level_from_name(headerField(text, "Level: ").c_str());
    // The level is the last field of the header, and an empty line usually follows it.
    const size_t lastField = text.find("Level: ");
    const size_t headerEnd = lastField != std::string::npos ? text.find('\n', lastField) : std::string::npos;
    // With "Level: X", two line ends and "Hi", the first line end is at 8 and the message starts
    // at 10. An entry without a level is kept whole, and one that stops at its header's line end
    // gives an empty message.
    const size_t start = headerEnd == std::string::npos ? 0 : headerEnd + (text[headerEnd + 1] == '\n' ? 2 : 1);

    const std::lock_guard lock{m_mutex};
    m_records.push_back({level != RK_OFF ? level : RK_VERBOSE, headerField(text, "File: "),
                         headerField(text, "Function: "), text.substr(start)});
}
