// Fixture of the paste tests: a project with the after-paste notify attached to the host's
// command manager, and the host's copy and paste commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frond/paste_cmd.h"
#include "notify/CPwAfterPasteCmdNotify.h"
#include "standin/clipboard.h"
#include "standin/host_command_manager.h"
#include "standin/paste_commands.h"
#include "tests/fixture.h"

namespace vxtest {

class PasteTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The observer made by its key for the project (none for an empty id), attached.
    void Attach(const wchar_t* projectId = L"P1");
    void Prop(const wchar_t* key, const wchar_t* value) { Project().page.Set(key, value); }
    // Puts the nodes on the clipboard as its newest item.
    void Copy(std::vector<IParallelNode*> nodes);
    // Pastes the clipboard at the end of the target's children through the manager; answers the
    // paste command (kept by the manager for undo), or null when it failed.
    ZjFrondEx::cmd::CPasteCmd* Paste(IParallelNode* target, bool asUndo = false);
    // The first pasted node of the command.
    HostNode* First(ZjFrondEx::cmd::CPasteCmd* paste);
    // Copies the nodes and pastes them under the target; answers the first pasted node.
    HostNode* CopyPaste(IParallelNode* node, IParallelNode* target);
    // Runs a cover paste of the clipboard onto the targets.
    bool Cover(std::vector<IParallelNode*> targets);
    // Calls of the host operation recorded since the last ClearCalls.
    int Calls(const wchar_t* op) { return Model().CallCount(op); }

    std::unique_ptr<host::HostCommandManager> manager;
    std::unique_ptr<sof::framework::IObject> object;
    CPwAfterPasteCmdNotify* notify = nullptr;
};

}  // namespace vxtest
