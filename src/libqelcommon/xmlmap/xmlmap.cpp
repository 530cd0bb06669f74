#include "libqelcommon/xmlmap/xmlmap.h"

#include <tinyxml.h>

#include <utility>

namespace {

// Never an empty range. Unlike find, it starts at the first of equal keys.
template <typename Map>
auto entriesOf(Map& map, const char* key) {
    const auto range = map.equal_range(key);
    if (range.first == range.second) {
        throw XmlMapException{XmlMapException::kMissingKey, key};
    }
    return range;
}

}  // namespace

XmlMapException::XmlMapException(int32_t code, std::string text) : m_code(code), m_text(std::move(text)) {}

std::string XmlMapException::message() const {
    switch (m_code) {
    case kParseError:
        return "parse error " + m_text;
    case kMissingKey:
        return "missing key '" + m_text + "'";
    case kNoMemory:
        return "memory error";
    default:
        return "";
    }
}

XmlMap::XmlMap(const TiXmlElement* element) {
    for (auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const std::string& name = child->ValueStr();
        const TiXmlNode* const content = child->FirstChild();
        if (content == nullptr) {
            m_values.emplace(name, "");
        } else if (content->ToText() != nullptr) {
            m_values.emplace(name, content->ValueStr());
            auto& attributes = m_attributes.emplace(name, ByName<std::string>{})->second;
            for (auto* attribute = child->FirstAttribute(); attribute != nullptr; attribute = attribute->Next()) {
                attributes.emplace(attribute->NameTStr(), attribute->ValueStr());
            }
        } else if (content->ToElement() != nullptr && !content->NoChildren()) {
            m_children.emplace(name, XmlMap{child});
        }
    }
}

bool XmlMap::hasKey(const char* key) const {
    return m_children.contains(key) || m_values.contains(key);
}

const std::string& XmlMap::getValue(const char* key) const {
    return entriesOf(m_values, key).first->second;
}

std::vector<std::string> XmlMap::getValues(const char* key) const {
    std::vector<std::string> values;
    for (auto [entry, end] = entriesOf(m_values, key); entry != end; ++entry) {
        values.push_back(entry->second);
    }
    return values;
}

XmlMap* XmlMap::getChild(const char* key) {
    return &entriesOf(m_children, key).first->second;
}

std::vector<XmlMap*> XmlMap::getChildren(const char* key) {
    std::vector<XmlMap*> children;
    for (auto [entry, end] = entriesOf(m_children, key); entry != end; ++entry) {
        children.push_back(&entry->second);
    }
    return children;
}

void XmlMap::getAttribute(const char* element, const char* attribute, std::string* out) const {
    if (!m_attributes.contains(element)) {
        return;
    }
    const auto& attributes = entriesOf(m_attributes, element).first->second;
    if (attributes.contains(attribute)) {
        *out = entriesOf(attributes, attribute).first->second;
    }
}
