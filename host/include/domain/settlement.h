// The host's settlement-cost toolkit: settlement project test, node fingerprints, the
// classifications of consumption items and the remembered owner-supplied answer per project.
#pragma once

#include <string>
#include <unordered_map>

#include "frond/node.h"
#include "frond/node_views.h"
#include "frond/text.h"

class HOST_API CRecalcJsBillCost {
public:
    // The host's single settlement-cost object.
    static CRecalcJsBillCost* GetInstance();

    // True when the project's "工程阶段" is "竣工结算".
    bool IsJsPrj(const wchar_t* projectId);
    // The node's fingerprint: a 64-bit hash of its own fields (key and value, numbers by value,
    // in any order), without "LastEditTag"; never 0 for a node, 0 for null.
    long GetWastFieldValStr(frond::parallel::IParallelNode* node);
    // The first node of the type climbing from the (former) parent; null at the top.
    frond::parallel::IParallelNode* GetParentByType(frond::parallel::IParallelNode* node, int type);
    // The "专业类型" of the nearest enclosing project item, "" when there is none.
    CStringW GetWastSpceArr(frond::parallel::IParallelNode* node);
    // A mix-proportion material: "是否配合比" reads 1 and "类别" is "材料".
    bool IsPhbRcjMat(frond::parallel::IParallelNode* node);
    // An equipment-like material ("设备性材料" 1) under an overhead-line or cable-line speciality.
    bool IsSbMatInJxDlSpec(ZjFrondEx::data::IParallelNodeEx* node);
    // The remembered owner-supplied answer: "是", "否", or "" when never given.
    CStringW GetJgMatCalcSign(const wchar_t* projectId);
    // Remembers the answer for the project until the host model is reset; recorded.
    void SetJgMatCalcSign(const wchar_t* projectId, const CStringW& answer);

private:
    CRecalcJsBillCost() = default;
    std::unordered_map<std::wstring, std::wstring> answers_;
};

class HOST_API CPhbConfigToolKit {
public:
    // A mix-proportion labour or machine node: "是否配合比" reads 1 and "类别" is "人工" or "机械".
    static bool IsPhbRgOrJxType(frond::parallel::IParallelNode* node);
};
