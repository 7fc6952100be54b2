// What a command tells the revision analysis about itself.
#pragma once

#include <initializer_list>
#include <memory>

#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/modify_record.h"
#include "frond/node.h"

namespace bll::reviseAnalyse {

// What a command tells the revision analysis about itself.
class HOST_API IReviseEvent {
public:
    virtual ~IReviseEvent() = default;
    // 1 add, 2 modify, 3 delete.
    virtual int GetReviseType() = 0;
    virtual CVxList<frond::parallel::IParallelNode*>* GetDealNodeList() = 0;
    virtual CVxList<CStringW>* GetDealKeyList() = 0;
    virtual CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* GetModify() = 0;
    virtual bool isUndo() = 0;
    virtual const wchar_t* GetProjectID() = 0;
    // Unions and proxy commands append their nested events in order.
    virtual void GetChildEvent(CVxList<IReviseEvent*>& out) { (void)out; }
};

}  // namespace bll::reviseAnalyse

namespace ZjFrondEx::cmd {

// Common revision-event state of the host's commands.
class HOST_API ReviseEventBase : public bll::reviseAnalyse::IReviseEvent {
public:
    int GetReviseType() override { return m_nReviseType; }
    CVxList<frond::parallel::IParallelNode*>* GetDealNodeList() override {
        return m_pDealList.get();
    }
    CVxList<CStringW>* GetDealKeyList() override { return &m_keyList; }
    CSimpleArray<ModifyDataValue>* GetModify() override { return nullptr; }
    bool isUndo() override;
    const wchar_t* GetProjectID() override;

protected:
    explicit ReviseEventBase(int type, frond::commkit::CommandBase* self)
        : m_nReviseType(type), m_pSelf(self) {}
    void SetDealNodes(std::initializer_list<frond::parallel::IParallelNode*> nodes);
    void SetEventNode(frond::parallel::IParallelNode* node) { m_pEventNode = node; }
    bool m_bBuiltAsUndo = false;

private:
    int m_nReviseType;
    frond::commkit::CommandBase* m_pSelf;
    frond::parallel::IParallelNode* m_pEventNode = nullptr;
    std::unique_ptr<CVxList<frond::parallel::IParallelNode*>> m_pDealList;
    CVxList<CStringW> m_keyList;
};

}  // namespace ZjFrondEx::cmd
