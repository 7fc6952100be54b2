// The help of the session language: the verb list, and for one verb what it does with an example.
#pragma once

#include <ostream>
#include <string>

namespace vxhost {

// One line per verb: its usage and what it does.
void PrintVerbList(std::ostream& out);
// The verb's usage, what it does and how, and an example; false for no such verb.
bool PrintVerbHelp(std::ostream& out, const std::string& verb);
// The example lines of the verb ("" for no such verb).
std::string VerbExample(const std::string& verb);

}  // namespace vxhost
