#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "libsocket/socket.h"
#include "qelshim/ipcmsg/message_types.h"
#include "qelshim/ipcmsg/records.h"

struct LinkClosed : std::runtime_error {
    LinkClosed() : std::runtime_error("the plug-in has closed the connection") {}
};

// The connection to the plug-in. It prints every packet that it receives, and throws LinkClosed at its end.
class Link {
public:
    explicit Link(UniqueSocket socket) : m_socket(std::move(socket)) {}

    void sendBody(uint32_t type, const std::string& body);

    template <typename Record>
    void send(uint32_t type, const Record& record) {
        std::string body;
        record.Encode(&body);
        sendBody(type, body);
    }

    // The next packet of that type; others are only printed.
    template <typename Record>
    Record await(uint32_t type) {
        Record record;
        while (receive() != type || record.Decode(m_body) != 0) {
        }
        return record;
    }

    // Waits for a packet and returns its type.
    uint32_t receive();

private:
    void read(void* buffer, uint32_t size);

    UniqueSocket m_socket;
    std::string m_body;
};

// One assessment, which follows the user's answers.
void playAssessment(Link& link);
