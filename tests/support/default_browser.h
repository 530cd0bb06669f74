#pragma once

#include <string>

#include "libcommon/scoped.h"
#include "support/import_swap.h"

// Gives one test empty keys of its own in place of HKEY_CURRENT_USER and HKEY_CLASSES_ROOT, so at first
// no browser is registered. It must outlive every thread that may read the registry.
class DefaultBrowser {
public:
    // module is the one that reads: the plug-in, or without it the test program.
    explicit DefaultBrowser(HMODULE module = nullptr);
    ~DefaultBrowser();

    // Registers the program and makes it the user's choice for links.
    void choose(const std::string& program) const;

    // Registers the program for a class, such as "http".
    void registerHandler(const std::string& className, const std::string& program) const;

private:
    HKEY redirect(HKEY key) const;

    UniqueRegKey m_root;
    UniqueRegKey m_user;
    UniqueRegKey m_classes;
    IMPORT_SWAP(RegOpenKeyExW) m_openKey;
};
