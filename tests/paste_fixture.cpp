/*
 * Runs the host's copy, paste and cover paste through one command manager with the plug-in's
 * after-paste observer attached. Copy fills the clipboard that Paste and Cover work from, so it
 * comes first. The manager and observer are made after the base set-up and released before the
 * base tear-down.
 */
#include "tests/paste_fixture.h"

#include "frame/object_creator.h"
#include "tests/observer_fixture.h"

namespace vxtest {

void PasteTest::SetUp() {
    HostTest::SetUp();
    manager = std::make_unique<host::HostCommandManager>();
    Project();
    Attach();
}

void PasteTest::TearDown() {
    // The manager goes first, while the observer attached to it still exists.
    manager.reset();
    object.reset();
    notify = nullptr;
    HostTest::TearDown();
}

void PasteTest::Attach(const wchar_t* projectId) {
    notify = AttachObserver<CPwAfterPasteCmdNotify>(object, L"solvane.ui.PwAfterPasteCmdNotify",
                                                    *manager, projectId);
}

void PasteTest::Copy(std::vector<IParallelNode*> nodes) {
    host::Clipboard::Get().AddItem(nodes);
}

ZjFrondEx::cmd::CPasteCmd* PasteTest::Paste(IParallelNode* target, bool asUndo) {
    auto* paste = new ZjFrondEx::cmd::CPasteCmd(target, target->GetChildCount(), asUndo);
    return manager->Execute(paste) ? paste : nullptr;
}

HostNode* PasteTest::First(ZjFrondEx::cmd::CPasteCmd* paste) {
    // Passes on a failed Paste as null, so CopyPaste needs no check.
    if (!paste || paste->PastedNodes().empty()) return nullptr;
    return dynamic_cast<HostNode*>(paste->PastedNodes().front());
}

HostNode* PasteTest::CopyPaste(IParallelNode* node, IParallelNode* target) {
    Copy({node});
    return First(Paste(target));
}

bool PasteTest::Cover(std::vector<IParallelNode*> targets) {
    CVxList<IParallelNode*> list;
    for (IParallelNode* t : targets) list.Add(t);
    return manager->Execute(new host::CCoverPasteCmd(list));
}

}  // namespace vxtest
