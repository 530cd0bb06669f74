/*
 * Wraps a rapidxml document: parses text into it, adds elements and attributes, and prints it
 * again. Nodes keep bare pointers to their strings, which lie in m_text after a parse and in the
 * document's pool when added later. That is why the adding methods copy through AllocString first,
 * and why Parse drops the old nodes before it touches the buffer.
 */
#include "qelshim/xmlui/xml_doc.h"

#include <cstring>
#include <iterator>

#define RAPIDXML_NO_STREAMS
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "qelshim/xmlui/nesting_depth.h"

XmlDoc::XmlDoc() : m_document(std::make_unique<rapidxml::xml_document<char>>()) {}

// Defined here because the unique_ptr needs the complete rapidxml class to delete it, and the
// header only declares that class.
XmlDoc::~XmlDoc() = default;

XmlNode XmlDoc::AddNode(const char* name) {
    // The document is itself a node, so a child of it is a top-level element. Null is refused here
    // because AppendChild would accept it.
    return name != nullptr ? AppendChild({this, m_document.get()}, name) : XmlNode{};
}

bool XmlDoc::Parse(const char* text) {
    if (text == nullptr) {
        return false;
    }
    // The old nodes go first: they point into the buffer that is about to be replaced.
    m_document->remove_all_nodes();
    // The copy includes the final NUL, where rapidxml stops reading.
    m_text = std::vector<char>(text, text + std::strlen(text) + 1);
    try {
        // A depth of 256 is still parsed; 257 falls through to the clear below.
        if (nestingDepth(m_text.data()) <= kMaxDepth) {
            m_document->parse<rapidxml::parse_declaration_node | rapidxml::parse_no_data_nodes>(m_text.data());
            return true;
        }
    } catch (const rapidxml::parse_error&) {
        // The result is all that callers want to know.
    }
    // Also drops the partial tree that a parse error can leave behind.
    m_document->clear();
    return false;
}

XmlNode XmlDoc::FirstNode(const char* name) {
    return {this, m_document->first_node(name)};
}

XmlNode XmlDoc::AppendChild(const XmlNode& parent, const char* name) {
    if (parent.IsNull()) {
        return {};
    }
    rapidxml::xml_node<char>* const child = m_document->allocate_node(rapidxml::node_element, AllocString(name));
    parent.m_node->append_node(child);
    return {this, child};
}

bool XmlDoc::SetAttribute(const char* name, const char* value, const XmlNode& node) {
    if (name == nullptr || value == nullptr || node.IsNull()) {
        return false;
    }
    if (rapidxml::xml_attribute<char>* const existing = node.m_node->first_attribute(name)) {
        existing->value(AllocString(value));
    } else {
        node.m_node->append_attribute(m_document->allocate_attribute(AllocString(name), AllocString(value)));
    }
    return true;
}

char* XmlDoc::AllocString(const char* text) {
    return text != nullptr ? m_document->allocate_string(text, std::strlen(text) + 1) : nullptr;
}

std::string XmlDoc::ToString() const {
    std::string text;
    if (const rapidxml::xml_node<char>* const first = m_document->first_node()) {
        rapidxml::print(std::back_inserter(text), *first);
    }
    return text;
}
