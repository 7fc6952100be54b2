// Session steps that add items and modify project items through the host's own commands, so
// that the plug-in's observers hear them.
#pragma once

#include "vxhost/session.h"

namespace vxhost {

// addwast <parent> <id> <type> [--via <realParent> <proxyId>] [<key> <value>...]:
// "solvane.cmd.addwastcmdproxy", a consumption item (5 or 10) under the parent, or with --via
// under realParent and a proxy standing for it under the parent.
void AddWast(Session& session, const Step& step);
// addself <parent> <id> <type> [<key> <value>...]: "solvane.cmd.addselfdefinewastagecmd", a
// self-defined bill, norm item or consumption item (3, 4 or 5).
void AddSelf(Session& session, const Step& step);
// addscheme <parent> <id> <type> [<key> <value>...]: "comp.cmd.addshemewast", an item (5 or 10)
// under a scheme or a scheme item, or a scheme item (514) under a scheme.
void AddScheme(Session& session, const Step& step);
// additem <parent> <id> [--at <index>] [<key> <value>...]: "qty.cmd.addprjitem", a project item
// under the item root or a project item (appended unless --at gives its place).
void AddItem(Session& session, const Step& step);
// modifyitem <id> <key> <value> [<key> <value>...]: "comp.cmd.modifyprojectitem".
void ModifyItem(Session& session, const Step& step);

}  // namespace vxhost
