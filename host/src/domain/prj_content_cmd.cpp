/*
 * Writes one name=amount entry into a semicolon-separated text field of a bill, as an undoable
 * command. ExecuteCommand saves the old field value, lets SetPrjContentEntry build the new list
 * and stores it; ExecuteUndo puts back what was saved, so it needs an earlier execution.
 */
#include "domain/prj_content_cmd.h"
#include "frond/convert.h"
#include "standin/prj_content_entry.h"

#include <string>
#include <vector>

#include "standin/model.h"
#include "standin/list_iteration.h"

using frond::parallel::IParallelNode;

namespace host {

// Replaces the entry called name or appends it: "a=1;b=2" with b and 3 gives "a=1;b=3", and with c
// and 3 gives "a=1;b=2;c=3".
CStringW SetPrjContentEntry(const CStringW& list, const CStringW& name, const CStringW& value) {
    const std::wstring& text = list.str();
    std::wstring entry = name.str() + L"=" + value.str();
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L';', start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    bool found = false;
    for (std::wstring& part : parts) {
        // A part without an equals sign is compared whole, since find then returns npos.
        if (part.substr(0, part.find(L'=')) != name.str()) continue;
        part = entry;
        found = true;
        // Stops at the first match; later entries of the same name stay as they are.
        break;
    }
    if (!found) {
        if (text.empty()) return CStringW(entry);
        // A list already ending in a semicolon gets no second one.
        return CStringW(text.back() == L';' ? text + entry : text + L";" + entry);
    }
    std::wstring out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? L";" : L"") + parts[i];
    return CStringW(out);
}

}  // namespace host

namespace common::cmd {

using ZjFrondEx::data::CObject;

CModifyPrjContentCmd::CModifyPrjContentCmd(IParallelNode* bill, const wchar_t* key,
                                           CStringW content, double sum)
    : ReviseEventBase(2, this),
      m_pBill(bill),
      m_strKey(key),
      m_strContent(std::move(content)),
      m_dSum(sum) {
    m_strCommandId = L"common.cmd.ModifyPrjContentCmd";
    m_strTitle = L"修改";
    SetEventNode(bill);
}

void CModifyPrjContentCmd::ExecuteCommand() {
    CStringW amount = frond::commkit::DataConvert::Float2TextEx(m_dSum, -1, false);
    host::HostModel::Get().Record(L"CModifyPrjContentCmd",
                                  {m_strKey.str(), m_strContent.str(), amount.str()}, {m_pBill});
    SetDealNodes({m_pBill});
    if (!m_pBill) return;
    CObject* current = m_pBill->GetFieldValue(m_strKey);
    // Remembers absence separately from an empty value, so that undo can remove a field this
    // command created.
    m_bHadField = current != nullptr;
    // Copied before the write below replaces the field's value.
    m_oldValue = current ? *current : CObject();
    CStringW list = current ? current->ToString() : CStringW();
    m_pBill->SetFieldValue(m_strKey, CObject(host::SetPrjContentEntry(list, m_strContent, amount)));
}

void CModifyPrjContentCmd::ExecuteUndo() {
    if (!m_pBill) return;
    if (m_bHadField) {
        m_pBill->SetFieldValue(m_strKey, m_oldValue);
    } else if (auto* node = dynamic_cast<host::HostNode*>(m_pBill)) {
        node->EraseField(m_strKey);
    }
}

}  // namespace common::cmd
