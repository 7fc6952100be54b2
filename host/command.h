// The host's command framework: commands, command managers, observers and revision events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/framework.h"
#include "host/model.h"
#include "host/node.h"

namespace frond {

// Thrown to abandon a command; the top-level manager rolls its changes back.
class HOST_API Exception : public std::exception {
public:
    Exception(const wchar_t* message, const wchar_t* detail = L"")
        : message_(message ? message : L""), detail_(detail ? detail : L"") {}
    const char* what() const noexcept override;
    const wchar_t* GetMessage() const { return message_.c_str(); }
    const wchar_t* GetDetail() const { return detail_.c_str(); }

private:
    std::wstring message_;
    std::wstring detail_;
    mutable std::string utf8_;
};

class HOST_API ExpParam : public Exception {
public:
    using Exception::Exception;
};

}  // namespace frond

namespace ZjFrondEx::cmd {

class HOST_API ICommandEvent {
public:
    virtual ~ICommandEvent() = default;
};

class HOST_API IShowDialogEvent {
public:
    virtual ~IShowDialogEvent() = default;
};

// A field modification: kind (1 flags, 2 numbers, 3 texts), new value, key, previous value.
struct HOST_API ModifyDataValue {
    ModifyDataValue() = default;
    ModifyDataValue(int k, CStringW newV, CStringW keyText, CStringW oldV = CStringW())
        : kind(k), newValue(std::move(newV)), key(std::move(keyText)), oldValue(std::move(oldV)) {}
    int kind = 3;
    CStringW newValue;
    CStringW key;
    CStringW oldValue;
};

}  // namespace ZjFrondEx::cmd

namespace frond::commkit {

using frond::parallel::IParallelNode;

class HOST_API CommandParameter {
public:
    virtual ~CommandParameter() = default;
};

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
    virtual IParallelNode* GetFocusNode() { return nullptr; }
    // Stored and owned.
    virtual void SetParameter(CommandParameter* parameter);
    virtual void SetAllowUndo(bool allow) { m_bAllowUndo = allow; }
    virtual int GetTag() { return m_nTag; }
    virtual void SetTag(int tag) { m_nTag = tag; }

    CommandParameter* GetParameter() { return m_pParameter.get(); }
    ZjFrondEx::cmd::ICommandEvent* GetCommandEvent() { return m_pEvent; }
    // True after ExecuteUndo ran last (set by the managers).
    bool WasUndone() const { return m_bUndone; }
    void SetCommandIdForTest(const wchar_t* id) { m_strCommandId = id; }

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

// An observer of command completion. The base implementations do nothing.
class HOST_API CommandCompleteNotify {
public:
    virtual ~CommandCompleteNotify() = default;
    virtual void CommandExecuteComplate(CommandBase*) {}
    virtual void CommandUndoComplate(CommandBase*) {}
    virtual void CommandRedoComplate(CommandBase*) {}
    virtual void CommandPreComplate(CommandBase*) {}
};

// Runs, keeps and owns commands; undoes and redoes the newest.
class HOST_API CommandManager {
public:
    explicit CommandManager(IStorageStream* stream = nullptr, int depth = -1);
    virtual ~CommandManager();
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    // Runs the command: kept (undo list, redo list cleared) or destroyed after the run. With
    // notify, attached observers hear Pre and Execute completion. An exception destroys the
    // command and propagates.
    bool Execute(CommandBase* command, bool keep = true, bool notify = false);
    // Undoes the newest command; it goes to the redo list (true) or is destroyed.
    bool UndoLast(bool keepForRedo = true);
    // Redoes the newest undone command; it goes back to the undo list (true) or is destroyed.
    bool RedoLast(bool keep = true);
    int GetCount() const { return static_cast<int>(undo_.size()); }
    CommandBase* GetAt(int index) const;
    CommandBase* GetLastCommand() const { return undo_.empty() ? nullptr : undo_.back().get(); }
    int GetRedoCount() const { return static_cast<int>(redo_.size()); }
    void Clear();

    // "" means every command, otherwise only that id.
    void AttachNotify(CommandCompleteNotify* observer, const wchar_t* idFilter = L"");
    void DetachNotify(CommandCompleteNotify* observer);

protected:
    enum class Event { Pre, Execute, Undo, Redo };
    void Notify(Event event, CommandBase* command);
    static void SetUndone(CommandBase* c, bool undone) { c->m_bUndone = undone; }
    std::vector<std::unique_ptr<CommandBase>> undo_;
    std::vector<std::unique_ptr<CommandBase>> redo_;

private:
    struct Observer {
        CommandCompleteNotify* notify;
        std::wstring filter;
    };
    std::vector<Observer> observers_;
};

}  // namespace frond::commkit

namespace bll::reviseAnalyse {

using frond::parallel::IParallelNode;

// What a command tells the revision analysis about itself.
class HOST_API IReviseEvent {
public:
    virtual ~IReviseEvent() = default;
    // 1 add, 2 modify, 3 delete.
    virtual int GetReviseType() = 0;
    virtual CVxList<IParallelNode*>* GetDealNodeList() = 0;
    virtual CVxList<CStringW>* GetDealKeyList() = 0;
    virtual CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* GetModify() = 0;
    virtual bool isUndo() = 0;
    virtual const wchar_t* GetProjectID() = 0;
    // Unions and proxy commands append their nested events in order.
    virtual void GetChildEvent(CVxList<IReviseEvent*>& out) { (void)out; }
};

}  // namespace bll::reviseAnalyse

namespace ZjFrondEx::cmd {

using frond::commkit::CommandBase;
using frond::commkit::CommandCompleteNotify;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using ZjFrondEx::data::IParallelNodeEx;

class HOST_API CommandBaseEx : public CommandBase {};

// Common revision-event state of the host's commands.
class HOST_API ReviseEventBase : public bll::reviseAnalyse::IReviseEvent {
public:
    int GetReviseType() override { return m_nReviseType; }
    CVxList<IParallelNode*>* GetDealNodeList() override { return m_pDealList.get(); }
    CVxList<CStringW>* GetDealKeyList() override { return &m_keyList; }
    CSimpleArray<ModifyDataValue>* GetModify() override { return nullptr; }
    bool isUndo() override;
    const wchar_t* GetProjectID() override;

protected:
    explicit ReviseEventBase(int type, CommandBase* self) : m_nReviseType(type), m_pSelf(self) {}
    void SetDealNodes(std::initializer_list<IParallelNode*> nodes);
    void SetEventNode(IParallelNode* node) { m_pEventNode = node; }
    bool m_bBuiltAsUndo = false;

private:
    int m_nReviseType;
    CommandBase* m_pSelf;
    IParallelNode* m_pEventNode = nullptr;
    std::unique_ptr<CVxList<IParallelNode*>> m_pDealList;
    CVxList<CStringW> m_keyList;
};

// Writes each record into its field, keeping the previous value; undo restores it.
class HOST_API CModifyCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CModifyCmd(IParallelNode* node, const ModifyDataValue& record);
    CModifyCmd(IParallelNode* node, const CSimpleArray<ModifyDataValue>& records);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pNode; }
    // Writes one record by the execute rules / fills oldValue from the field.
    virtual void SetFieldValue(IParallelNodeEx* node, ModifyDataValue& record);
    virtual void GetFieldValue(IParallelNodeEx* node, ModifyDataValue& record);

    CVxList<CStringW>* GetDealKeyList() override { return &m_keys; }
    CSimpleArray<ModifyDataValue>* GetModify() override { return &m_arrModify; }

protected:
    IParallelNode* m_pNode;
    IParallelNodeEx* m_pNodeEx;
    CSimpleArray<ModifyDataValue> m_arrModify;
    CSimpleArray<ModifyDataValue> m_arrOldValue;

private:
    struct Saved {
        int keyId;
        bool had;
        ZjFrondEx::data::CObject value;
    };
    std::vector<Saved> m_saved;
    CVxList<CStringW> m_keys;
};

// Takes the node out of its parent; undo puts it back at the same index.
class HOST_API CDeleteCmd : public CommandBaseEx, public ReviseEventBase {
public:
    explicit CDeleteCmd(IParallelNode* node);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    // Before execution: next sibling, else previous sibling, else parent; after: as computed then.
    IParallelNode* GetFocusNode() override;
    IParallelNode* GetNode() const { return m_pNode; }

protected:
    IParallelNode* ComputeFocus() const;
    IParallelNode* m_pNode;
    IParallelNode* m_pParent = nullptr;
    int m_nIndex = -1;
    bool m_bExecuted = false;
    IParallelNode* m_pFocus = nullptr;
};

// Removes the parent's first entry that is the child; undo re-inserts it there.
class HOST_API CRemoveChildCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CRemoveChildCmd(IParallelNode* child, IParallelNode* parent);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pChild; }

private:
    IParallelNode* m_pChild;
    IParallelNode* m_pParent;
    int m_nIndex = -1;
};

// Runs a list of commands as one; owns them.
class HOST_API CUnionCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CUnionCmd(CVxList<CommandBaseEx*>& commands, CommandCompleteNotify* observer);
    ~CUnionCmd() override;
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteRedo() override;
    IParallelNode* GetFocusNode() override;
    void SetChildCmdNotify(bool notify);
    int GetReviseType() override;
    CVxList<IParallelNode*>* GetDealNodeList() override { return nullptr; }
    void GetChildEvent(CVxList<bll::reviseAnalyse::IReviseEvent*>& out) override;
    const std::vector<CommandBaseEx*>& Commands() const { return m_commands; }

private:
    std::vector<CommandBaseEx*> m_commands;
    CommandCompleteNotify* m_pObserver;
    bool m_bChildNotify = true;
};

// Observers created by key: an observer that is also a framework object.
class HOST_API ICommandCompleteNotifyEx : public CommandCompleteNotify,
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

// A host command that runs its work as nested commands on a sub-command manager.
class HOST_API CommandBaseProxyEx : public ZjFrondEx::cmd::CommandBaseEx,
                                    public ZjFrondEx::cmd::ReviseEventBase {
public:
    explicit CommandBaseProxyEx(int reviseType = 2);
    void ExecuteUndo() override;
    void ExecuteRedo() override;
    frond::commkit::CommandManager* GetSubCommandManager() { return &m_subManager; }
    void GetChildEvent(CVxList<bll::reviseAnalyse::IReviseEvent*>& out) override;

protected:
    // Runs a nested command on the sub-command manager.
    void RunNested(frond::commkit::CommandBase* command) {
        m_subManager.Execute(command, true, false);
    }
    frond::commkit::CommandManager m_subManager;
};

namespace host {

// The application's top-level command manager: every command runs inside a change journal;
// a command that throws is rolled back, dropped and its message reported.
class HOST_API HostCommandManager : public frond::commkit::CommandManager {
public:
    // Runs a top-level command; false when it was abandoned (see LastError).
    bool Run(frond::commkit::CommandBase* command);
    bool Undo();
    bool Redo();
    // Changes of the last Run, Undo or Redo.
    const Journal& LastJournal() const { return journal_; }
    const std::wstring& LastError() const { return lastError_; }
    bool LastReloadRequested() const { return reload_; }

private:
    template <typename F>
    bool Journaled(F&& step);
    Journal journal_;
    std::wstring lastError_;
    bool reload_ = false;
};

}  // namespace host
