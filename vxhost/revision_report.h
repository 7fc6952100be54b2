// What the host program prints of schemes and revisions: a scheme's signs and hashes, and a
// project's revision records.
#pragma once

#include <ostream>
#include <string>

#include "standin/model.h"

namespace vxhost {

// The revision module the plug-in's scheme observer keeps.
inline constexpr const wchar_t* kRevisionModule = L"配网工程量修订";

// For a scheme (512): "    signs: 修" and the stored hashes beside the ones its content gives
// now; nothing for other nodes.
void PrintSchemeSigns(std::ostream& out, host::HostNode* node);

// One line per record of the project's module, oldest first: the node, the description and the
// node's present "LastEditTag".
void PrintRevisions(std::ostream& out, const std::wstring& projectId, const std::wstring& module);

}  // namespace vxhost
