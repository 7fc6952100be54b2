// The host's clipboard: items of copied nodes, each with the XML document made when it was
// copied.
#pragma once

#include "frond/text.h"

namespace frond::access {

class CXmlElement;

// An ordered list of elements; it belongs to the element that answered it.
class HOST_API CXmlContainer {
public:
    virtual ~CXmlContainer() = default;
    virtual int GetCount() = 0;
    // Null out of range.
    virtual CXmlElement* GetAt(int index) = 0;
};

// An element of an XML document; it belongs to its document.
class HOST_API CXmlElement {
public:
    virtual ~CXmlElement() = default;
    // Depth 1: the direct child elements in order; a greater depth adds their descendants in
    // pre-order. Null when there are none. The container belongs to the element.
    virtual CXmlContainer* GetChildElements(int depth) = 0;
    // The attribute's text, or def when the element has no such attribute.
    virtual CStringW GetAttrValue(const wchar_t* name, const wchar_t* def) = 0;
};

// An XML document; it belongs to the clipboard item that holds it.
class HOST_API CXmlDocument {
public:
    virtual ~CXmlDocument() = default;
    // The root element, or null for an empty document.
    virtual CXmlElement* GetElementRoot() = 0;
};

}  // namespace frond::access

namespace frond::commkit {

// One copy on the clipboard. Its document, made when the nodes were copied, has the root
// element "Clipboard" with one "Node" element per copied node and descendant, in pre-order:
// attributes "type" (the node type's name), "level" (0 for a copied node, 1 below it, ...) and
// one per field (the key text, the value's text).
class HOST_API CClipboardItem {
public:
    virtual ~CClipboardItem() = default;
    // Never null; it belongs to the item.
    virtual frond::access::CXmlDocument* GetDocument() = 0;
};

// The host's clipboard; its items belong to it.
class HOST_API CClipboardManager {
public:
    virtual ~CClipboardManager() = default;
    // The newest item, or null when nothing was copied.
    virtual CClipboardItem* GetLastItem() = 0;
};

}  // namespace frond::commkit
