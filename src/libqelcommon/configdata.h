#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "libqelcommon/config_params.h"

// The posture configuration, as "ZEMPostureCFG.xml" has it at the moment of construction. Make one for a
// question or two and drop it: that is how a change of the file takes effect.
//
// Whatever is wrong with the file is logged, and leaves the defaults.
class ConfigData {
public:
    // Where the answer of a query came from.
    static constexpr int32_t kFromFile = 2;
    static constexpr int32_t kFromDefault = 1;
    static constexpr int32_t kNotFound = -1;

    ConfigData();

    // The file's value counts when it is decimal digits and nothing else, and fits. Otherwise, and also when
    // the file has none, a warning is logged. An unknown id gives 0.
    int32_t GetConfigData(int32_t id, int32_t* out) const;

    // Pass an empty string: any other stands in for a value that the file lacks, with kNotFound.
    int32_t GetConfigData(int32_t id, std::string* out) const;

private:
    static std::string GetConfigFilePath();
    int32_t loadXMLCfgFile();
    int32_t lookupValue(int32_t id, std::string* out) const;

    std::map<int32_t, std::string> m_values;
};
