#include "qelshim/ipcmsg/codec.h"

void IpcMessageCodec::dumpFieldName(std::string_view& names, std::string& out) {
    constexpr std::string_view kSeparator = ", ";
    if (names.starts_with(kSeparator)) {
        names.remove_prefix(kSeparator.size());
        out += ',';
    }
    const std::string_view name = names.substr(0, names.find(kSeparator));
    names.remove_prefix(name.size());
    out.append(name).append(1, ':');
}
