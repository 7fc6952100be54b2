// Site transport (工地运输) of a consumption item: the loss rate and the packing coefficient of the
// item's row in the project's transport parameters.
#pragma once

#include "../frame/export.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/node.h"
#include "frond/text.h"

namespace pw {

// Holds no data; offers the update as a static operation.
class VXPW_API CPwUpdateTransport {
public:
    CPwUpdateTransport() = default;
    CPwUpdateTransport(const CPwUpdateTransport&) = default;
    // Nothing to assign: answers the object.
    CPwUpdateTransport& operator=(const CPwUpdateTransport&) { return *this; }

    // Looks up the row of the item's transport class (eQuantityFieldType 39) in the table of its
    // line type and writes the row's packing coefficient into 86 and, with withLossRate, the
    // loss rate its formula gives into 35. Items of type 5 take part, and any item whose
    // "计算工地运输" is "1". The line type is "架空线路", or in the Toskar edition the item's line
    // text (78), or in the Brevan edition the overhead line of the supplier ("供货方" "甲供" or
    // "乙供"). A class that no row carries empties 39 and writes nothing else; a line type other
    // than the overhead and cable lines (owner- and contractor-supplied included) and the 10kV
    // and 400V overhead lines empties 39 too and goes on.
    //
    // With a manager every write goes into one host consumption-item modify command (speType
    // its speciality text) that the manager runs and takes over, so that its undo gives all of
    // it back; an equipment-like class under an overhead or cable line item also sets
    // "设备性材料" there. Without a manager the values are written directly, without undo.
    // Anything missing (typed access, class, service, model, table) ends it without a change.
    // The dialog event and the fifth text are not used.
    static void UpdateTran(frond::parallel::IParallelNode* node,
                           ZjFrondEx::cmd::IShowDialogEvent* dialogEvent,
                           frond::commkit::CommandManager* manager, const CStringW& projectId,
                           CStringW speType, CStringW unused, bool withLossRate);
};

}  // namespace pw
