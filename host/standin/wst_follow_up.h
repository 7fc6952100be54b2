// The follow-up of the host's consumption-item modify command: what depends on the fields that
// a modify wrote, repaired through nested commands so that its undo and redo stay exact.
#pragma once

#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/modify_record.h"
#include "frond/node.h"

namespace host {

// After the records were written into node (oldValue filled): a changed content (8) or formula
// (7) recomputes the node's amount (CalcWastageAmount) and multi-formula (UpdateMultiFormula); a
// changed amount, given or recomputed, recomputes the consumption items below as the plug-in's
// amount update does (each child's formula with its content and the parent's amount, rounded to
// 3 decimals, depth first). Everything runs on mgr. An amount that cannot be computed shows
// "公式编辑错误" and throws frond::Exception with the reason; a consumption item below without a
// content field throws "消耗量含量丢失".
HOST_API void FollowUpModifiedItem(frond::parallel::IParallelNode* node,
                                   const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records,
                                   frond::commkit::CommandManager& mgr);

}  // namespace host
