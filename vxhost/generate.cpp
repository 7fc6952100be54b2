/*
 * Builds a synthetic estimate as an ordered JSON document and writes it out as text. The item tree
 * is made first and records each bill's amount and each consumption item; proxies, schemes and
 * batch values then draw on those records, so they must come later. All draws but the batch
 * values' share one random stream, so adding, dropping or reordering a draw changes everything
 * drawn after it for the same seed. Nesting is handled with explicit stacks, both in making the
 * items and in writing the text.
 */
#include "vxhost/generate.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"
#include "standin/utf8.h"
#include "vxhost/progress.h"

namespace vxhost {

namespace {

using ojson = nlohmann::ordered_json;

using Rng = SplitMix;

std::string Number(double v) {
    return ToUtf8(frond::commkit::DataConvert::Float2TextEx(v, -1, false).str());
}
double Round(double v, int n) {
    return frond::commkit::DataConvert::FloatRound2(v, n);
}

// Pads with leading zeros and never cuts: 7 at width 5 gives "00007", while 123456 at width 5
// keeps its six digits.
std::string Padded(size_t n, size_t width) {
    std::string s = std::to_string(n);
    return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

const char* const kSpecialities[] = {"架空线路工程", "电缆线路工程", "配电站房工程", "通信工程"};

// Above this parent amount nested contents are drawn below 1, so that amounts never overflow.
constexpr double kLargeAmount = 1e6;

// Indentation stops growing at this nesting depth, so that the text of a deep estimate stays
// about as long as its compact form times a constant.
constexpr size_t kMaxIndentDepth = 40;

// JSON text of a document without recursion, as nlohmann's dump writes it (indent < 0: one
// line), so that deeply nested consumption items cannot exhaust the stack.
std::string WriteJson(const ojson& doc, int indent) {
    // A container whose bracket is written but not yet closed, with the member to write next. It
    // points into the document, which must stay unchanged while the text is made.
    struct Open {
        const ojson* value;
        ojson::const_iterator next;
    };
    std::string out;
    const bool pretty = indent >= 0;
    // Depth is the number of containers still open. With an indent of 1, depth 3 gives three
    // blanks and depth 50 gives forty.
    auto newline = [&](size_t depth) {
        if (!pretty) return;
        out += '\n';
        out.append(std::min(depth, kMaxIndentDepth) * static_cast<size_t>(indent), ' ');
    };
    auto scalar = [&](const ojson& v) { out += v.dump(); };
    std::vector<Open> stack;
    // Scalars and empty containers are written whole; any other container is only opened and
    // pushed, and the loop below writes its members. The push can move the stack's storage, so
    // references into the stack do not outlive a call.
    auto start = [&](const ojson& v) {
        if (!v.is_structured()) {
            scalar(v);
            return;
        }
        if (v.empty()) {
            out += v.is_object() ? "{}" : "[]";
            return;
        }
        out += v.is_object() ? '{' : '[';
        stack.push_back({&v, v.cbegin()});
    };
    start(doc);
    while (!stack.empty()) {
        Open& top = stack.back();
        const bool object = top.value->is_object();
        // The container is popped before the line break, so that its closing bracket lines up with
        // the line that opened it.
        if (top.next == top.value->cend()) {
            stack.pop_back();
            newline(stack.size());
            out += object ? '}' : ']';
            continue;
        }
        if (top.next != top.value->cbegin()) out += ',';
        newline(stack.size());
        // The iterator is advanced before start runs, because start may push and leave top
        // dangling.
        const auto it = top.next++;
        if (object) {
            // Dumping the key as a JSON string gives it its quotes and escapes.
            out += ojson(it.key()).dump();
            out += pretty ? ": " : ":";
        }
        start(*it);
    }
    return out;
}

// What later steps need of a consumption item: the id to refer to it, the content to work out a
// proxy's amount under another bill, and the bill that such a proxy should avoid.
struct Wastage {
    std::string id;
    double content;
    size_t bill;  // index of its bill
};

// Good for one Run: the counters and lists only grow, so a second one would go on numbering where
// the first stopped. The options are held by reference and must outlive the generator.
class Generator {
public:
    Generator(const GenerateOptions& o, Progress* progress)
        : o_(o), rng_{o.seed}, progress_(progress) {}

    ojson Run() {
        ojson doc;
        doc["version"] = 1;
        doc["id"] = "P1";
        bool batch = o_.subProjects > 0;
        doc["properties"] = {{"工程类型", "清单预算"},
                             {"工程阶段", "竣工结算"},
                             {"插件类型", batch ? "批次造价" : ""},
                             {"批次工程模式", batch ? o_.batchMode : ""},
                             {"启用修订", "1"}};
        doc["edition"] = {{"plugin", "Velmar插件"}, {"area", "Velmar版"}};
        ojson items = ojson::array();
        for (int i = 1; i <= o_.items; ++i) items.push_back(ProjectItem(i));
        // Proxies go in once all bills exist, since they may land under any of them, and before
        // the items are moved into the document.
        AddProxies(items);
        doc["items"] = std::move(items);
        doc["schemes"] = Schemes();
        if (batch) doc["batch"] = {{"subProjects", SubProjects()}, {"values", BatchValues()}};
        return doc;
    }

private:
    ojson ProjectItem(int i) {
        ojson bills = ojson::array();
        for (int b = 0; b < o_.bills; ++b) bills.push_back(Bill());
        // The specialities repeat after four items, so item 5 has that of item 1.
        return {{"id", "I" + std::to_string(i)},
                {"type", 2},
                {"fields",
                 {{"名称", "项目" + std::to_string(i)},
                  {"编码", Padded(static_cast<size_t>(i), 2)},
                  {"专业类型", kSpecialities[static_cast<size_t>(i - 1) % 4]}}},
                {"children", std::move(bills)}};
    }

    ojson Bill() {
        size_t n = ++billCount_;
        Made();
        // From 1.0 to 99.9 with one decimal; BatchValues relies on that when it counts in tenths.
        double amount = static_cast<double>(10 + rng_.Below(990)) / 10.0;
        billAmounts_.push_back(amount);
        ojson fields = {{"名称", "清单" + std::to_string(n)},
                        {"编码", "0101010" + Padded(n, 5)},
                        {"单位", "m"},
                        {"数量", amount},
                        {"项目特征", "特征" + std::to_string(n)}};
        if (n % 4 == 0) {
            fields["固定综合单价"] = 1;
            fields["清单状态"] = "合同内";
            fields["解锁重算"] = 0;
        }
        ojson bill = {{"id", "B" + std::to_string(n)}, {"type", 3}, {"fields", std::move(fields)}};
        ojson children = ojson::array();
        // Bill numbers start at 1 but places in billAmounts_ at 0, hence n - 1.
        AddWastages(children, amount, 1, n - 1);
        bill["children"] = std::move(children);
        return bill;
    }

    // The consumption items of a bill, level by level without recursion: the first item of each
    // level above the deepest holds the next level. Items are numbered and drawn in pre-order.
    void AddWastages(ojson& children, double parentAmount, int level, size_t bill) {
        // One nesting level in the making. j counts the items begun, including one whose children
        // are still being made, so it can run ahead of the size of items. The holder stays null
        // for the bill's own level.
        struct Level {
            ojson items = ojson::array();
            double parentAmount;
            int j = 0;
            ojson holder;  // the item whose children this level is, until the level is done
        };
        // With no levels or no items to make, children stays the empty array it was.
        if (level > o_.depth || o_.wastes <= 0) return;
        std::vector<Level> open;
        open.push_back({ojson::array(), parentAmount, 0, ojson()});
        while (!open.empty()) {
            Level& top = open.back();
            const int depth = level + static_cast<int>(open.size()) - 1;
            // A full level is moved out before the pop destroys it. Its holder joins the level
            // above before any later sibling is made, which keeps pre-order: with 3 wastes and
            // depth 2, the first bill has W1 holding W2 to W4, then W5 and W6.
            if (top.j == o_.wastes) {
                Level done = std::move(top);
                open.pop_back();
                if (open.empty()) {
                    children = std::move(done.items);
                } else {
                    done.holder["children"] = std::move(done.items);
                    open.back().items.push_back(std::move(done.holder));
                }
                continue;
            }
            const int j = top.j++;
            ojson item = NewWastage(top.parentAmount, bill);
            if (j == 0 && depth < o_.depth) {
                // The amount is read before the item is moved into the new level as its holder.
                // After the push top may dangle, so the loop starts over.
                const double amount = item["fields"]["数量"].get<double>();
                open.push_back({ojson::array(), amount, 0, std::move(item)});
                continue;
            }
            top.items.push_back(std::move(item));
        }
    }

    // One consumption item under a parent of that amount. Contents keep amounts finite however
    // deep the nesting: below a large parent amount they stay under 1.
    ojson NewWastage(double parentAmount, size_t bill) {
        size_t n = ++wastageCount_;
        Made();
        // Contents run from 0.1 to 5.0, or from 0.1 to 1.0 under a large parent. An amount above
        // the limit therefore never grows further down, and one step from below it reaches at most
        // five times the limit.
        const size_t steps = parentAmount > kLargeAmount ? 10 : 50;
        double content = static_cast<double>(1 + rng_.Below(steps)) / 10.0;
        double amount = Round(content * parentAmount, 3);
        double market = static_cast<double>(100 + rng_.Below(9900)) / 100.0;
        std::string c = Number(content);
        // Recorded in numbering order, so W1 is at index 0.
        wastages_.push_back({"W" + std::to_string(n), content, bill});
        return {{"id", "W" + std::to_string(n)},
                {"type", 5},
                {"fields",
                 {{"编码", "C" + Padded(n, 6)},
                  {"单位", "kg"},
                  {"含量", c},
                  {"计算式", "含量*父级量"},
                  {"关联父级量", "1"},
                  {"数量", amount},
                  {"市场价", market},
                  {"预算价", Round(market * 0.9, 2)},
                  {"供货方", n % 5 == 0 ? "甲供" : "乙供"}}}};
    }

    // Proxies of random consumption items, each under a bill other than its item's.
    void AddProxies(ojson& items) {
        // Without consumption items there is nothing to stand for; GeneratedNodeCount leaves the
        // proxies out in the same case.
        if (wastages_.empty()) return;
        for (int k = 1; k <= o_.proxies; ++k) {
            const Wastage& w = wastages_[rng_.Below(wastages_.size())];
            size_t bill = rng_.Below(billCount_);
            // A draw of the item's own bill moves on to the next, wrapping at the end: of 6 bills,
            // index 5 becomes 0. With a single bill the proxy has to stay there.
            if (billCount_ > 1 && bill == w.bill) bill = (bill + 1) % billCount_;
            // The amount follows the new bill, not the original's parent: content 2.5 under a bill
            // of 10.0 gives 25.
            ojson proxy = {
                {"id", "X" + std::to_string(k)},
                {"type", 516},
                {"proxyOf", w.id},
                {"fields",
                 {{"计算式", "含量*父级量"}, {"数量", Round(w.content * billAmounts_[bill], 3)}}}};
            // Bills are numbered straight through the items, so with 3 per item index 4 is the
            // second bill of the second item. The divisor is above zero here, as consumption items
            // exist only where bills do.
            auto perItem = static_cast<size_t>(o_.bills);
            items[bill / perItem]["children"][bill % perItem]["children"].push_back(
                std::move(proxy));
        }
    }

    ojson Schemes() {
        ojson schemes = ojson::array();
        // These counters run on across all schemes, which keeps the ids unique in the document.
        size_t schemeItems = 0, schemeProxies = 0;
        for (int s = 1; s <= o_.schemes; ++s) {
            ojson children = ojson::array();
            for (int i = 0; i < 2; ++i) {
                size_t n = ++schemeItems;
                ojson proxies = ojson::array();
                for (int p = 0; p < 2 && !wastages_.empty(); ++p) {
                    proxies.push_back({{"id", "SX" + std::to_string(++schemeProxies)},
                                       {"type", 513},
                                       {"proxyOf", wastages_[rng_.Below(wastages_.size())].id},
                                       {"fields", {{"计算式", "含量"}}}});
                }
                children.push_back({{"id", "SI" + std::to_string(n)},
                                    {"type", 514},
                                    {"fields",
                                     {{"名称", "方案项" + std::to_string(n)},
                                      {"编码", "FX" + Padded(n, 4)},
                                      {"标准", 0}}},
                                    {"children", std::move(proxies)}});
            }
            schemes.push_back({{"id", "S" + std::to_string(s)},
                               {"type", 512},
                               {"fields",
                                {{"名称", "方案" + std::to_string(s)},
                                 {"编码", "FA" + Padded(static_cast<size_t>(s), 3)}}},
                               {"children", std::move(children)}});
        }
        if (o_.schemes > 0) {
            // The other-schemes node lists consumption items that stand in the item tree.
            ojson refs = ojson::array();
            std::set<size_t> taken;
            // The cap lets the loop end: duplicates are drawn again, so asking for more distinct
            // items than exist would never finish.
            size_t want = std::min(static_cast<size_t>(o_.schemes), wastages_.size());
            while (taken.size() < want) {
                size_t w = rng_.Below(wastages_.size());
                if (taken.insert(w).second) refs.push_back({{"ref", wastages_[w].id}});
            }
            schemes.push_back({{"id", "O1"},
                               {"type", 515},
                               {"fields", {{"名称", "其他方案"}}},
                               {"children", std::move(refs)}});
        }
        return schemes;
    }

    ojson SubProjects() {
        ojson subs = ojson::array();
        size_t proxies = 0;
        for (int s = 1; s <= o_.subProjects; ++s) {
            ojson children = ojson::array();
            // The ids named here are those ProjectItem gave out, from I1 up to the number of
            // items.
            for (int i = 1; i <= o_.items; ++i)
                children.push_back({{"id", "BP" + std::to_string(++proxies)},
                                    {"proxyOf", "I" + std::to_string(i)}});
            // The subId must match the keys BatchValues writes, "S1" for the first sub-project, as
            // that is how values find their sub-project.
            subs.push_back({{"id", "SP" + std::to_string(s)},
                            {"type", 770},
                            {"subId", "S" + std::to_string(s)},
                            {"fields", {{"名称", "子工程" + std::to_string(s)}}},
                            {"children", std::move(children)}});
        }
        return subs;
    }

    // Tells the progress how many bills and consumption items are made, now and then.
    void Made() {
        // Each call follows an increment of one counter by one, so the sum passes through every
        // multiple of 4096.
        if (progress_ && (billCount_ + wastageCount_) % 4096 == 0)
            progress_->Update(billCount_ + wastageCount_);
    }

    // Each bill's amount shared out among a random, non-empty set of sub-projects, in tenths (the
    // amounts have one decimal), so that the values add up to it. A stream of its own keeps the
    // rest of the estimate as it is without sub-projects.
    ojson BatchValues() {
        Rng rng{o_.seed ^ 0x5EED0BA7C4ull};
        const auto subs = static_cast<size_t>(o_.subProjects);
        ojson values = ojson::object();
        for (size_t b = 0; b < billAmounts_.size(); ++b) {
            std::vector<size_t> holders;
            for (size_t s = 0; s < subs; ++s)
                if (rng.Below(2) == 0) holders.push_back(s);
            // When every sub-project was passed over, one is drawn to take the whole amount.
            if (holders.empty()) holders.push_back(rng.Below(subs));
            std::vector<std::uint64_t> weights;
            std::uint64_t total = 0;
            // Weights are 1 to 9, so the total is never zero when it divides below.
            for (size_t i = 0; i < holders.size(); ++i)
                total += weights.emplace_back(1 + rng.Below(9));
            // Rounded before the cast, since a product just under a whole number would otherwise
            // lose a tenth.
            const auto tenths = static_cast<std::uint64_t>(Round(billAmounts_[b] * 10, 0));
            std::uint64_t given = 0;
            ojson bill = ojson::object();
            for (size_t i = 0; i < holders.size(); ++i) {
                // Shares are cut down to whole tenths and the last holder takes the rest. For 12.3
                // and weights 2, 3 and 5, the 123 tenths split into 24, 36 and 63, that is 2.4,
                // 3.6 and 6.3. A share may come out as 0 and is still written.
                std::uint64_t part =
                    i + 1 == holders.size() ? tenths - given : tenths * weights[i] / total;
                given += part;
                bill["S" + std::to_string(holders[i] + 1)] = {
                    {"数量", static_cast<double>(part) / 10.0}};
            }
            values["B" + std::to_string(b + 1)] = std::move(bill);
        }
        return values;
    }

    const GenerateOptions& o_;
    Rng rng_;
    Progress* progress_;
    size_t billCount_ = 0;
    size_t wastageCount_ = 0;
    // Indexed by bill number minus one; read again for proxy amounts and batch values.
    std::vector<double> billAmounts_;
    std::vector<Wastage> wastages_;
};

}  // namespace

// Must be kept in step with what Generator makes. The default options give 6 consumption items per
// bill, so 2 * (1 + 3 * 7) = 44 nodes in the item tree, 2 proxies and 8 scheme nodes: 54.
size_t GeneratedNodeCount(const GenerateOptions& o) {
    // Saturating, so that absurd sizes are refused instead of wrapping around.
    auto n = [](int v) { return static_cast<size_t>(v < 0 ? 0 : v); };
    auto mul = [](size_t a, size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; };
    auto add = [](size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; };
    size_t wastesPerBill = mul(n(o.wastes), n(o.depth));
    size_t wastages = mul(mul(n(o.items), n(o.bills)), wastesPerBill);
    size_t count = mul(n(o.items), add(1, mul(n(o.bills), add(1, wastesPerBill))));
    if (wastages > 0) count = add(count, n(o.proxies));
    // A scheme counts itself, 2 scheme items and 4 proxies, or 3 nodes when there is nothing to
    // stand for. The 1 is the other-schemes node, whose references are not new nodes.
    if (o.schemes > 0) count = add(count, add(mul(n(o.schemes), wastages > 0 ? 7 : 3), 1));
    return add(count, mul(n(o.subProjects), add(1, n(o.items))));
}

std::string GenerateEstimate(const GenerateOptions& options, Progress* progress) {
    // The total is worked out beforehand from the options alone.
    if (progress) progress->Phase("making nodes", GeneratedNodeCount(options), "nodes");
    ojson doc = Generator(options, progress).Run();
    if (progress) progress->Phase("writing the text");
    return WriteJson(doc, options.compact ? -1 : 1) + "\n";
}

}  // namespace vxhost
