#include "libcommon/log_file/log_file_fixture.h"
#include "libcommon/rk_status.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class LogFile : public LogFileFixture {
protected:
    void start(uint32_t maxSize) const {
        rk_log_set_max_size(maxSize);
        EXPECT_EQ(rk_log_set_file_level(RK_ERROR | RK_WARN | RK_INFO), RK_OK);
        EXPECT_EQ(rk_log_set_path(path.c_str()), RK_OK);
    }

    static Lines messagesIn(const std::string& file) {
        Lines messages = linesOf(file);
        std::ranges::transform(messages, messages.begin(), messageOf);
        return messages;
    }

    void makeCopies() const {
        for (int i = 1; i <= 5; ++i) {
            writeFile(copy(i), std::to_string(i));
        }
    }

    std::string copies() const {
        std::string all;
        for (int i = 1; i <= 6; ++i) {
            all += pathExists(copy(i)) ? readFile(copy(i)).substr(0, 1) : "-";
        }
        return all;
    }

    const std::string rotationFailed = "Log Rotating failed, keep using the original file " + path + ".";
};

TEST_F(LogFile, ARecordIsOneLineAndTheFileFollowsPathAndLevel) {
    start(100000);
    write("two\nlines");
    write("not for a plain file", RK_ENCRYPTED_RECORD);
    EXPECT_THAT(linesOf(path),
                ElementsAre(testing::MatchesRegex(R"(\[\w+ \w+ \d\d \d\d:\d\d:\d\d\.\d\d\d \d+\]\[test\])"
                                                  "Function: write Thread Id: 0x\\w+ File: file Line: 1 "
                                                  "Level: info :two lines")));

    const std::string other = folder / "other.log";
    rk_log_set_path(other.c_str());
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(rk_log_close_file(), RK_OK);
    write(std::string(5000, 'x'));
    EXPECT_THAT(linesOf(other), ElementsAre(testing::SizeIs(4095)));

    rk_log_set_file_level(RK_OFF);
    EXPECT_TRUE(DeleteFileA(other.c_str()));
}

TEST_F(LogFile, TheRecordThatReachesTheLimitStaysInTheOldFile) {
    start(1000);
    const std::string message(200, 'x');
    for (int i = 0; i < 4; ++i) {
        write(message);
    }
    write("fifth");
    EXPECT_EQ(messagesIn(copy(1)), Lines(4, message));
    EXPECT_THAT(messagesIn(path), ElementsAre("fifth"));
}

TEST_F(LogFile, AFullFileIsRotatedAtStartUpAndTheOldestCopyGoes) {
    makeCopies();
    writeFile(path, std::string(1000, '0'));
    start(1000);
    EXPECT_EQ(copies(), "01234-");
    EXPECT_EQ(readFile(path), "");
    EXPECT_THAT(events.messages(RK_ERROR), IsEmpty());
}

TEST_F(LogFile, WhileTheFileIsHeldRecordsGoOnIntoItAndTheCopiesSurvive) {
    makeCopies();
    start(1);
    Lines expected;
    {
        const UniqueHandle viewer = holdOpen(path);
        for (int i = 0; i < 6; ++i) {
            write("held");
            expected.insert(expected.end(), {"held", rotationFailed});
        }
    }
    EXPECT_EQ(copies(), "-1234-");

    write("free");
    expected.push_back("free");
    EXPECT_EQ(messagesIn(copy(1)), expected);
    EXPECT_EQ(copies(), "[1234-");
}

TEST_F(LogFile, AnOldestCopyThatCannotGoEndsTheRotation) {
    makeCopies();
    start(1);
    const UniqueHandle viewer = holdOpen(copy(5));
    write("record");
    EXPECT_THAT(events.messages(RK_ERROR), ElementsAre(StartsWith("Could not delete log file: ")));
    EXPECT_THAT(messagesIn(path), ElementsAre("record", rotationFailed));
    EXPECT_EQ(copies(), "12345-");
}

TEST_F(LogFile, TheCallbackHearsARecordBeforeTheWarningThatWritingItGave) {
    static Lines heard;
    heard.clear();
    rk_log_set_callback([](int, const char* text) { heard.emplace_back(text); });
    rk_log_set_callback_level(RK_ALL);
    start(1);
    events.clear();
    {
        const UniqueHandle viewer = holdOpen(path);
        write("record");
    }
    rk_log_set_callback(nullptr);
    EXPECT_THAT(messagesIn(path), ElementsAre("record", rotationFailed));
    EXPECT_THAT(events.messages(), ElementsAre("record", rotationFailed));
    EXPECT_THAT(heard, ElementsAre("record", rotationFailed));
}

TEST_F(LogFile, AFileThatCannotBeOpenedIsReportedForEachRecordUntilItCan) {
    const std::string below = folder / "missing\\ui.log";
    EXPECT_EQ(rk_log_setup(RK_OFF, RK_ALL, RK_OFF, below.c_str(), nullptr, nullptr), RK_LOG_EXISTED);
    events.clear();
    write("lost");
    write("lost");
    const auto report = StartsWith("Fail to open log file: (" + below + ")\nOSErrorStr(");
    EXPECT_THAT(events.messages(), ElementsAre(report, report));

    // Without a text for the error, its number stands in.
    events.clear();
    {
        // Named by a plain type: the attributes of the argument list's type do not carry into a template.
        using FormatMessageSwap =
            ImportSwap<"FormatMessageA", DWORD(WINAPI*)(DWORD, LPCVOID, DWORD, DWORD, LPSTR, DWORD, char**)>;
        const FormatMessageSwap noText{[](auto...) { return DWORD{0}; }};
        write("lost");
    }
    EXPECT_THAT(events.messages(),
                ElementsAre(StartsWith("Fail to open log file: (" + below + ")\nOSErrorStr(errorCode:3)")));

    createFolders(folder / "missing");
    events.clear();
    write("kept");
    rk_log_free();
    EXPECT_THAT(messagesIn(below), ElementsAre("kept", "Logging system shutdown"));
    EXPECT_THAT(events.messages(), IsEmpty());
}

}  // namespace
