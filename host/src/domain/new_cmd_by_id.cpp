/*
 * Creates a command from its text id and keeps ownership of it in a static list, so callers get a
 * plain pointer they must not delete. The pointer is good until the host model is reset.
 */
#include "domain/new_cmd_by_id.h"

#include <memory>
#include <string>
#include <vector>

#include "standin/model.h"
#include "standin/quantity_item_modify_cmd.h"

using frond::commkit::CommandBase;

namespace {

constexpr const wchar_t* kQuantityItemModifyId = L"pw.cmd.CQuantityItemModifyCmd";

// The commands made by id stay the host's until the host model is reset.
std::vector<std::unique_ptr<CommandBase>>& MadeById() {
    static std::vector<std::unique_ptr<CommandBase>> commands;
    // The static initialiser registers the reset hook once, on the first call.
    static const bool hooked = [] {
        host::HostModel::OnReset([] { commands.clear(); });
        return true;
    }();
    (void)hooked;
    return commands;
}

}  // namespace

namespace common::cmd {

CommandBase* GetNewCmdById(const wchar_t* id, ZjFrondEx::cmd::ICommandEvent* event) {
    std::wstring text = id ? id : L"";
    host::HostModel::Get().Record(L"GetNewCmdById", {text});
    // A null id becomes empty text and, like an unknown id or a missing event, yields null.
    if (text != kQuantityItemModifyId || !event) return nullptr;
    MadeById().push_back(std::make_unique<host::CQuantityItemModifyCmd>(event));
    return MadeById().back().get();
}

}  // namespace common::cmd
