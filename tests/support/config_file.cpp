#include "support/config_file.h"

ConfigFile::ConfigFile(HMODULE module) : m_folders(module) {}

ConfigFile::ConfigFile(std::string_view parameters, HMODULE module) : ConfigFile(module) {
    set(parameters);
}

void ConfigFile::set(std::string_view parameters) const {
    writeFile(path(), "<cfg>" + std::string{parameters} + "</cfg>");
}

std::string ConfigFile::path() const {
    return productFolder() + "\\Zem Posture\\ZEMPostureCFG.xml";
}

std::string ConfigFile::productFolder() const {
    return m_folders.path(CSIDL_COMMON_APPDATA) + "\\Tarvo\\Tarvo Veltrapass Quennic";
}
