// The host's domain toolkits shared by many commands and observers.
#pragma once

#include "host/command.h"
#include "host/node.h"
#include "host/property.h"

using frond::parallel::IParallelNode;

// Cost, split and project-content routines.
class HOST_API CToolKit {
public:
    // Writes the split cost of a node directly: 90 (89) = round2(sum of content x child's 90 (89)
    // over children 5, 8, 13, x own 132 (1 if absent)).
    static void UpdateSplitCost(IParallelNode* node);
    // The same values, written by one undoable modify command run on mgr.
    static void UpdateSplitCost(IParallelNode* node, frond::commkit::CommandManager* mgr,
                                CStringW speText);
    // Recomputes the cost 41 of the first norm item above the resource, undoably on mgr.
    static void UpdateRationCostByRCJ(IParallelNode* resource, frond::commkit::CommandManager* mgr,
                                      CStringW speText);
    // The norm cost: sum of amount x 90 over its children 7, 8, 9, rounded to 2 decimals.
    static double CalcRationCost(IParallelNode* norm, const CStringW& reason);
    // Per node: "配合规模" = round2(sum of 6 x 90 over its uncalculated materials), undoably on
    // mgr.
    static void UpdateCooperateScale(CVxList<IParallelNode*> nodes,
                                     frond::commkit::CommandManager* mgr, CStringW speText);
    // sum = the amounts of the bill's consumption items whose 60 equals content.
    static void GetPrjContentSumAmount(IParallelNode* bill, CStringW content, double& sum);
    // The first bill item climbing from the (former) parent, or null.
    static IParallelNode* GetParentBillNode(IParallelNode* node);
    // "工程阶段" is "招标控制价" or "投标报价".
    static bool IsEleToZtb(CStringW projectId);
};

class HOST_API CVxPwModelToolkit {
public:
    // The plug-in label of the running edition.
    static void GetPluginType(CStringW& out);
    // The area label of the running edition.
    static void GetAreaPluginType(CStringW& out);
    // "批次工程模式" = "行业批次清单"; false for a missing page.
    static bool IsHyPcBillPrj(model::property::IPropertyPageBase* page);
    static bool IsHyPcBillPrj(const wchar_t* projectId);
    // True when the text has a binary + or - outside brackets.
    static bool FormalNeedBrackets(const CStringW& text);
};

class HOST_API CVxPwCommToolkit {
public:
    // h = h*31 + code unit, mod 2^32.
    static unsigned long Hash(const CStringW& text);
    // "" when both are empty, else content + "=" + amount.
    static CStringW UpdateMultiFormula(CStringW content, CStringW amount);
};

namespace ZjFrondEx::commkit {

class HOST_API CRelAmountToolkit {
public:
    // The text bracketed unless it is "", a number, one identifier or wholly bracketed.
    static CStringW FormulaAddParenthesis(const CStringW& text);
};

}  // namespace ZjFrondEx::commkit

namespace common::tool {

HOST_API void GetPluginType(CStringW& out);

}  // namespace common::tool

namespace host {

// The value of a content text when it is a constant expression, else 0.
HOST_API double ConstantValue(const CStringW& text);

}  // namespace host
