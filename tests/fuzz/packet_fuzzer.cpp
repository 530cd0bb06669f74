// Any bytes as a packet's body: what decodes must encode, and decode again to the same record.
#include <cstdlib>

#include "qelshim/ipcmsg/agent_records.h"
#include "qelshim/ipcmsg/records.h"

namespace {

template <typename Record>
void roundTrip(const std::string& body) {
    Record first;
    if (first.Decode(body) != 0) {
        return;
    }
    std::string encoded;
    std::string dump;
    first.Encode(&encoded);
    first.ToString(&dump);
    // The bytes themselves may differ: any byte but 0 is read as true.
    Record second;
    if (encoded.size() != body.size() || second.Decode(encoded) != 0 || !(second == first)) {
        std::abort();
    }
}

template <typename... Records>
void roundTripAs(const std::string& body) {
    (roundTrip<Records>(body), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What the plug-in receives, and two records that add the value types which those lack.
    roundTripAs<StepStatusMsg, PopupRequestMsg, CertRequestMsg, RequirementListMsg, ProductListMsg, PreferenceListMsg,
                ProfileStatusMsg, NotificationDataMsg, CheckReportMsg, PropertyItem>({data, data + size});
    return 0;
}
