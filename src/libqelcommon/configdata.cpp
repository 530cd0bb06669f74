#include "libqelcommon/configdata.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <utility>

#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/unique_descriptor.h"
#include "libcommoncpp/storagepath.h"
#include "libcommoncpp/string_utils.h"
#include "libqelcommon/xmlmap/xmlmap.h"

RK_LOG_SOURCE("configdata");

namespace {

constexpr int32_t kNoFile = 1;

const ConfigParamDef* findParam(int32_t id) {
    for (const ConfigParamDef& param : ConfigParamTable) {
        if (std::cmp_equal(param.id, id)) {
            return &param;
        }
    }
    return nullptr;
}

bool parseNumber(const std::string& text, int32_t& number) {
    return rk_str_is_digits(text.c_str()) &&
           std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc{};
}

bool readWhole(const UniqueDescriptor& file, uint32_t size, std::string& content) {
    try {
        content.resize(size);
    } catch (const std::exception&) {
        return false;  // More than this process can hold.
    }
    return std::cmp_equal(rk_file_read(file.get(), content.data(), size), size);
}

}  // namespace

ConfigData::ConfigData() {
    loadXMLCfgFile();
}

int32_t ConfigData::GetConfigData(int32_t id, int32_t* out) const {
    std::string text;
    lookupValue(id, &text);
    if (parseNumber(text, *out)) {
        return kFromFile;
    }
    const ConfigParamDef* const param = findParam(id);
    if (param == nullptr) {
        *out = 0;
        return kNotFound;
    }
    RK_LOG(RK_WARN, "The cfg parameter for numeric value %s was invalid. Using default. (XML was %s)", param->name,
           text.c_str());
    *out = std::atol(param->defaultText);
    return kFromDefault;
}

int32_t ConfigData::GetConfigData(int32_t id, std::string* out) const {
    const int32_t result = lookupValue(id, out);
    const ConfigParamDef* const param = findParam(id);
    if (!out->empty() || param == nullptr) {
        return result;
    }
    *out = param->defaultText;
    return kFromDefault;
}

std::string ConfigData::GetConfigFilePath() {
    return StoragePath::GetZemPosturePathWithFileName("ZEMPostureCFG.xml");
}

int32_t ConfigData::loadXMLCfgFile() {
    const std::string path = GetConfigFilePath();
    if (rk_file_exists(path.c_str()) != RK_YES) {
        RK_LOG(RK_WARN, "ZEMPostureCFG.xml not found, using defaults");
        return kNoFile;
    }
    std::string content;
    if (const UniqueDescriptor file{rk_file_open(path.c_str(), _O_RDONLY | _O_BINARY, _S_IREAD)}; !file) {
        RK_LOG(RK_WARN, "Failed to open file = (%s)", path.c_str());
        return RK_FAILED;
    } else if (!readWhole(file, rk_file_get_size(path.c_str()), content)) {
        RK_LOG(RK_WARN, "Error reading file = (%s)", path.c_str());
        return RK_FAILED;
    }

    XmlMapHandle xml;
    try {
        xml.reparse(content.c_str());
    } catch (const XmlMapException&) {
        RK_LOG(RK_ERROR, "XML file could not be parsed");
        return RK_FAILED;
    }
    for (const ConfigParamDef& param : ConfigParamTable) {
        try {
            if (xml.hasKey(param.name)) {
                std::string value = xml.getValue(param.name);
                TrimWhitespace(value);
                m_values.emplace(param.id, std::move(value));
            }
        } catch (const XmlMapException&) {
            RK_LOG(RK_ERROR, "Trapped on reading a valid parameter in configuration XML");
        }
    }
    return RK_OK;
}

int32_t ConfigData::lookupValue(int32_t id, std::string* out) const {
    const auto entry = m_values.find(id);
    if (entry == m_values.end()) {
        return kNotFound;
    }
    *out = entry->second;
    return kFromFile;
}
