// An XML document as a read-only tree that is queried by element name. Names are case-sensitive, and
// elements of one name keep the document's order. A map and its handles belong to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;

class XmlMapException {
public:
    static constexpr int32_t kParseError = 0;
    static constexpr int32_t kMissingKey = 1;
    static constexpr int32_t kNoMemory = 2;

    XmlMapException(int32_t code, std::string text);

    std::string message() const;

    int32_t m_code;
    std::string m_text;  // The parser's complaint, or the key that is missing.
};

// The child elements of one element. What a child starts with decides what it becomes:
//   nothing                     an empty value
//   text                        a value, with the child's attributes
//   an element that has content a nested map
// Any other child, such as one that starts with a comment or an empty element, is left out.
class XmlMap {
public:
    explicit XmlMap(const TiXmlElement* element);

    // Whether the key names a value or a nested map.
    bool hasKey(const char* key) const;

    // These four throw kMissingKey rather than return nothing. The singular forms give the first match.
    const std::string& getValue(const char* key) const;
    std::vector<std::string> getValues(const char* key) const;
    XmlMap* getChild(const char* key);
    std::vector<XmlMap*> getChildren(const char* key);

    // Looks at the first element of that name that has text; leaves out alone when there is no match.
    void getAttribute(const char* element, const char* attribute, std::string* out) const;

private:
    template <typename Value>
    using ByName = std::multimap<std::string, Value, std::less<>>;

    ByName<std::string> m_values;
    ByName<XmlMap> m_children;
    ByName<ByName<std::string>> m_attributes;
};

// Owns the map of a document that it parsed, or borrows a nested map, which lives as long as its
// document's map does. The queries are XmlMap's, and may be used only while a map is held.
class XmlMapHandle {
public:
    XmlMapHandle() = default;
    explicit XmlMapHandle(const char* text);
    explicit XmlMapHandle(XmlMap* borrowed);
    XmlMapHandle(XmlMapHandle&& other) noexcept;
    XmlMapHandle& operator=(XmlMapHandle&&) = delete;
    ~XmlMapHandle();

    // Both throw kParseError or kNoMemory. After a failure parse still holds the old map; reparse holds none.
    void parse(const char* text);
    void reparse(const char* text);

    bool hasKey(const char* key) const;
    // Empty for a key that is not there. One that names only nested maps still throws.
    const std::string& getValue(const char* key) const;
    // Throws for a key that is not there, too.
    const std::string& getRequiredValue(const char* key) const;
    std::vector<std::string> getValues(const char* key) const;
    void getAttribute(const char* element, const char* attribute, std::string* out) const;
    XmlMapHandle getChild(const char* key) const;
    std::vector<XmlMapHandle> getChildren(const char* key) const;

private:
    void release();

    XmlMap* m_map = nullptr;
    const std::string m_empty;
    bool m_borrowed = false;
};
