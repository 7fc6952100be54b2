// Shared test fixture: a fresh host model per test, tree building and tree snapshots.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "frond/exception.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_notify.h"
#include "frond/command_proxy.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "frond/modify_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "standin/host_command_manager.h"
#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "frond/enums.h"
#include "standin/node_types.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/utf8.h"

namespace vxtest {

using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

using Fields = std::initializer_list<std::pair<const wchar_t*, CObject>>;

// The key text of eQuantityFieldType n.
inline CStringW Key(int n) {
    return ZjFrondEx::Enum::eQuantityFieldType2Text(n);
}

inline std::string U8(const std::wstring& w) {
    return ToUtf8(w);
}
inline std::string U8(const CStringW& w) {
    return ToUtf8(w.str());
}

// A readable, order-preserving text of a subtree: one line per node with its id, type, the
// detached flag, "ref" for an entry whose parent is another node (the other-schemes node's
// children), and its fields in key order. Equal snapshots mean equal trees.
std::string Snapshot(IParallelNode* root);
// Every project's item, scheme and batch trees, its batch values and its precision settings.
std::string SnapshotAll();

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    host::HostModel& Model() { return host::HostModel::Get(); }
    host::HostProject& Project(const std::wstring& id = L"P1");
    // A new node of the type under parent (appended), with fields.
    HostNode* Add(IParallelNode* parent, int type, const std::wstring& id, Fields fields = {});
    // A new proxy of the type standing for target, under parent.
    HostNode* AddProxy(IParallelNode* parent, int type, IParallelNode* target,
                       const std::wstring& id, Fields fields = {});
    HostNode* Node(const std::wstring& id);
    std::string Text(IParallelNode* node, int fieldType);
    std::string Text(IParallelNode* node, const wchar_t* key);
    host::DialogService& Dialogs() { return host::DialogService::Get(); }
};

}  // namespace vxtest
