// The consumption-item view notify: passes each executed, undone or redone command on to the
// observer of the view it serves, then refreshes the active editor. Views reach one library-wide
// instance through CUpdateWastPartNotifyInstance.
#pragma once

#include "../frame/export.h"
#include "frond/command_base.h"
#include "frond/command_notify.h"
#include "solvane/object.h"

// A command observer that serves a target of the host's user interface.
class VXPW_API ICommandNotifyProxy : public frond::commkit::CommandCompleteNotify,
                                     public virtual sof::framework::IObject {
public:
    ~ICommandNotifyProxy() override = default;
    // The object the observer serves (not owned); null stops the serving.
    virtual void SetTarget(void* target) = 0;
};

// The target is the host's consumption-item view, an IWastPartView.
class CPwUpdateWastViewNotify : public ICommandNotifyProxy {
public:
    ~CPwUpdateWastViewNotify() override = default;
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;
    void SetTarget(void* target) override { m_pTarget = target; }

private:
    enum class Event { Execute, Undo, Redo };
    void Forward(Event event, frond::commkit::CommandBase* cmd);

    void* m_pTarget = nullptr;
};

// Keeps the library-wide consumption-item view notify.
class VXPW_API CUpdateWastPartNotifyInstance {
public:
    CUpdateWastPartNotifyInstance();
    ~CUpdateWastPartNotifyInstance();
    CUpdateWastPartNotifyInstance& operator=(const CUpdateWastPartNotifyInstance& other);

    // The library-wide instance, made on the first call (target null); null when it cannot be
    // made.
    static ICommandNotifyProxy* GetInstance();
    // Destroys the instance; the next GetInstance makes a new one.
    static void ReleaseInstance();

    static ICommandNotifyProxy* _pNotify;
};
