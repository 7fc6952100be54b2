/*
 * Prints the signs and hashes of a scheme, and the revision records of a project's module, as
 * indented lines. Both printers read the model at the time of the call and keep nothing.
 */
#include "vxhost/revision_report.h"

#include "domain/pw_toolkits.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/revisions.h"
#include "vxhost/report.h"

namespace vxhost {

void PrintSchemeSigns(std::ostream& out, host::HostNode* node) {
    // A null node and a node of another type are accepted and print nothing, so callers need not
    // check first.
    if (!node || node->GetType() != 512) return;
    CStringW signs = host::FieldText(node, host::FieldKey(2));
    out << "    signs: " << (signs.IsEmpty() ? "(none)" : U8(signs)) << "\n";
    // Puts the stored hashes beside two computed now from the node, one for each value of the
    // flag. Where a stored hash and its computed one differ, the content no longer matches what
    // was stored.
    out << "    hashes: hashvalue " << host::FieldInt(node, L"hashvalue") << ", aftstarhashvalue "
        << host::FieldInt(node, L"aftstarhashvalue") << ", stathashvalue "
        << host::FieldInt(node, L"stathashvalue") << "; the content gives "
        << CVxPwModelToolkit::GetSchemeHashVal(node, false) << ", stat "
        << CVxPwModelToolkit::GetSchemeHashVal(node, true) << "\n";
}

void PrintRevisions(std::ostream& out, const std::wstring& projectId, const std::wstring& module) {
    CVxList<IReviseRecord*>* records = host::ReviseRecordsOf(projectId, module);
    if (!records || records->IsEmpty()) {
        out << "  " << U8(module) << ": no records\n";
        return;
    }
    // The count includes null entries, which the loop skips, so fewer lines than this number may
    // follow.
    out << "  " << U8(module) << ": " << records->GetCount() << " record(s)\n";
    for (IReviseRecord* record : *records) {
        if (!record) continue;
        frond::parallel::IParallelNode* node = record->GetNode();
        CStringW description;
        record->GetDescription(description);
        // The tag belongs to the node and not to the record, so several records of one node all
        // show the same present tag.
        CStringW tag = host::FieldText(node, L"LastEditTag");
        out << "  " << (node ? U8(host::NodeName(node)) : std::string("(no node)")) << "  "
            << U8(description) << "  [" << (tag.IsEmpty() ? "no tag" : U8(tag)) << "]\n";
    }
}

}  // namespace vxhost
