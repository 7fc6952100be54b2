// The project-parameter toolkit: project tests read from the property page.
#pragma once

#include "frond/text.h"

class HOST_API CPrjParamToolkit {
public:
    // out = the project's "工程阶段"; true when "Dravik清单计价" is "是" and the stage is
    // "招标控制价". A project without a page gives "" and false.
    static bool IsGzBillJjPrj(const wchar_t* projectId, CStringW& out);
};
