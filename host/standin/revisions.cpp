/*
 * Turns command events into readable revision records and serves them through two services. An
 * analyser receives an event, walks its nested events and appends records to its project's
 * manager, which sorts them into one list per module. Analyser and manager are made on demand
 * inside one store keyed by project id, and the host model must know the project before either can
 * be made. A model reset empties the store, so pointers to analysers, managers, lists and records
 * must not be kept across it.
 */
#include "standin/revisions.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "services/names.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/service_registry.h"

using bll::reviseAnalyse::IReviseEvent;
using frond::parallel::IParallelNode;

namespace host {

namespace {

class Record : public IReviseRecord {
public:
    Record(IParallelNode* node, CStringW description)
        : node_(node), description_(std::move(description)) {}
    IParallelNode* GetNode() override { return node_; }
    void GetDescription(CStringW& out) override { out = description_; }

private:
    // Not owned: the record refers to the node and does not keep it alive.
    IParallelNode* node_;
    CStringW description_;
};

// One module's records: the manager owns them; the live list is what callers see and edit.
struct ModuleRecords {
    // Held by pointer so that a record keeps its address while the vector grows; taking an entry
    // out of the live list does not destroy the record.
    std::vector<std::unique_ptr<Record>> owned;
    CVxList<IReviseRecord*> live;
};

class Manager : public IReviseManager {
public:
    // Asking makes no list: a module without records so far gives null. A list once made keeps its
    // address, since map entries do not move when others are added.
    CVxList<IReviseRecord*>* GetReviseRecords(const CStringW& module) override {
        auto it = modules_.find(module.str());
        return it == modules_.end() ? nullptr : &it->second.live;
    }
    IReviseRecord* Append(const CStringW& module, IParallelNode* node, CStringW description) {
        ModuleRecords& records = modules_[module.str()];
        records.owned.push_back(std::make_unique<Record>(node, std::move(description)));
        records.live.Add(records.owned.back().get());
        return records.owned.back().get();
    }

private:
    std::map<std::wstring, ModuleRecords> modules_;
};

// The label of a node in a description: its "名称", else its code.
CStringW Label(IParallelNode* node) {
    CStringW name = FieldText(node, L"名称");
    return name.IsEmpty() ? FieldText(node, FieldKey(3)) : name;
}

// Keeps the project id rather than a manager, because an analyser can be made before its project
// has a manager.
class Analyser : public IReviseAnalyser {
public:
    explicit Analyser(std::wstring projectId) : projectId_(std::move(projectId)) {}

    void AnalyseEvent(IReviseEvent* event, const CStringW& module) override;

private:
    // Nested events come first, so their records stand before those of the event that holds them.
    // The undo flag of the outermost event is passed down to the nested ones, whose own flags are
    // not asked.
    static void Analyse(Manager& manager, IReviseEvent* event, bool undo, const CStringW& module) {
        CVxList<IReviseEvent*> nested;
        event->GetChildEvent(nested);
        for (int i = 0; i < nested.GetCount(); ++i)
            if (nested[i]) Analyse(manager, nested[i], undo, module);
        CVxList<IParallelNode*>* dealt = event->GetDealNodeList();
        if (!dealt) return;
        int type = event->GetReviseType();
        // Undoing an addition (1) reads as a deletion, 4 - 1 = 3, and undoing a deletion (3) as an
        // addition, 4 - 3 = 1. A modification keeps its type and swaps its values instead.
        if (undo && (type == 1 || type == 3)) type = 4 - type;
        for (int i = 0; i < dealt->GetCount(); ++i) {
            IParallelNode* node = dealt->GetAt(i);
            if (type == 1) manager.Append(module, node, L"新增" + Label(node));
            if (type == 3) manager.Append(module, node, Label(node) + L"被删除");
            if (type == 2) AppendModifications(manager, event, node, undo, module);
        }
    }

    // One record per modified field; a modification without records gives none.
    static void AppendModifications(Manager& manager, IReviseEvent* event, IParallelNode* node,
                                    bool undo, const CStringW& module) {
        CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* records = event->GetModify();
        if (!records) return;
        for (int i = 0; i < records->GetSize(); ++i) {
            const ZjFrondEx::cmd::ModifyDataValue& r = (*records)[i];
            // Undo swaps the two sides: a record with old value 5 and new value 8 is described as
            // going from 8 to 5.
            const CStringW& from = undo ? r.newValue : r.oldValue;
            const CStringW& to = undo ? r.oldValue : r.newValue;
            manager.Append(module, node,
                           Label(node) + L"的" + r.key + L"由“" + from + L"”更改为“" + to + L"”");
        }
    }

    std::wstring projectId_;
};

// The two are made independently: a project can have a manager and no analyser, or the reverse.
struct ProjectRevisions {
    std::unique_ptr<Analyser> analyser;
    std::unique_ptr<Manager> manager;
};

// Per project id; emptied with the host model.
std::map<std::wstring, ProjectRevisions>& Store() {
    static std::map<std::wstring, ProjectRevisions> store;
    static const bool hooked = [] {
        HostModel::OnReset([] { Store().clear(); });
        return true;
    }();
    (void)hooked;
    return store;
}

// The model is asked first, so that an unknown id leaves no entry behind. For a known project the
// entry is made if needed, with both pointers still null.
ProjectRevisions* Find(const wchar_t* projectId) {
    if (!HostModel::Get().FindProject(projectId)) return nullptr;
    return &Store()[projectId];
}

Manager* ManagerOf(ProjectRevisions& project) {
    if (!project.manager) project.manager = std::make_unique<Manager>();
    return project.manager.get();
}

void Analyser::AnalyseEvent(IReviseEvent* event, const CStringW& module) {
    // Journaled before the checks, so a call with a null event or an unknown project is recorded
    // too.
    HostModel::Get().Record(L"AnalyseEvent", {module.str(), projectId_});
    ProjectRevisions* project = Find(projectId_.c_str());
    if (!event || !project) return;
    Analyse(*ManagerOf(*project), event, event->isUndo(), module);
}

class AnalysisReviseManagerService : public IAnalysisReviseManagerService {
public:
    // Null also for a known project whose analyser has not been created yet.
    IReviseAnalyser* FindAnalyser(const wchar_t* projectId) override {
        ProjectRevisions* project = Find(projectId);
        return project ? project->analyser.get() : nullptr;
    }
    IReviseAnalyser* CreateAnalyser(const wchar_t* projectId) override {
        ProjectRevisions* project = Find(projectId);
        if (!project) return nullptr;
        // A second call answers the analyser made by the first.
        if (!project->analyser) project->analyser = std::make_unique<Analyser>(projectId);
        return project->analyser.get();
    }
};

class ReviseManagerService : public IReviseManagerService {
public:
    // Makes the manager on first request, so a known project never gives null here.
    IReviseManager* GetReviseManager(const wchar_t* projectId) override {
        ProjectRevisions* project = Find(projectId);
        return project ? ManagerOf(*project) : nullptr;
    }
};

}  // namespace

void RegisterRevisionServices(ServiceRegistry& registry) {
    // Static, because the registry stores bare pointers to the services and does not own them.
    static AnalysisReviseManagerService analysis;
    static ReviseManagerService manager;
    registry.Register(kAnalysisReviseMgrServiceName, &analysis);
    registry.Register(kReviseMgrServiceName, &manager);
}

IReviseRecord* AddReviseRecord(const std::wstring& projectId, const CStringW& module,
                               IParallelNode* node, const std::wstring& description) {
    ProjectRevisions* project = Find(projectId.c_str());
    return project ? ManagerOf(*project)->Append(module, node, description) : nullptr;
}

CVxList<IReviseRecord*>* ReviseRecordsOf(const std::wstring& projectId, const CStringW& module) {
    // Goes to the store directly, since Find() would make an entry for a known project.
    auto it = Store().find(projectId);
    if (it == Store().end() || !it->second.manager) return nullptr;
    return it->second.manager->GetReviseRecords(module);
}

}  // namespace host
