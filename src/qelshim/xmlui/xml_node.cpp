/*
 * Implements the element handle: reads go straight to the rapidxml node, while new strings and
 * nodes come from the owning XmlDoc. A null handle passes through as another null handle, "" or
 * false, so calls can be chained over an element that is missing. DeepCopy and CopyChildren call
 * each other to copy a tree, one level of recursion for each level of nesting.
 */
#include <rapidxml/rapidxml.hpp>

#include "qelshim/xmlui/xml_doc.h"

std::string XmlNode::GetName() const {
    // rapidxml gives "" and not null for a node without a name, so the string can be built from
    // it.
    return IsNull() ? "" : m_node->name();
}

std::string XmlNode::GetValue() const {
    return IsNull() ? "" : m_node->value();
}

void XmlNode::SetName(TextRef name) {
    if (!IsNull() && name) {
        // The node stores only a pointer, so it gets a copy that lives as long as the document's
        // pool.
        m_node->name(m_doc->AllocString(name.get()));
    }
}

void XmlNode::SetValue(TextRef value) {
    if (!IsNull() && value) {
        m_node->value(m_doc->AllocString(value.get()));
    }
}

std::string XmlNode::GetAttribute(const char* name, bool* found) const {
    const auto* const attribute = IsNull() || name == nullptr ? nullptr : m_node->first_attribute(name);
    if (found != nullptr) {
        *found = attribute != nullptr;
    }
    return attribute != nullptr ? attribute->value() : "";
}

XmlNode& XmlNode::SetAttribute(const char* name, TextRef value) {
    if (!IsNull()) {
        m_doc->SetAttribute(name, value.get(), *this);
    }
    return *this;
}

bool XmlNode::RemoveAttribute(const char* name) {
    auto* const attribute = IsNull() || name == nullptr ? nullptr : m_node->first_attribute(name);
    if (attribute == nullptr) {
        return false;
    }
    m_node->remove_attribute(attribute);
    return true;
}

XmlNode XmlNode::AppendChild(TextRef name) const {
    return IsNull() ? XmlNode{} : m_doc->AppendChild(*this, name.get());
}

XmlNode XmlNode::FirstChild(const char* name) const {
    return IsNull() ? XmlNode{} : XmlNode{m_doc, m_node->first_node(name)};
}

XmlNode XmlNode::NextSibling(const char* name) const {
    // rapidxml requires a parent before it looks for siblings. A top-level element has one, the
    // document node; the document node itself has none.
    return Parent().IsNull() ? XmlNode{} : XmlNode{m_doc, m_node->next_sibling(name)};
}

XmlNode XmlNode::Parent() const {
    return IsNull() ? XmlNode{} : XmlNode{m_doc, m_node->parent()};
}

void XmlNode::CopyFrom(const XmlNode& source) {
    // A copy onto itself would remove the attributes before they are read.
    if (IsNull() || source.IsNull() || m_node == source.m_node) {
        return;
    }
    SetName(source.m_node->name());
    SetValue(source.m_node->value());
    // Nothing of the old set remains, and the new attributes are appended in the order of the
    // source.
    m_node->remove_all_attributes();
    for (const auto* each = source.m_node->first_attribute(); each != nullptr; each = each->next_attribute()) {
        SetAttribute(each->name(), each->value());
    }
}

void XmlNode::DeepCopy(XmlNode& target, const XmlNode& source) {
    if (!target.liesInside(source)) {
        target.CopyFrom(source);
        target.CopyChildren(source);
    }
}

void XmlNode::CopyChildren(const XmlNode& source) {
    // Tested here too, since this can be called directly. Copying a node's children into the node
    // itself would append each copy to the list being walked, and the loop would never reach its
    // end.
    if (liesInside(source)) {
        return;
    }
    for (XmlNode child = source.FirstChild(nullptr); !child.IsNull(); child = child.NextSibling(nullptr)) {
        // Created without a name; DeepCopy fills that in.
        XmlNode copy = AppendChild(nullptr);
        DeepCopy(copy, child);
    }
}

// Walks up from this node and starts with the node itself, so a node lies inside itself. With a
// null handle on either side the result is false.
bool XmlNode::liesInside(const XmlNode& other) const {
    for (const auto* node = m_node; node != nullptr; node = node->parent()) {
        if (node == other.m_node) {
            return true;
        }
    }
    return false;
}
