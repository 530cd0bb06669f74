/*
 * Loads the plug-in DLL and gives tests its exports and plug-in objects. A missing export throws,
 * so find() does not return null. An Owner is disposed of by code in the DLL, so it must go before
 * the PluginDll that made it.
 */
#pragma once

#include <memory>
#include <stdexcept>

#include "libcommon/scoped.h"
#include "veltrapass/plugin.h"

// vtzemshim.dll, loaded for the lifetime of the object.
class PluginDll {
public:
    using Owner = std::unique_ptr<IPresentationPlugin, decltype(&DisposePlugin)>;

    static constexpr wchar_t kName[] = L"vtzemshim.dll";

    HMODULE module() const { return m_module.get(); }

    template <typename Function>
    Function find(const char* name) const {
        const auto function = functionCast<Function>(GetProcAddress(module(), name));
        return function != nullptr ? function : throw std::runtime_error(name);
    }

    Owner create(const char* id = kPresentationInterfaceId) const {
        // For an id that is refused the Owner is empty, and DisposePlugin is then not called.
        return {static_cast<IPresentationPlugin*>(find<decltype(&CreatePlugin)>("CreatePlugin")(id)),
                find<decltype(&DisposePlugin)>("DisposePlugin")};
    }

private:
    const UniqueModule m_module{LoadLibraryW(kName)};
};
