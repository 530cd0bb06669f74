#pragma once

#include <gmock/gmock.h>

#include <sstream>

#include "libcommon/rk_log.h"
#include "libcommon/scoped.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

// A running log whose file sink is still off.
class LogFileFixture : public testing::Test {
protected:
    using Lines = std::vector<std::string>;

    static void write(const std::string& message, uint8_t encrypt = RK_PLAIN_RECORD) {
        rk_log(RK_INFO, encrypt, "file", "write", 1, "%s", message.c_str());
    }

    static Lines linesOf(const std::string& file) {
        Lines lines;
        std::istringstream content{readFile(file)};
        for (std::string line; std::getline(content, line);) {
            EXPECT_THAT(line, testing::EndsWith("\r"));
            lines.push_back(line.substr(0, line.size() - 1));
        }
        return lines;
    }

    static std::string messageOf(const std::string& record) { return record.substr(record.find(" :") + 2); }

    // As a viewer holds it: the file can be neither renamed nor deleted meanwhile.
    static UniqueHandle holdOpen(const std::string& file) {
        return UniqueHandle{CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr)};
    }

    std::string copy(int number) const { return path + '.' + std::to_string(number); }

    TempFolder folder;
    const std::string path = folder / "ui.log";
    LogCapture events;
};
