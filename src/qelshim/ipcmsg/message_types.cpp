#include "qelshim/ipcmsg/message_types.h"

namespace {

constexpr int kDestModuleShift = 24;
constexpr int kSrcModuleShift = 16;
constexpr uint32_t kModuleMask = 0xF;
constexpr uint32_t kFirstModule = 1;
constexpr uint32_t kLastModule = 14;

int32_t moduleAt(uint32_t code, int shift) {
    const uint32_t number = (code >> shift) & kModuleMask;
    return number >= kFirstModule && number <= kLastModule ? static_cast<int32_t>(number << shift) : kNoMsgModule;
}

}  // namespace

int32_t GetMsgDestModule(uint32_t code) {
    return moduleAt(code, kDestModuleShift);
}

int32_t GetMsgSrcModule(uint32_t code) {
    return moduleAt(code, kSrcModuleShift);
}

const char* GetMsgTypeName(uint32_t code) {
    switch (code) {
#define IPC_NAME_CASE(name, value) \
    case name:                     \
        return #name;
        IPC_MESSAGE_TYPES(IPC_NAME_CASE)
#undef IPC_NAME_CASE
    default:
        return "Undefined message type";
    }
}
