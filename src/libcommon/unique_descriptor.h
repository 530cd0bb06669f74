#pragma once

#include <utility>

#include "libcommon/rk_file.h"

// Owns what rk_file_open returned.
class UniqueDescriptor {
public:
    explicit UniqueDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~UniqueDescriptor() { close(); }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    explicit operator bool() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }

    // For a writer, which must know whether its data has arrived.
    bool close() { return *this && rk_file_close(std::exchange(m_descriptor, -1)) == 0; }

private:
    int m_descriptor;
};
