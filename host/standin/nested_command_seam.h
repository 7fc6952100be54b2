// A test seam of the nested command managers (those a command holds for its follow-up commands):
// it counts the commands they execute, undo and redo, and can make a chosen one of those steps
// fail as a host command that throws part way does, after its own writes.
#pragma once

#include <string>

#include "frond/api.h"

namespace host {

class HOST_API NestedCommandSeam {
public:
    // Counting starts again from 0; from now on the n-th step (from 1) of a nested manager, a
    // command executed, undone or redone, throws frond::Exception with the message once the
    // command's own part ran. 0: none fails.
    static void FailAt(int n, std::wstring message);
    // Counting starts again from 0, none fails.
    static void Reset() { FailAt(0, L""); }
    // The steps nested managers took since the last FailAt or Reset.
    static int Steps();
    // Called by a nested manager after each command it executed, undid or redid.
    static void AfterStep();
};

}  // namespace host
