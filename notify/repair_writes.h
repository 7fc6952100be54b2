// The undoable writes that observers run as repairs (see command_repairs.h): each keeps what it
// overwrites and gives back exactly that on undo, value and kind, removing what was not there;
// a redo writes again. Internal to the library.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "domain/batch_model.h"
#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/modify_cmd.h"
#include "frond/node.h"
#include "frond/object.h"
#include "frond/text.h"

namespace vxpw {

// Writes one field value of its exact kind: the host's modify command keeps what was there (and
// removes a field it created) for the undo; the value itself is written as it is, not through
// the record's text.
class CFieldValueCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CFieldValueCmd(frond::parallel::IParallelNode* node, const CStringW& key,
                   const ZjFrondEx::data::CObject& value);
    void SetFieldValue(ZjFrondEx::data::IParallelNodeEx* node,
                       ZjFrondEx::cmd::ModifyDataValue& record) override;

private:
    ZjFrondEx::data::CObject m_value;
};

// Runs a host operation that writes fields of the node directly: the named fields (those the
// operation writes) are kept first and given back on undo; a redo runs the operation again.
class CHostWriteCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CHostWriteCmd(frond::parallel::IParallelNode* node, std::initializer_list<CStringW> keys,
                  std::function<void()> write);
    void ExecuteCommand() override;

private:
    std::function<void()> m_write;
};

// Writes values into a bill's table of the batch model, in order: the value each replaces, or
// its absence, is kept and given back newest first on undo; a redo writes them again. The table
// is looked up at each run, so a table the host made anew in between is the one written.
class CBatchValuesCmd : public frond::commkit::CommandBase {
public:
    using Table = std::function<model::pc::IValueTable*()>;
    struct Value {
        CStringW subPrjId;
        CStringW key;
        ZjFrondEx::data::CObject value;
    };

    CBatchValuesCmd(Table table, std::vector<Value> values);
    // One value into a table that stays.
    CBatchValuesCmd(model::pc::IValueTable* table, const wchar_t* subPrjId, const CStringW& key,
                    const ZjFrondEx::data::CObject& value);
    void ExecuteCommand() override;
    void ExecuteUndo() override;

private:
    struct Saved {
        CStringW subPrjId;
        CStringW key;
        bool had;
        ZjFrondEx::data::CObject value;
    };

    Table m_table;
    std::vector<Value> m_values;
    std::vector<Saved> m_saved;
};

// Takes an entry out of a node's list of dependent nodes. Undo puts it back at its place, unless
// the list holds it again already (an undo that gave the whole list back); a redo takes it out
// again.
class CDependentRemoveCmd : public frond::commkit::CommandBase {
public:
    CDependentRemoveCmd(frond::parallel::IParallelNode* owner,
                        frond::parallel::IParallelNode* entry)
        : m_pOwner(owner), m_pEntry(entry) {}
    void ExecuteCommand() override;
    void ExecuteUndo() override;

private:
    CVxList<frond::parallel::IParallelNode*>* List() const;

    frond::parallel::IParallelNode* m_pOwner;
    frond::parallel::IParallelNode* m_pEntry;
    int m_nIndex = -1;
};

}  // namespace vxpw
