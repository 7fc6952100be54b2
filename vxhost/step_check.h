// Checking session steps before they run: verbs, argument counts, numbers, kinds, answers and
// the ids of nodes, so that a session with a fault anywhere is refused before its first step
// changes anything.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "vxhost/session.h"

namespace host {
struct HostProject;
}

namespace vxhost {

// A field key of a step with the kind it asks for: "数量:number" is the key "数量" with kind 2.
struct FieldKey {
    std::string name;
    int kind = 0;  // 1 flag, 2 number, 3 text; 0: the field's present value decides
};
// SessionError for a kind after the last colon that is none of flag, number and text.
FieldKey SplitFieldKey(const std::string& key);
// SessionError for a value that is no valid value of the kind asked for: a number that is no
// finite number, a flag that is no whole number of 32 bits.
void CheckFieldValue(const FieldKey& key, const std::string& value);

// A relation code is an integer, written as one ("0", "1", "2", "-1"): the code's text and its
// integer must read alike, "1" meaning per unit of the parent's amount. SessionError otherwise.
void CheckRelationCode(const std::string& code);
// Decimal places, an integer from 0 to 15; SessionError otherwise.
int PlacesArg(const std::string& word);
// A whole number of 32 bits for an option; SessionError naming the option otherwise.
int WholeNumberArg(const std::string& option, const std::string& word);

// Checks the steps of a session in order. Node ids must name a node of the estimate or one that
// an earlier step creates (after a paste also the ids of pasted copies, which hold "~"); the ids
// of new nodes must be unused.
class StepCheck {
public:
    explicit StepCheck(host::HostProject& project) : project_(project) {}
    // SessionError with the message that the step would give when run, or a better one.
    void Check(const Step& step);

private:
    void CheckStep(const Step& step);
    bool Known(const std::string& id) const;
    void Node(const Step& step, size_t i) const;
    void NewNode(const Step& step, size_t i);
    void Pairs(const Step& step, size_t first) const;
    void Usage(const Verb& verb) const;

    host::HostProject& project_;
    std::set<std::string> created_;
    std::vector<std::string> creating_;  // by the step being checked
    bool copied_ = false;
    bool pasted_ = false;
};

}  // namespace vxhost
