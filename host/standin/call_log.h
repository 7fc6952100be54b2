// The call log: host operations recorded with their arguments, for tests to check.
#pragma once

#include <string>
#include <vector>

#include "frond/node.h"

namespace host {

// A recorded host call: operation name, arguments as texts, nodes by identity.
struct HOST_API Call {
    std::wstring op;
    std::vector<std::wstring> args;
    std::vector<frond::parallel::IParallelNode*> nodes;
};

}  // namespace host
