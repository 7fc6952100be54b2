#include "tests/hostile_trees.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vxtest {
namespace {

std::string Id(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// The estimate's frame around the item tree: a batch project with two sub-projects, a scheme
// whose proxy and an other-schemes entry stand for the given items, a locked settlement bill.
std::string Estimate(const std::string& itemChildren, const std::string& schemeProxyOf,
                     const std::string& otherSchemesRef) {
    return R"({"version":1,"id":"P1","properties":{"工程阶段":"竣工结算","插件类型":"批次造价",)"
           R"("批次工程模式":"批次清单","启用修订":"1"},"edition":{"plugin":"Velmar插件","area":)"
           R"("Velmar版"},"items":[{"id":"I1","type":2,"fields":{"名称":"项目1","编码":"01",)"
           R"("专业类型":"架空线路工程"},"children":[)" +
           itemChildren +
           R"(]}],"schemes":[{"id":"S1","type":512,"fields":{"名称":"方案1"},"children":[)"
           R"({"id":"SI1","type":514,"fields":{"名称":"方案项1"},"children":[{"id":"SX1",)"
           R"("type":513,"proxyOf":")" +
           schemeProxyOf +
           R"(","fields":{"计算式":"含量"}}]}]},{"id":"O1","type":515,"children":[{"ref":")" +
           otherSchemesRef +
           R"("}]}],"batch":{"subProjects":[{"id":"SP1","type":770,"subId":"S1","children":)"
           R"([{"id":"BP1","proxyOf":"I1"}]},{"id":"SP2","type":770,"subId":"S2"}],"values":{)"
           R"("B1":{"S1":{"数量":2.5},"S2":{"数量":1.5}},"B2":{"S1":{"数量":2.0}}}}})";
}

std::string Bill(const std::string& id, double amount, bool locked) {
    std::string fields =
        R"("名称":"清单","编码":"010101000001","单位":"m","数量":)" + std::to_string(amount);
    if (locked) fields += R"(,"固定综合单价":1,"清单状态":"合同内","解锁重算":0)";
    return R"({"id":")" + id + R"(","type":3,"fields":{)" + fields + "}";
}

// A consumption item whose content 1 carries its parent's amount 4 down; the items the steps
// name have the fields of a priced item, the others only what the amounts need (the state of the
// whole project is compared after every step, and its size is what that costs).
std::string Wastage(const std::string& id, bool named) {
    return R"({"id":")" + id + R"(","type":5,"fields":{"含量":"1","计算式":"含量*父级量",)" +
           (named ? R"("编码":"C1","单位":"kg","关联父级量":"1","市场价":10.5,"预算价":9.0,)"
                    R"("运输类别":"钢材",)"
                  : "") +
           R"("数量":4.0})";
}

std::string Proxy(const std::string& id, const std::string& of) {
    return R"({"id":")" + id + R"(","type":516,"proxyOf":")" + of +
           R"(","fields":{"计算式":"含量*父级量","数量":2.0}})";
}

std::string Norm(const std::vector<std::string>& listed) {
    std::string list;
    for (const std::string& id : listed) list += (list.empty() ? "\"" : ",\"") + id + "\"";
    return R"({"id":"N1","type":4,"fields":{"名称":"定额","含量":"1","计算式":"含量*父级量",)"
           R"("数量":2.0},"list":[)" +
           list + "]}";
}

bool Named(const std::vector<int>& chosen, int i) {
    return std::find(chosen.begin(), chosen.end(), i) != chosen.end();
}

}  // namespace

std::string DeepEstimate(int depth, const std::vector<int>& levels) {
    std::string chain;
    chain.reserve(static_cast<size_t>(depth) * 200);
    for (int i = 1; i <= depth; ++i) {
        chain += Wastage(Id("W", i), Named(levels, i));
        chain += i < depth ? ",\"children\":[" : "}";
    }
    // Every fourth item also holds a leaf after the chain, so that a walk from a node in pre-order
    // meets deep nodes after it and before it.
    for (int i = depth - 1; i >= 1; --i) {
        if (i % kDeepLeafEvery == 0) chain += "," + Wastage(Id("V", i), false) + "}";
        chain += "]}";
    }
    std::string proxies;
    std::vector<std::string> listed;
    for (int level : levels) {
        proxies += Proxy(Id("X", level), Id("W", level)) + ",";
        listed.push_back(Id("W", level));
    }
    const std::string bottom = Id("W", depth);
    return Estimate(Bill("B1", 4.0, true) + ",\"children\":[" + chain + "]}," +
                        Bill("B2", 2.0, false) + ",\"children\":[" + proxies + Norm(listed) + "]}",
                    bottom, Id("W", depth / 2));
}

std::string WideEstimate(int width, const std::vector<int>& named) {
    std::string children;
    std::vector<std::string> listed;
    for (int i = 1; i <= width / 2; ++i) {
        children += (i > 1 ? "," : "") + Wastage(Id("W", i), Named(named, i)) + "}," +
                    Proxy(Id("X", i), Id("W", i));
        listed.push_back(Id("W", i));
    }
    return Estimate(Bill("B1", 4.0, true) + ",\"children\":[" + children + "]}," +
                        Bill("B2", 2.0, false) + ",\"children\":[" + Norm(listed) + "]}",
                    Id("W", width / 2), Id("W", width / 4));
}

}  // namespace vxtest
