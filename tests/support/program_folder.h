#pragma once

#include "support/import_swap.h"
#include "support/temp_folder.h"

// Makes the test program seem to lie in a folder, so that what belongs beside the host's executable
// goes there. Every other process seems to lie there too.
class ProgramFolder {
public:
    // Without a module it is the test program's own calls that are answered.
    explicit ProgramFolder(const TempFolder& folder, HMODULE module = nullptr);

private:
    IMPORT_SWAP(GetProcAddress) m_getProcAddress;
};
