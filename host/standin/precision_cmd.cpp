/*
 * Writes a project's precision edits, then runs a plug-in command nested. ExecuteCommand notes
 * each overwritten value at the index of its edit, and ExecuteUndo goes back by those notes. The
 * settings are looked up anew on each run and undo, not kept between them.
 */
#include "standin/precision_cmd.h"

#include <memory>

#include "domain/set_precision_ext.h"
#include "frond/exception.h"
#include "standin/model.h"
#include "standin/precision.h"

namespace host {

CSetPrecisionCmd::CSetPrecisionCmd(std::wstring projectId, std::vector<PrecisionEdit> edits,
                                   bool updateAll, ObjectMaker maker)
    : CommandBaseProxyEx(2),
      m_projectId(std::move(projectId)),
      m_edits(std::move(edits)),
      m_bUpdateAll(updateAll),
      m_maker(std::move(maker)) {
    m_strCommandId = kSetPrecisionCmdId;
    m_strTitle = L"精度设置";
}

void CSetPrecisionCmd::ExecuteCommand() {
    PrecisionSettings* settings = FindPrecisionSettings(m_projectId.c_str());
    if (!settings) throw frond::Exception((L"工程“" + m_projectId + L"”没有精度设置").c_str(), L"");
    for (const PrecisionEdit& edit : m_edits)
        if (!IsValidPrecision(edit.places))
            throw frond::Exception(L"精度必须是0到15之间的整数", L"");
    // Redo comes through here too, so the notes of the earlier run must go first.
    m_oldPlaces.clear();
    for (const PrecisionEdit& edit : m_edits) {
        m_oldPlaces.push_back(settings->Entry(edit.typeText, edit.unit));
        settings->SetEntry(edit.typeText, edit.unit, edit.places);
    }
    m_bOldUpdateAll = settings->NeedUpdateAll();
    if (m_bUpdateAll) settings->SetNeedUpdateAll(true);
    RunExtension();
}

void CSetPrecisionCmd::RunExtension() {
    sof::framework::IObject* object = m_maker ? m_maker(kSetPrecisionExtKey) : nullptr;
    auto* ext = dynamic_cast<ICmd_SetPrecisionExt*>(object);
    auto* command = dynamic_cast<frond::commkit::CommandBase*>(object);
    if (!ext || !command) {
        // An object lacking either interface is not handed to RunNested, so it is still owned
        // here. Deleting null does nothing.
        delete object;
        HostModel::Get().Record(L"SetPrecisionCmd: no extension", {m_projectId});
        return;
    }
    ext->SetProjectID(CStringW(m_projectId));
    RunNested(command);
}

void CSetPrecisionCmd::ExecuteUndo() {
    while (m_subManager.GetCount() > 0) m_subManager.UndoLast(false);
    PrecisionSettings* settings = FindPrecisionSettings(m_projectId.c_str());
    if (!settings) return;
    settings->SetNeedUpdateAll(m_bOldUpdateAll);
    // Backwards, because edits may repeat an entry: 2 set to 3 and then to 4 notes 2 and 3, and
    // undoing gives 3, then 2.
    for (size_t i = m_oldPlaces.size(); i-- > 0;)
        settings->SetEntry(m_edits[i].typeText, m_edits[i].unit, m_oldPlaces[i]);
}

}  // namespace host
