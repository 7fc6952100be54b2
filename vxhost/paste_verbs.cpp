/*
 * Carries out the session steps that fill the clipboard, paste from it and set the project list's
 * selection. The steps share no state here: what one leaves for the next lives in the host's
 * clipboard and project list. Both pastes refuse an empty clipboard before they build a command
 * and then go through the session, while copying and selecting act on the host directly.
 */
#include "vxhost/paste_verbs.h"

#include <string>
#include <vector>

#include "frond/paste_cmd.h"
#include "standin/clipboard.h"
#include "standin/model.h"
#include "standin/paste_commands.h"
#include "standin/project_list.h"
#include "standin/tree_walk.h"
#include "standin/utf8.h"

namespace vxhost {

namespace {

void RequireClipboard() {
    if (!host::Clipboard::Get().LastItem())
        throw SessionError("the clipboard is empty (copy <id>... first)");
}

// Keeps the order and any repeats of the arguments; a step without arguments gives an empty list.
std::vector<frond::parallel::IParallelNode*> Nodes(Session& session, const Step& step) {
    std::vector<frond::parallel::IParallelNode*> nodes;
    for (size_t i = 0; i < step.ArgCount(); ++i) nodes.push_back(session.NodeArg(step, i));
    return nodes;
}

}  // namespace

void CopyStep(Session& session, const Step& step) {
    // Copying is no edit of the project and is kept for no undo: it runs beside the command
    // manager, so that no observer answers it with an edit that no undo could take back.
    host::CCopyCmd copy(Nodes(session, step));
    // Runs at once on a local command object, which is gone when the step ends.
    copy.ExecuteCommand();
    size_t count = 0;
    for (host::HostNode* kept : host::Clipboard::Get().LastItem()->Nodes())
        host::WalkPreOrder(kept, [&count](frond::parallel::IParallelNode*) {
            // Counts nodes met in the walk, so the number printed can exceed the number of ids
            // named.
            ++count;
            return true;
        });
    std::string names;
    for (size_t i = 0; i < step.ArgCount(); ++i) names += (i ? ", " : "") + step.Arg(i);
    session.Out() << "  clipboard: " << names << " (" << count << " node" << (count == 1 ? "" : "s")
                  << ")\n";
}

void PasteStep(Session& session, const Step& step) {
    RequireClipboard();
    host::HostNode* target = session.NodeArg(step, 0);
    // The child count is the index past the last child: with three children the paste goes in at
    // 3.
    session.RunCommand(new ZjFrondEx::cmd::CPasteCmd(target, target->GetChildCount()));
}

void CoverPasteStep(Session& session, const Step& step) {
    RequireClipboard();
    CVxList<frond::parallel::IParallelNode*> targets;
    for (frond::parallel::IParallelNode* node : Nodes(session, step)) targets.Add(node);
    session.RunCommand(new host::CCoverPasteCmd(targets));
}

void SelectStep(Session& session, const Step& step) {
    // Without an id the null node clears the selection.
    host::HostNode* node = step.ArgCount() > 0 ? session.NodeArg(step, 0) : nullptr;
    host::ProjectList::Get().Select(node);
    session.Out() << "  project list: " << (node ? ToUtf8(node->Id()) : "nothing") << " selected\n";
}

}  // namespace vxhost
