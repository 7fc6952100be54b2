// Observers of command completion.
#pragma once

#include "frond/text.h"
#include "solvane/object.h"

namespace frond::commkit {

class CommandBase;

// An observer of command completion. The base implementations do nothing. ("Complate" is the
// platform's own spelling of these names, kept as the platform has them.)
class HOST_API CommandCompleteNotify {
public:
    virtual ~CommandCompleteNotify() = default;
    virtual void CommandExecuteComplate(CommandBase*) {}
    virtual void CommandUndoComplate(CommandBase*) {}
    virtual void CommandRedoComplate(CommandBase*) {}
    virtual void CommandPreComplate(CommandBase*) {}
};

}  // namespace frond::commkit

namespace ZjFrondEx::cmd {

// Observers created by key: an observer that is also a framework object.
class HOST_API ICommandCompleteNotifyEx : public frond::commkit::CommandCompleteNotify,
                                          public virtual sof::framework::IObject {};

struct HOST_API NotifyParam {
    CStringW name;
    CStringW value;
};

class HOST_API ICommandNotifyParam {
public:
    virtual ~ICommandNotifyParam() = default;
    virtual void SetNotifyParam(const NotifyParam& param) = 0;
    virtual void GetNotifyParam(NotifyParam& param) = 0;
};

}  // namespace ZjFrondEx::cmd
