// Lets GoogleTest show a record of the agent protocol by its fields.
#pragma once

#include <ostream>
#include <string>

#include "qelshim/ipcmsg/codec.h"

template <IpcRecord Record>
std::ostream& operator<<(std::ostream& out, const Record& record) {
    std::string text;
    record.ToString(&text);
    return out << text;
}
