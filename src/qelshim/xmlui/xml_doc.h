// A document and handles on its elements. Texts pass through unchanged; names match whole and by case.
// A document and its handles belong to one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qelshim/xmlui/text_ref.h"

namespace rapidxml {
template <class Ch>
class xml_node;
template <class Ch>
class xml_document;
}  // namespace rapidxml

class XmlDoc;

// Owns nothing and is valid until its document is destroyed or parses again. On a null handle, and
// with a null argument, an operation does nothing and gives a null handle, "" or false.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(XmlDoc* doc, rapidxml::xml_node<char>* node) : m_doc(doc), m_node(node) {}
    XmlNode(const XmlNode&) = default;
    XmlNode& operator=(const XmlNode&) = default;
    virtual ~XmlNode() = default;

    bool IsNull() const { return m_doc == nullptr || m_node == nullptr; }

    std::string GetName() const;
    // For a parsed element, its first run of text.
    std::string GetValue() const;
    void SetName(TextRef name);
    void SetValue(TextRef value);

    std::string GetAttribute(const char* name, bool* found = nullptr) const;
    // A new attribute goes last; one that exists keeps its place.
    XmlNode& SetAttribute(const char* name, TextRef value);
    bool RemoveAttribute(const char* name);

    // A null name gives an element without one.
    XmlNode AppendChild(TextRef name) const;

    // A null name matches any.
    XmlNode FirstChild(const char* name) const;
    XmlNode NextSibling(const char* name) const;
    XmlNode Parent() const;

    // Takes the name, the value and the attributes of source, which may lie in another document.
    void CopyFrom(const XmlNode& source);
    // These two copy nothing into a node that lies inside the source: that would never end.
    static void DeepCopy(XmlNode& target, const XmlNode& source);
    void CopyChildren(const XmlNode& source);

    // Calls visit with this node and then with every node below it, in document order.
    template <typename Visit>
    void VisitAll(const Visit& visit) const {
        visit(*this);
        for (XmlNode child = FirstChild(nullptr); !child.IsNull(); child = child.NextSibling(nullptr)) {
            child.VisitAll(visit);
        }
    }

private:
    friend class XmlDoc;

    bool liesInside(const XmlNode& other) const;

    XmlDoc* m_doc = nullptr;
    rapidxml::xml_node<char>* m_node = nullptr;
};

// Every name and value is copied into the document's pool, which only grows: a document is meant to
// be built, used once and destroyed.
class XmlDoc {
public:
    // Far more than any UI needs, and far less than a thread's stack can take.
    static constexpr size_t kMaxDepth = 256;

    XmlDoc();
    virtual ~XmlDoc();
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;

    // A new last top-level element.
    virtual XmlNode AddNode(const char* name);

    // Replaces the content. A text that is malformed or nested deeper than kMaxDepth leaves the
    // document empty; null leaves it as it is.
    virtual bool Parse(const char* text);

    // A null name matches any, also an XML declaration.
    XmlNode FirstNode(const char* name);

    XmlNode AppendChild(const XmlNode& parent, const char* name);
    bool SetAttribute(const char* name, const char* value, const XmlNode& node);
    char* AllocString(const char* text);

    // The first top-level node with all below it: one node a line, indented by tabs.
    std::string ToString() const;

private:
    std::unique_ptr<rapidxml::xml_document<char>> m_document;
    std::vector<char> m_text;  // Parsed in place: the nodes point into it.
};
