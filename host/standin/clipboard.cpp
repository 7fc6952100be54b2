/*
 * Keeps snapshots of copied node subtrees and presents them as an XML document. Creating an item
 * first duplicates the nodes under ids of their own, then writes the duplicates out as a flat list
 * of elements; later edits to the source nodes therefore do not reach the document. Pasting
 * duplicates a kept copy once more, with an id derived from the original source. The XML wrapper
 * objects are created on demand and owned by the document or by its elements, so callers receive
 * plain pointers that end with the item.
 */
#include "standin/clipboard.h"

#include <map>
#include <sstream>
#include <unordered_map>
#include <utility>

#include <pugixml.hpp>

#include "frond/enums.h"
#include "standin/keys.h"
#include "standin/model.h"
#include "standin/node_copy.h"
#include "standin/utf8.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

class XmlDocument;

class XmlContainer final : public frond::access::CXmlContainer {
public:
    explicit XmlContainer(std::vector<frond::access::CXmlElement*> elements)
        : elements_(std::move(elements)) {}
    int GetCount() override { return static_cast<int>(elements_.size()); }
    frond::access::CXmlElement* GetAt(int index) override {
        // The sign is tested first, because a negative index cast to size_t would become a huge
        // one.
        if (index < 0 || static_cast<size_t>(index) >= elements_.size()) return nullptr;
        return elements_[static_cast<size_t>(index)];
    }

private:
    std::vector<frond::access::CXmlElement*> elements_;
};

class XmlElement final : public frond::access::CXmlElement {
public:
    XmlElement(XmlDocument* document, pugi::xml_node node) : document_(document), node_(node) {}
    frond::access::CXmlContainer* GetChildElements(int depth) override;
    CStringW GetAttrValue(const wchar_t* name, const wchar_t* def) override {
        pugi::xml_attribute attribute = node_.attribute(ToUtf8(name ? name : L"").c_str());
        // The default is for an absent attribute only; one that is present but empty gives "".
        if (!attribute) return CStringW(def);
        return CStringW(FromUtf8(attribute.value()));
    }

private:
    XmlDocument* document_;
    pugi::xml_node node_;
    // Results by depth. Each container is held through a pointer, so one handed out earlier stays
    // put when another depth is asked for.
    std::map<int, std::unique_ptr<XmlContainer>> containers_;
};

class XmlDocument final : public frond::access::CXmlDocument {
public:
    pugi::xml_document& Pugi() { return doc_; }
    frond::access::CXmlElement* GetElementRoot() override {
        pugi::xml_node root = doc_.document_element();
        return root ? Wrap(root) : nullptr;
    }
    // One wrapper per element, kept by the document.
    XmlElement* Wrap(pugi::xml_node node) {
        // Keyed by pugixml's internal node pointer, since xml_node is only a light handle; asking
        // twice for one element gives the same wrapper.
        std::unique_ptr<XmlElement>& slot = elements_[node.internal_object()];
        if (!slot) slot = std::make_unique<XmlElement>(this, node);
        return slot.get();
    }

private:
    pugi::xml_document doc_;
    std::unordered_map<pugi::xml_node_struct*, std::unique_ptr<XmlElement>> elements_;
};

frond::access::CXmlContainer* XmlElement::GetChildElements(int depth) {
    if (depth < 1) return nullptr;
    std::unique_ptr<XmlContainer>& slot = containers_[depth];
    // An empty result is cached as well, but callers see null for it, never a container with count
    // 0.
    if (slot) return slot->GetCount() > 0 ? slot.get() : nullptr;
    std::vector<frond::access::CXmlElement*> found;
    // Pre-order below this element, down to the depth.
    std::vector<std::pair<pugi::xml_node, int>> stack;
    // Children are pushed last to first so that they are popped in document order. Depth 1 gives
    // the direct children only, depth 2 adds their children.
    for (pugi::xml_node c = node_.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element) stack.emplace_back(c, 1);
    while (!stack.empty()) {
        auto [node, level] = stack.back();
        stack.pop_back();
        found.push_back(document_->Wrap(node));
        if (level >= depth) continue;
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element) stack.emplace_back(c, level + 1);
    }
    slot = std::make_unique<XmlContainer>(std::move(found));
    return slot->GetCount() > 0 ? slot.get() : nullptr;
}

// One "Node" element per node of the copy, in pre-order, with its level below the copied node.
void AppendNodes(pugi::xml_node clipboard, HostNode* copy) {
    // All elements become siblings under the parent element, so "level" is what carries the
    // hierarchy: 0 for the copied node, 1 for its children, 2 for theirs.
    std::vector<std::pair<IParallelNode*, int>> stack{{copy, 0}};
    while (!stack.empty()) {
        auto [node, level] = stack.back();
        stack.pop_back();
        pugi::xml_node element = clipboard.append_child("Node");
        element.append_attribute("type") =
            ToUtf8(ZjFrondEx::Enum::eQuantityType2Text(node->GetType()).str()).c_str();
        element.append_attribute("level") = level;
        // A node of another class still gets its element, with type and level only.
        if (auto* h = dynamic_cast<HostNode*>(node)) {
            for (const auto& [key, value] : h->SortedFields()) {
                // A field named like one of the element's own attributes cannot be told apart.
                if (key == L"type" || key == L"level") continue;
                element.append_attribute(ToUtf8(key).c_str()) =
                    ToUtf8(value.ToString().str()).c_str();
            }
        }
        // Pushed in reverse so that the first child is written next, right after its parent.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (IParallelNode* child = node->GetChild(i)) stack.emplace_back(child, level + 1);
    }
}

// Counts items over the whole run; clearing the clipboard does not restart it, so a later item
// gets a new prefix.
int& ItemSerial() {
    static int serial = 0;
    return serial;
}

}  // namespace

struct ClipboardItem::Impl {
    std::vector<HostNode*> nodes;
    // Kept copy to the id of its source node. Ids are stored rather than pointers, so an entry
    // stays readable after the source is gone.
    std::unordered_map<IParallelNode*, std::wstring> sources;
    XmlDocument document;
};

ClipboardItem::ClipboardItem(const std::vector<IParallelNode*>& nodes)
    : impl_(std::make_unique<Impl>()) {
    std::wstring prefix = L"clip" + std::to_wstring(++ItemSerial()) + L"/";
    // Links a new id back to its source id, because the result of the copy lists only the nodes
    // made.
    std::unordered_map<std::wstring, std::wstring> sourceOfId;
    for (IParallelNode* node : nodes) {
        SubtreeCopy copy = CopySubtree(node, [&](HostNode* source) {
            // In the first item, source "B1" becomes "clip1/B1"; if the model already has that id,
            // "clip1/B1~2" is tried, then "~3" and so on.
            std::wstring id = prefix + source->Id();
            for (int n = 2; HostModel::Get().FindNode(id); ++n)
                id = prefix + source->Id() + L"~" + std::to_wstring(n);
            sourceOfId[id] = source->Id();
            return id;
        });
        // A node that gives no copy is skipped, so Nodes() can be shorter than the input.
        if (!copy.root) continue;
        impl_->nodes.push_back(copy.root);
        for (HostNode* made : copy.made) impl_->sources.emplace(made, sourceOfId[made->Id()]);
    }
    // Built after all copies are made, and from the copies, not from the source nodes.
    pugi::xml_node clipboard = impl_->document.Pugi().append_child("Clipboard");
    for (HostNode* node : impl_->nodes) AppendNodes(clipboard, node);
}

ClipboardItem::~ClipboardItem() = default;

frond::access::CXmlDocument* ClipboardItem::GetDocument() {
    return &impl_->document;
}

const std::vector<HostNode*>& ClipboardItem::Nodes() const {
    return impl_->nodes;
}

std::wstring ClipboardItem::SourceId(IParallelNode* copy) const {
    auto it = impl_->sources.find(copy);
    return it == impl_->sources.end() ? std::wstring() : it->second;
}

SubtreeCopy ClipboardItem::CopyForPaste(HostNode* kept) const {
    SubtreeCopy copy = CopySubtree(kept, [this](HostNode* source) {
        std::wstring base = SourceId(source);
        // A node this item did not make has no source id, so its own id serves as the base.
        if (base.empty()) base = source->Id();
        std::wstring id;
        // The id starts empty, which forces the first pass. A kept "clip1/B1" pastes as "B1~1", or
        // as "B1~2" when "B1~1" exists.
        for (int n = 1; id.empty() || HostModel::Get().FindNode(id); ++n)
            id = base + L"~" + std::to_wstring(n);
        return id;
    });
    for (HostNode* made : copy.made) made->SetKind(1);
    return copy;
}

std::string ClipboardItem::XmlText() const {
    std::ostringstream out;
    impl_->document.Pugi().save(out, "  ", pugi::format_default | pugi::format_no_declaration);
    return out.str();
}

Clipboard& Clipboard::Get() {
    static Clipboard clipboard;
    // A static initializer, so the reset hook is registered once, at the first Get, and not at
    // each call.
    static const bool hooked = [] {
        // Items keep nodes of the host model: they go with it.
        HostModel::OnReset([] { clipboard.Clear(); });
        return true;
    }();
    (void)hooked;
    return clipboard;
}

ClipboardItem& Clipboard::AddItem(const std::vector<IParallelNode*>& nodes) {
    return Push(std::make_unique<ClipboardItem>(nodes));
}

ClipboardItem& Clipboard::Push(std::unique_ptr<ClipboardItem> item) {
    // Items are held through pointers, so the returned reference survives later additions and ends
    // with Clear.
    items_.push_back(std::move(item));
    return *items_.back();
}

}  // namespace host
