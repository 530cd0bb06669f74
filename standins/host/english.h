#pragma once

#include "veltrapass/host.h"

// An English text for every string that the plug-in asks for.
class EnglishStrings final : public HostStringTable {
public:
    int32_t GetString(uint32_t id, char* buffer, uint32_t* size) override;
};
