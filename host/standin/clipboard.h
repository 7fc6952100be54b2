// The stand-in's clipboard: each item keeps copies of the copied subtrees, made when they were
// copied, and the XML document built from them at that moment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frond/clipboard.h"
#include "frond/node.h"
#include "standin/node_copy.h"

namespace host {

class HostNode;

class HOST_API ClipboardItem : public frond::commkit::CClipboardItem {
public:
    // Copies the nodes with their subtrees (see CopySubtree) and builds the document.
    explicit ClipboardItem(const std::vector<frond::parallel::IParallelNode*>& nodes);
    ~ClipboardItem() override;
    ClipboardItem(const ClipboardItem&) = delete;
    ClipboardItem& operator=(const ClipboardItem&) = delete;

    frond::access::CXmlDocument* GetDocument() override;
    // The kept copies of the copied nodes, in the order they were copied.
    const std::vector<HostNode*>& Nodes() const;
    // The id of the node that a kept copy (or one below it) was made from; "" for others.
    std::wstring SourceId(frond::parallel::IParallelNode* copy) const;
    // A copy of a kept copy for pasting: every node of kind 1 and named after the node its
    // source was made from, with "~n" (the smallest free n from 1).
    SubtreeCopy CopyForPaste(HostNode* kept) const;
    // The document as XML text (UTF-8).
    std::string XmlText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The host's single clipboard (reset with the host model).
class HOST_API Clipboard : public frond::commkit::CClipboardManager {
public:
    static Clipboard& Get();
    frond::commkit::CClipboardItem* GetLastItem() override { return LastItem(); }
    ClipboardItem* LastItem() const { return items_.empty() ? nullptr : items_.back().get(); }
    // Makes the item and puts it on the clipboard as the newest one.
    ClipboardItem& AddItem(const std::vector<frond::parallel::IParallelNode*>& nodes);
    // Puts an item made before on the clipboard as the newest one.
    ClipboardItem& Push(std::unique_ptr<ClipboardItem> item);
    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }

private:
    Clipboard() = default;
    std::vector<std::unique_ptr<ClipboardItem>> items_;
};

}  // namespace host
