/*
 * Builds the random estimates of the property tests: a generated estimate is parsed as JSON,
 * changed in place by Decorator and written out again as text. All of Decorator's choices come
 * from one seeded generator in a fixed sequence, so an added, dropped or moved draw changes
 * everything drawn after it. ConfirmSchemes is a second step for the project once it is loaded,
 * since it needs live scheme nodes to compute a hash from. It uses a draw sequence of its own.
 */
#include "tests/property_estimate.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/pw_toolkits.h"
#include "frond/node.h"
#include "standin/model.h"
#include "standin/tree_walk.h"

namespace vxtest {

namespace {

using ojson = nlohmann::ordered_json;

double Round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Lenient on purpose of the sums that use it: an absent field arrives as null and gives 0, as does
// text that std::stod rejects. std::stod reads a leading number and ignores the rest, so "1+1"
// gives 1.
double Number(const ojson& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

class Decorator {
public:
    Decorator(ojson& doc, std::uint64_t seed) : doc_(doc), rng_{seed} {}

    // Bills come before the flags, so that FlagOtherSchemeEntries searches the finished item tree,
    // added norms and composites included.
    void Run() {
        Properties();
        LineParams();
        for (ojson& item : doc_["items"])
            for (ojson& bill : item["children"]) Bill(bill);
        FlagOtherSchemeEntries();
        MarkStandardLibrary();
    }

private:
    void Properties() {
        static const char* const stages[] = {"竣工结算", "招标控制价", "施工图预算"};
        static const char* const areas[] = {"Velmar版", "行业版", "Ulvaro版", "Quorin行业版",
                                            "Keshar行业清单版"};
        static const char* const rules[] = {"", "2", "3,2"};
        static const char* const taxes[] = {"", "简易计税", "一般计税"};
        ojson& props = doc_["properties"];
        props["工程阶段"] = rng_.Of(stages);
        props["启用修订"] = rng_.OneIn(4) ? "0" : "1";
        props["清单编码规则"] = rng_.Of(rules);
        props["计税方式"] = rng_.Of(taxes);
        props["Dravik清单计价"] = rng_.OneIn(2) ? "是" : "否";
        // Written last, when props is no longer needed: ordered_json keeps an object's members in
        // a vector, so a new key in doc_ could move the object props refers to.
        doc_["edition"]["area"] = rng_.Of(areas);
    }

    void LineParams() {
        auto row = [](const char* kind, const char* material, const char* loss, double packing) {
            return ojson{{"运输类型", kind},
                         {"材料类型", material},
                         {"损耗率", loss},
                         {"包装系数", packing}};
        };
        // The outer braces become an object keyed by line type and the inner ones arrays of rows.
        // 钢材/角钢 stands under both line types with different values, so the line type matters in a
        // lookup. Loss rates are text, most of them formulas over line types, and "x/" lacks its
        // right operand; packing factors are numbers.
        doc_["lineParams"] = {
            {"架空线路",
             {row("钢材", "角钢", "架空线路*0.5+电缆线路*0.8", 1.02),
              row("线材", "导线", "架空线路*1.3", 1.0)}},
            {"电缆线路",
             {row("钢材", "角钢", "电缆线路*0.7", 1.05), row("水泥", "水泥", "x/", 1.1)}}};
    }

    void Bill(ojson& bill) {
        // This reference holds only while no key is added to the bill itself, because the members
        // of an ordered_json object may move when it grows.
        ojson& children = bill["children"];
        // Ids of the bill's own type 5 items, gathered before anything is appended. The parts of a
        // composite are therefore never among them.
        std::vector<std::string> wastages;
        for (ojson& child : children) {
            if (child["type"] != 5) continue;
            wastages.push_back(child["id"]);
            Transport(child);
            if (child.contains("children") && rng_.OneIn(3)) Split(child);
        }
        // Appending waits until the loop is over, since growing the array would invalidate its
        // iterators. The added nodes thus get no transport class and are not split.
        if (rng_.OneIn(3)) children.push_back(Norm(bill, wastages));
        if (rng_.OneIn(4)) children.push_back(Composite());
    }

    // Transport class and line type of an item, for the site transport update.
    void Transport(ojson& item) {
        static const char* const classes[] = {"钢材", "线材", "水泥", "木材"};
        static const char* const lines[] = {"架空线路", "电缆线路", "10kV架空线路", "水超运"};
        if (rng_.OneIn(2)) item["fields"]["运输类别"] = rng_.Of(classes);
        if (rng_.OneIn(2)) item["fields"]["线路类型"] = rng_.Of(lines);
    }

    // A split item: its parts are materials, and its prices are theirs (content times price).
    void Split(ojson& item) {
        // Parts with contents 2 and 0.5 and market prices 3.5 and 10 give 7 + 5 = 12. Only the
        // totals are rounded, not each product. The item keeps type 5 while its parts become type
        // 8, so Norm still finds it among the bill's items.
        double market = 0, budget = 0;
        for (ojson& part : item["children"]) {
            part["type"] = 8;
            const double content = Number(part["fields"]["含量"]);
            market += content * Number(part["fields"]["市场价"]);
            budget += content * Number(part["fields"]["预算价"]);
        }
        item["fields"]["拆分"] = 1;
        item["fields"]["市场价"] = Round2(market);
        item["fields"]["预算价"] = Round2(budget);
    }

    // A norm item with resources and a dependent list of some of them and of the bill's items;
    // now and then the list holds the norm itself or its bill, and an entry carries the removal
    // flag.
    ojson Norm(ojson& bill, const std::vector<std::string>& wastages) {
        // The counter runs over the whole document, so norms of different bills get different ids:
        // N1 with resources N1R1 to N1R3, then N2.
        const std::string id = "N" + std::to_string(++norms_);
        // Amounts are filled in to agree with the contents: for a bill amount of 3.5 the norm
        // (content 1) gets 3.5 and each resource (content 2) gets 7.
        const double amount = Number(bill["fields"]["数量"]);
        ojson resources = ojson::array();
        const int types[] = {7, 8, 9};
        ojson list = ojson::array();
        for (int i = 0; i < 3; ++i) {
            const std::string resource = id + "R" + std::to_string(i + 1);
            ojson fields = {{"含量", "2"},
                            {"数量", Round2(2 * amount)},
                            {"市场价", static_cast<double>(1 + rng_.Below(50))}};
            if (rng_.OneIn(4)) fields["删除标志"] = "1";
            resources.push_back({{"id", resource}, {"type", types[i]}, {"fields", fields}});
            if (rng_.OneIn(2)) list.push_back(resource);
        }
        for (const std::string& w : wastages)
            if (rng_.OneIn(2)) list.push_back(w);
        if (rng_.OneIn(5)) list.push_back(id);
        if (rng_.OneIn(5)) list.push_back(bill["id"]);
        // Independent of the list drawn above: an item can be flagged without being listed, and
        // listed without being flagged.
        for (ojson& child : bill["children"])
            if (child["type"] == 5 && rng_.OneIn(6)) child["fields"]["删除标志"] = "1";
        return {{"id", id},
                {"type", 4},
                {"fields",
                 {{"名称", "定额" + std::to_string(norms_)},
                  {"含量", "1"},
                  {"计算式", "含量*父级量"},
                  {"数量", amount}}},
                {"list", std::move(list)},
                {"children", std::move(resources)}};
    }

    // Makes no draws, so its fixed content can change without shifting later choices. The two
    // parts differ only in id and supplier.
    ojson Composite() {
        const std::string id = "C" + std::to_string(++composites_);
        ojson parts = ojson::array();
        for (int i = 1; i <= 2; ++i)
            parts.push_back({{"id", id + "W" + std::to_string(i)},
                             {"type", 5},
                             {"fields",
                              {{"含量", "1"},
                               {"计算式", "含量*父级量"},
                               {"数量", 1.0},
                               {"市场价", 3.5},
                               {"供货方", i == 1 ? "甲供" : "乙供"}}}});
        return {{"id", id},
                {"type", 11},
                {"fields", {{"名称", "组合件"}, {"数量", 1.0}}},
                {"children", std::move(parts)}};
    }

    // Some nodes the other-schemes node lists carry the flag that has them removed from it.
    void FlagOtherSchemeEntries() {
        // Only reference entries use up a draw. The flag goes on the node the reference names, not
        // on the entry, and an id that is not found below the items is passed over.
        std::vector<std::string> listed;
        for (ojson& scheme : doc_["schemes"])
            if (scheme["type"] == 515)
                for (ojson& entry : scheme["children"])
                    if (entry.contains("ref") && rng_.OneIn(3)) listed.push_back(entry["ref"]);
        for (const std::string& id : listed)
            if (ojson* node = Find(doc_["items"], id)) (*node)["fields"]["删除标志"] = "1";
    }

    // Scheme items from the edition's typical-cost module library.
    void MarkStandardLibrary() {
        // The type is tested with contains() first, because operator[] would add a null "type" to
        // an entry without one.
        for (ojson& scheme : doc_["schemes"])
            for (ojson& child : scheme["children"])
                if (child.contains("type") && child["type"] == 514 && rng_.OneIn(4))
                    child["fields"]["资源库名称"] = "Velmar配网工程典型造价模块库";
    }

    // Uses its own stack, so deep trees cost no call depth. The pointer leads into the document
    // and is good only until an array or object around the node grows. Returns null when no node
    // has the id.
    static ojson* Find(ojson& nodes, const std::string& id) {
        std::vector<ojson*> stack;
        for (ojson& n : nodes) stack.push_back(&n);
        while (!stack.empty()) {
            ojson* n = stack.back();
            stack.pop_back();
            if (n->contains("id") && (*n)["id"] == id) return n;
            if (n->contains("children"))
                for (ojson& c : (*n)["children"]) stack.push_back(&c);
        }
        return nullptr;
    }

    ojson& doc_;
    SplitMix rng_;
    int norms_ = 0;
    int composites_ = 0;
};

}  // namespace

std::string PropertyEstimateText(const PropertyEstimate& estimate) {
    // Insertion order is kept by ordered_json, so equal options and an equal seed give the same
    // text and not just the same content.
    ojson doc = ojson::parse(vxhost::GenerateEstimate(estimate.generate));
    Decorator(doc, estimate.seed).Run();
    return doc.dump();
}

void ConfirmSchemes(host::HostProject& project, std::uint64_t seed) {
    // The changed seed keeps these draws from repeating the ones Decorator made from the same
    // number.
    SplitMix rng{seed ^ 0xC0FF1A5Eull};
    for (int i = 0; i < project.schemeRoot->GetChildCount(); ++i) {
        auto* scheme = dynamic_cast<host::HostNode*>(project.schemeRoot->GetChild(i));
        // Nodes of other types are skipped before the draw and do not shift the choices for the
        // schemes after them.
        if (!scheme || scheme->GetType() != 512) continue;
        switch (rng.Below(4)) {
            case 0:  // not tracked
                break;
            case 1:  // confirmed as it is now
                // The hash describes the scheme at this moment, so changes to its content made
                // after this call can leave it out of date.
                scheme->SetFieldValue(
                    L"hashvalue",
                    ZjFrondEx::data::CObject(CVxPwModelToolkit::GetSchemeHashVal(scheme, false)));
                break;
            case 2:  // confirmed before a change
                // A fixed number, not computed from the content, so it differs from the current
                // hash unless that happens to be 17.
                scheme->SetFieldValue(L"hashvalue", ZjFrondEx::data::CObject(17));
                scheme->SetFieldValue(L"标记", ZjFrondEx::data::CObject(L"修"));
                break;
            default:  // a later comparison pending
                scheme->SetFieldValue(L"hashvalue", ZjFrondEx::data::CObject(17));
                // Not 0, which the comparison of session states reads as no pending comparison.
                // The other value is drawn as 5 or 6, so both a match and a mismatch occur.
                scheme->SetFieldValue(L"aftstarhashvalue", ZjFrondEx::data::CObject(5));
                scheme->SetFieldValue(L"stathashvalue",
                                      ZjFrondEx::data::CObject(rng.OneIn(2) ? 5 : 6));
                break;
        }
    }
}

}  // namespace vxtest
