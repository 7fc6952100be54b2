// A command of the host's command framework, with its parameter and event interfaces.
#pragma once

#include <memory>

#include "frond/node.h"
#include "frond/text.h"
#include "solvane/object.h"

namespace ZjFrondEx::cmd {

// An event record handed to a command; stored, never owned.
class HOST_API ICommandEvent {
public:
    virtual ~ICommandEvent() = default;
};

// What a command may use to show a dialog; passed on, never called.
class HOST_API IShowDialogEvent {
public:
    virtual ~IShowDialogEvent() = default;
};

}  // namespace ZjFrondEx::cmd

namespace frond::commkit {

// A command's parameter; a command given one owns it.
class HOST_API CommandParameter {
public:
    virtual ~CommandParameter() = default;
};

// Where a command manager may store its commands.
class HOST_API IStorageStream {
public:
    virtual ~IStorageStream() = default;
};

class CommandManager;

// A command. Operations keep the host's virtual-table order.
class HOST_API CommandBase : public virtual sof::framework::IObject {
public:
    CommandBase();
    ~CommandBase() override;
    virtual void ExecuteCommand() = 0;
    // Default: only enters the undone state.
    virtual void ExecuteUndo() {}
    // Default: runs ExecuteCommand again.
    virtual void ExecuteRedo() { ExecuteCommand(); }
    virtual bool GetUnManualFlag() { return m_bUnManual; }
    virtual void SetUnManualFlag(bool flag) { m_bUnManual = flag; }
    virtual bool AllowUndo() { return m_bAllowUndo; }
    virtual CStringW CommandTitle() { return m_strTitle; }
    virtual CStringW GetCommandId() { return m_strCommandId; }
    virtual bool DataReLoad() { return false; }
    virtual void SetCommandEvent(ZjFrondEx::cmd::ICommandEvent* event) { m_pEvent = event; }
    // The node the command acts on; null by default.
    virtual frond::parallel::IParallelNode* GetFocusNode() { return nullptr; }
    // Stored and owned.
    virtual void SetParameter(CommandParameter* parameter);
    virtual void SetAllowUndo(bool allow) { m_bAllowUndo = allow; }
    virtual int GetTag() { return m_nTag; }
    virtual void SetTag(int tag) { m_nTag = tag; }

    CommandParameter* GetParameter() { return m_pParameter.get(); }
    ZjFrondEx::cmd::ICommandEvent* GetCommandEvent() { return m_pEvent; }
    // True after ExecuteUndo ran last (set by the managers).
    bool WasUndone() const { return m_bUndone; }

protected:
    CStringW m_strCommandId;
    CStringW m_strTitle;

private:
    friend class CommandManager;
    bool m_bUnManual = false;
    bool m_bAllowUndo = true;
    bool m_bUndone = false;
    int m_nTag = 0;
    ZjFrondEx::cmd::ICommandEvent* m_pEvent = nullptr;
    std::unique_ptr<CommandParameter> m_pParameter;
};

}  // namespace frond::commkit

namespace ZjFrondEx::cmd {

// The base of the host's extended commands.
class HOST_API CommandBaseEx : public frond::commkit::CommandBase {};

}  // namespace ZjFrondEx::cmd
