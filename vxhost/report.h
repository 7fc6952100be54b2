// What the host program prints: field values, nodes, subtrees, the changes of a command and the
// message boxes it showed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/journal.h"

namespace vxhost {

std::string U8(const std::wstring& text);
std::string U8(const CStringW& text);

// A field value as printed: the text, "" for an empty text.
std::string ValueText(const ZjFrondEx::data::CObject& value);
const char* KindName(ZjFrondEx::data::CObject::Kind kind);
// "消耗量 (5)".
std::string TypeText(int type);

// What a proxy stands for; null for a node that is none.
frond::parallel::IParallelNode* StandsFor(host::HostNode* node);

// One line per changed field "  W1  含量: 2 → 6/3" ("(none)" for an absent value), then one line
// per node taken out of or put into the tree, one per changed batch value, then the other
// host-side changes. In colour the old value is red and the new green. Answers the number of
// lines.
int PrintChanges(std::ostream& out, const host::Journal& journal, bool colour = false);
// A part of a journal and who wrote it: "" the command, else an observer by its short name.
struct JournalPart {
    std::string writer;
    size_t from;
    size_t to;
};
// The same, the field and batch value changes of each part under a line naming its writer
// ("  repaired by PwReCalcJsBillCostCmdNotify:"); the command's own part comes without one
// unless an observer wrote before it. Nodes taken out or put in and the other host-side changes
// follow the command's part. Answers the number of change lines.
int PrintChanges(std::ostream& out, const host::Journal& journal,
                 const std::vector<JournalPart>& parts, bool colour = false);
// Whether a box with these buttons takes the answer.
bool BoxTakes(unsigned buttons, int answer);

// The node, its place, every field with its kind and, for bills and sub-projects of a batch
// project, its batch values.
void PrintNode(std::ostream& out, host::HostNode* node);
// The subtree, one line per node, indented by level down to kTreeIndentLevels; a deeper line is
// indented as that level and names its own level ("[41] W41 ..."), so that the text of a tree
// 100,000 deep grows with its node count. Reference entries are marked and not followed.
inline constexpr int kTreeIndentLevels = 40;
void PrintTree(std::ostream& out, host::HostNode* node);

// yes, no, ok, cancel; -1 for another word.
int ParseAnswer(const std::string& word);
std::string AnswerName(int answer);
// "yes/no" and the like.
const char* ButtonsName(unsigned buttons);
// "  box 提示: <text> [yes/no] → no (default)".
void PrintBox(std::ostream& out, const host::ShownBox& box, const char* how);

}  // namespace vxhost
