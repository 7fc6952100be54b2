// Shared set-up of the consumption-item delete tests: a project, a top-level command manager and
// readers of what the last top-level run changed.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "commands/CDeleteWstCmd_PW.h"
#include "tests/fixture.h"
#include "standin/model.h"

namespace vxtest {

// Field keys of the delete tests (eQuantityFieldType 6, 8, 41, 59, 60, 90, 131).
inline constexpr const wchar_t* kAmount = L"数量";
inline constexpr const wchar_t* kContent = L"含量";
inline constexpr const wchar_t* kRationCost = L"单价";
inline constexpr const wchar_t* kPrjContentList = L"工程内容量";
inline constexpr const wchar_t* kPrjContent = L"工程内容";
inline constexpr const wchar_t* kMarketPrice = L"市场价";
inline constexpr const wchar_t* kRelation = L"关联父级量";
inline constexpr const wchar_t* kSplit = L"拆分";
inline constexpr const wchar_t* kUncalculated = L"未计价";
inline constexpr const wchar_t* kCooperateScale = L"配合规模";

class DeleteWstTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A command for the nodes, with the project's property page.
    CDeleteWstCmd_PW* Command(std::initializer_list<IParallelNode*> nodes, ePrjSpeType speType = 0,
                              bool deleteProxies = true);
    // Runs the command at the top level (which owns it) and expects it to succeed.
    CDeleteWstCmd_PW* Run(CDeleteWstCmd_PW* command);
    // A fresh host model and project, for table rows that need a tree of their own.
    void Restart() {
        manager.Clear();
        DeleteWstTest::SetUp();
    }
    void Undo() { ASSERT_TRUE(manager.UndoLast()) << U8(manager.LastError()); }
    void Redo() { ASSERT_TRUE(manager.RedoLast()) << U8(manager.LastError()); }

    // The other-schemes node under the scheme root, listing the references.
    HostNode* OtherSchemes(std::initializer_list<IParallelNode*> references);
    // A scheme under the scheme root.
    HostNode* Scheme(const std::wstring& id);

    // Ids of the node's children, comma-separated.
    static std::string Children(IParallelNode* node);
    // Ids of the nodes the last top-level run took out of the tree, in the order it did.
    std::string Removed() const;
    // Ids of the first node of each recorded call of the operation, comma-separated.
    std::string CalledWith(const std::wstring& op) const;
    // The arguments of each recorded call of the operation, "|"-separated per call.
    std::string ArgumentsOf(const std::wstring& op) const;
    static bool Attached(IParallelNode* node);

    host::HostCommandManager manager;
    host::HostProject* project = nullptr;
    HostNode* items = nullptr;
    HostNode* schemes = nullptr;
};

}  // namespace vxtest
