// Any bytes as an event document: reading it is safe, and the depth that was measured ahead of the parse is
// the depth that the parser found.
#include <algorithm>
#include <cstdlib>

#include "qelshim/xmlui/nesting_depth.h"
#include "qelshim/xmlui/xml_ui_event.h"

namespace {

size_t depthOf(const XmlNode& first) {
    size_t deepest = 0;
    for (XmlNode node = first; !node.IsNull(); node = node.NextSibling(nullptr)) {
        // A declaration is a node without a name, and no element.
        const size_t own = node.GetName().empty() ? 0 : 1;
        deepest = std::max(deepest, own + depthOf(node.FirstChild(nullptr)));
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text{data, data + size};

    const XmlUIEvent event{text.c_str()};
    if (event.IsValid() && event.GetControl(event.GetId().c_str()).IsNull()) {
        std::abort();
    }
    event.Root().VisitAll([](const XmlNode& node) { XmlUIEvent::GetComboValue(node); });
    event.ToString();

    XmlDoc doc;
    if (doc.Parse(text.c_str()) && depthOf(doc.FirstNode(nullptr)) != nestingDepth(text.c_str())) {
        std::abort();
    }
    return 0;
}
