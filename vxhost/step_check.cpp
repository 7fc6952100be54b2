/*
 * Refuses a faulty session step by throwing SessionError before the step is carried out; nothing
 * but the checker's own bookkeeping changes. Check passes a step to CheckStep, which finds the
 * verb, tests the argument count and then applies the rules for that verb's words with the parsers
 * and helpers above it. Ids of accepted new nodes, and whether a copy or a paste has gone by, stay
 * in the StepCheck object, so steps must be checked in session order. PlacesArg and
 * CheckRelationCode run again when their verbs are carried out.
 */
#include "vxhost/step_check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frond/enums.h"
#include "standin/batch_model.h"
#include "standin/clipboard.h"
#include "standin/model.h"
#include "standin/precision.h"
#include "standin/utf8.h"
#include "vxhost/report.h"

namespace vxhost {

namespace {

// The whole text read as a number, as the host reads a number record (no blank before it).
bool ReadsAsNumber(const std::string& text, double& value) {
    // strtod skips leading blanks, so " 5" has to be refused here. An empty text must go too:
    // strtod would stop at its terminator and the text would pass as 0.
    if (text.empty() || text[0] == ' ' || text[0] == '\t') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "12kg" stops at the k and fails. Infinity and overflow
    // ("1e999") still pass, which is why the callers test isfinite.
    return *end == 0;
}

bool IsWholeNumber(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [stop, fault] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading blank or plus sign and reports a fault for a number beyond int,
    // so "2147483648" fails although it is whole.
    return !text.empty() && fault == std::errc() && stop == end;
}

}  // namespace

FieldKey SplitFieldKey(const std::string& key) {
    static const std::pair<const char*, int> kinds[] = {{"flag", 1}, {"number", 2}, {"text", 3}};
    size_t colon = key.rfind(':');
    // The last colon counts, so "a:b:number" is the name "a:b" with kind 2. Without a colon, or
    // with the last one at the very start, the whole key is the name and the kind stays open.
    if (colon == std::string::npos || colon == 0) return {key, 0};
    const std::string kind = key.substr(colon + 1);
    for (auto& [name, k] : kinds)
        if (kind == name) return {key.substr(0, colon), k};
    throw SessionError("unknown kind \"" + kind + "\" in \"" + key +
                       "\" (a key takes :flag, :number or :text)");
}

void CheckFieldValue(const FieldKey& key, const std::string& value) {
    const std::string named = key.name + (key.kind == 1 ? ":flag" : ":number");
    if (key.kind == 2) {
        double number = 0;
        if (!ReadsAsNumber(value, number))
            throw SessionError(named + ": \"" + value + "\" is no number");
        if (!std::isfinite(number))
            throw SessionError(named + ": \"" + value + "\" is no finite number");
    } else if (key.kind == 1) {
        int whole = 0;
        if (IsWholeNumber(value, whole)) return;
        double number = 0;
        // The value is refused either way; this second reading picks the message: "3000000000" is
        // out of range, "2.5" is no whole number.
        if (ReadsAsNumber(value, number) && std::isfinite(number) && number == std::trunc(number))
            throw SessionError(named + ": \"" + value + "\" is out of range (a flag has 32 bits)");
        throw SessionError(named + ": \"" + value + "\" is no whole number");
    }
}

void CheckRelationCode(const std::string& code) {
    int value = 0;
    // Writing the number back must give the same text: "007" parses as 7 and "-0" as 0, so both
    // are refused.
    if (!IsWholeNumber(code, value) || std::to_string(value) != code)
        throw SessionError("relation: the code \"" + code +
                           "\" is no integer (a code is written as one: 1 per unit of the "
                           "parent's amount, another such as 0 a total)");
}

int PlacesArg(const std::string& word) {
    int places = -1;
    if (!IsWholeNumber(word, places) || !host::IsValidPrecision(places))
        throw SessionError("decimal places go from 0 to " + std::to_string(host::kMaxPrecision) +
                           ", not \"" + word + "\"");
    return places;
}

int WholeNumberArg(const std::string& option, const std::string& word) {
    int value = 0;
    if (IsWholeNumber(word, value)) return value;
    double number = 0;
    if (ReadsAsNumber(word, number) && std::isfinite(number) && number == std::trunc(number))
        throw SessionError(option + " " + word + ": out of range");
    throw SessionError(option + " needs a whole number, not \"" + word + "\"");
}

// After a paste an id with "~" counts as known without a node behind it, since the copies may not
// exist yet. NewNode asks here too, so from then on it refuses new ids with "~".
bool StepCheck::Known(const std::string& id) const {
    if (created_.count(id) || host::HostModel::Get().FindNode(FromUtf8(id))) return true;
    if (std::find(creating_.begin(), creating_.end(), id) != creating_.end()) return true;
    return pasted_ && id.find('~') != std::string::npos;
}

void StepCheck::Node(const Step& step, size_t i) const {
    if (!Known(step.Arg(i))) throw SessionError("no node \"" + step.Arg(i) + "\"");
}

void StepCheck::NewNode(const Step& step, size_t i) {
    const std::string& id = step.Arg(i);
    if (id.empty()) throw SessionError("a new node needs an id");
    if (Known(id)) throw SessionError("a node \"" + id + "\" exists already");
    // Known looks in this list as well, so a second new id in the same step must differ from the
    // first.
    creating_.push_back(id);
}

void StepCheck::Pairs(const Step& step, size_t first) const {
    // The size is tested first because the unsigned subtraction would wrap. No pairs at all is
    // accepted: "addself I1 B9 清单" has three words and first is 3.
    if (step.ArgCount() < first || (step.ArgCount() - first) % 2 != 0)
        throw SessionError("each field key needs a value: <key> <value> [<key> <value>...]");
    for (size_t i = first; i < step.ArgCount(); i += 2)
        CheckFieldValue(SplitFieldKey(step.Arg(i)), step.Arg(i + 1));
}

void StepCheck::Usage(const Verb& verb) const {
    throw SessionError("usage: " + std::string(verb.name) +
                       (*verb.args ? " " + std::string(verb.args) : std::string()));
}

void StepCheck::Check(const Step& step) {
    // The ids of a step that is refused are no ids of the session.
    creating_.clear();
    // A throw leaves created_ as it was, so an addwast with a bad field value claims neither of
    // its ids.
    CheckStep(step);
    created_.insert(creating_.begin(), creating_.end());
    creating_.clear();
}

void StepCheck::CheckStep(const Step& step) {
    const Verb* verb = FindVerb(step.Verb());
    if (!verb) throw SessionError("unknown verb \"" + step.Verb() + "\" (help lists the verbs)");
    const int count = static_cast<int>(step.ArgCount());
    // A maxArgs of -1 means no upper limit. Option words are counted too, so "delete
    // --keep-proxies" passes here and is caught by the lambda below.
    if (count < verb->minArgs || (verb->maxArgs >= 0 && count > verb->maxArgs)) Usage(*verb);
    const std::string& v = step.Verb();
    const size_t n = step.ArgCount();
    // Checks the words from the given index on as node ids, skipping the option wherever it
    // stands; a null option skips nothing. At least one id must remain.
    auto nodes = [&](size_t from, const char* option) {
        size_t named = 0;
        for (size_t i = from; i < n; ++i) {
            if (option && step.Arg(i) == option) continue;
            Node(step, i);
            ++named;
        }
        if (named == 0) Usage(*verb);
    };
    if (v == "modify" || v == "scheme" || v == "set" || v == "modifyitem") {
        Node(step, 0);
        Pairs(step, 1);
    } else if (v == "relation") {
        CheckRelationCode(step.Arg(1));
        Node(step, 0);
    } else if (v == "delete") {
        nodes(0, "--keep-proxies");
    } else if (v == "bill") {
        if (n == 5 && step.Arg(4) != "--keep-formula") Usage(*verb);
        Node(step, 0);
        CheckFieldValue(SplitFieldKey(step.Arg(2)), step.Arg(3));
        host::PcModel* model = host::FindBatchModel(project_.id.c_str());
        const std::string& names = step.Arg(1);
        // An empty list skips the loop. "S1,S2" gives S1 from 0, then start is 3 and S2 runs to
        // the end; a trailing comma yields one more, empty name that is looked up too.
        for (size_t start = 0; !names.empty() && start <= names.size();) {
            size_t comma = names.find(',', start);
            std::string name =
                names.substr(start, comma == std::string::npos ? comma : comma - start);
            if (!model || !model->SubProject(FromUtf8(name)))
                throw SessionError("no sub-project \"" + name + "\"" +
                                   (model ? "" : " (the project is no batch project)"));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    } else if (v == "transport") {
        nodes(0, "--direct");
        if (n == 2 && step.Arg(0) != "--direct" && step.Arg(1) != "--direct") Usage(*verb);
    } else if (v == "addwast" || v == "addself" || v == "addscheme") {
        // The parent is looked up before the new id is registered, so a new node cannot be given
        // as its own parent.
        Node(step, 0);
        NewNode(step, 1);
        if (ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(step.Arg(2)).c_str()) < 0)
            throw SessionError("unknown node type \"" + step.Arg(2) + "\"");
        size_t first = 3;
        if (v == "addwast" && n > 3 && step.Arg(3) == "--via") {
            if (n < 6) throw SessionError("usage: --via <realParent> <proxyId>");
            Node(step, 4);
            // Compared before NewNode, which would refuse the equal id as well but say that the
            // node exists already.
            if (step.Arg(5) == step.Arg(1))
                throw SessionError("the item and its proxy need two ids");
            NewNode(step, 5);
            first = 6;
        }
        Pairs(step, first);
    } else if (v == "additem") {
        Node(step, 0);
        NewNode(step, 1);
        size_t first = 2;
        if (n > 2 && step.Arg(2) == "--at") {
            if (n < 4) throw SessionError("usage: --at <index>");
            WholeNumberArg("--at", step.Arg(3));
            first = 4;
        }
        Pairs(step, first);
    } else if (v == "copy") {
        nodes(0, nullptr);
        copied_ = true;
    } else if (v == "paste" || v == "coverpaste") {
        // The host clipboard may already hold an item, so a paste without a copy step can be
        // valid.
        if (!copied_ && !host::Clipboard::Get().LastItem())
            throw SessionError("the clipboard is empty (copy <id>... first)");
        nodes(0, nullptr);
        pasted_ = true;
    } else if (v == "select" || v == "show" || v == "tree") {
        if (n == 1) Node(step, 0);
    } else if (v == "precision") {
        size_t words = 0;
        for (size_t i = 0; i < n; ++i) {
            if (step.Arg(i) == "--no-update-all") continue;
            // words leaves the option out, so the option may stand anywhere; the remainder by 3
            // gives the role: 0 type, 1 unit, 2 places. The unit is taken as it is.
            if (words % 3 == 0 &&
                ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(step.Arg(i)).c_str()) < 0)
                throw SessionError("unknown quantity type \"" + step.Arg(i) + "\"");
            if (words % 3 == 2) PlacesArg(step.Arg(i));
            ++words;
        }
        if (words == 0 || words % 3 != 0)
            throw SessionError("usage: precision <type> <unit> <places> [...] [--no-update-all]");
    } else if (v == "answer") {
        if (ParseAnswer(step.Arg(0)) < 0) throw SessionError("usage: answer yes|no|ok|cancel");
    } else if (v == "expect") {
        // The word count picks the form: 2 for the node's place, 3 for a field, 4 for a batch
        // value. Verbs without a branch in this chain pass on their argument count alone.
        Node(step, 0);
        if (n == 2 && step.Arg(1) != "attached" && step.Arg(1) != "detached")
            throw SessionError(
                "usage: expect <id> <key> <value>, or expect <id> attached|detached");
        if (n == 4 && (step.Arg(1).size() < 2 || step.Arg(1)[0] != '@'))
            throw SessionError("usage: expect <id> @<sub-id> <key> <value>");
    }
}

}  // namespace vxhost
