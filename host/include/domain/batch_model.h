// The batch model of a batch project (批次工程): for every enrolled bill item, a table of values
// per sub-project (子工程), the amount under the key text of eQuantityFieldType 6 ("数量") among
// them. The host owns the model and its tables; callers use them, never free them.
// Sub-project ids hold neither "_" nor ",", the separators of the sub-project amount texts
// ("S1_12.5,S2_3"): the host refuses such ids where sub-projects are made.
#pragma once

#include "frond/node.h"
#include "frond/object.h"
#include "frond/text.h"

namespace model::pc {

// One bill item's values, addressed by sub-project id and field key. Writes take effect at once,
// outside any command; the host's change journal records them (so an abandoned command rolls
// them back), but a command that wants its undo to give them back keeps what it overwrote.
class HOST_API IValueTable {
public:
    virtual ~IValueTable() = default;
    // The value stored for the sub-project under the key, or null when there is none. Owned by
    // the table; valid until that value is next written or removed.
    virtual ZjFrondEx::data::CObject* GetValue(const wchar_t* subPrjId, const wchar_t* key) = 0;
    // Stores a copy of the value (its kind kept), also for an id the batch tree does not list.
    virtual void SetValue(const wchar_t* subPrjId, const wchar_t* key,
                          const ZjFrondEx::data::CObject& value) = 0;
    // Removes the value, so that GetValue answers null again; nothing when there is none.
    virtual void RemoveValue(const wchar_t* subPrjId, const wchar_t* key) = 0;
    // The number of sub-projects that hold a value under the key; when it is 1, out is set to that
    // sub-project's id, otherwise out is left as it was.
    virtual int GetOnlySubPrjId(const wchar_t* key, CStringW& out) = 0;
};

// A batch project's model.
class HOST_API IPcModel {
public:
    virtual ~IPcModel() = default;
    // The value table of an enrolled bill item of this project (every bill at set-up, and those
    // enrolled later, by a paste for instance); null for any other node, a bill of another
    // project, or a bill that has none. Owned by the model.
    virtual IValueTable* GetValueTable(frond::parallel::IParallelNode* bill) = 0;
};

}  // namespace model::pc
