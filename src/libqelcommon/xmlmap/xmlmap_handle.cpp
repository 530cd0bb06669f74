#include <new>
#include <utility>

#include "libqelcommon/xmlmap/guarded_document.h"
#include "libqelcommon/xmlmap/xmlmap.h"

XmlMapHandle::XmlMapHandle(const char* text) {
    parse(text);
}

XmlMapHandle::XmlMapHandle(XmlMap* borrowed) : m_map(borrowed), m_borrowed(true) {}

XmlMapHandle::XmlMapHandle(XmlMapHandle&& other) noexcept
    : m_map(std::exchange(other.m_map, nullptr)), m_borrowed(other.m_borrowed) {}

XmlMapHandle::~XmlMapHandle() {
    release();
}

void XmlMapHandle::release() {
    if (!m_borrowed) {
        delete m_map;
    }
    m_map = nullptr;
    m_borrowed = false;
}

void XmlMapHandle::parse(const char* text) try {
    TiXmlBase::SetCondenseWhiteSpace(false);
    GuardedDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UNKNOWN);
    if (document.Error()) {
        throw XmlMapException{XmlMapException::kParseError, document.ErrorDesc()};
    }
    const TiXmlElement* const root = document.FirstChildElement();
    if (root == nullptr) {
        throw XmlMapException{XmlMapException::kParseError, "Null element"};
    }
    auto* const map = new XmlMap{root};
    release();
    m_map = map;
} catch (const std::bad_alloc&) {
    throw XmlMapException{XmlMapException::kNoMemory, "Memory failure in creating new XmlMap Object"};
}

void XmlMapHandle::reparse(const char* text) {
    release();
    parse(text);
}

bool XmlMapHandle::hasKey(const char* key) const {
    return m_map->hasKey(key);
}

const std::string& XmlMapHandle::getValue(const char* key) const {
    return hasKey(key) ? m_map->getValue(key) : m_empty;
}

const std::string& XmlMapHandle::getRequiredValue(const char* key) const {
    return m_map->getValue(key);
}

std::vector<std::string> XmlMapHandle::getValues(const char* key) const {
    return m_map->getValues(key);
}

void XmlMapHandle::getAttribute(const char* element, const char* attribute, std::string* out) const {
    m_map->getAttribute(element, attribute, out);
}

XmlMapHandle XmlMapHandle::getChild(const char* key) const {
    return XmlMapHandle{m_map->getChild(key)};
}

std::vector<XmlMapHandle> XmlMapHandle::getChildren(const char* key) const {
    std::vector<XmlMapHandle> children;
    for (XmlMap* child : m_map->getChildren(key)) {
        children.emplace_back(child);
    }
    return children;
}
