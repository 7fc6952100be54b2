// The revision services: the analysis that turns what a command did into revision records, and
// the projects' revision records per module.
#pragma once

#include "frond/list.h"
#include "frond/node.h"
#include "frond/revise_event.h"
#include "frond/text.h"
#include "solvane/bundle.h"

// One revision record: a node and what happened to it.
class HOST_API IReviseRecord {
public:
    virtual ~IReviseRecord() = default;
    // The node the record is about; may be null.
    virtual frond::parallel::IParallelNode* GetNode() = 0;
    // The record's text: "新增" + label, label + "的" + key + "由“old”更改为“new”", or label +
    // "被删除" (label: the node's "名称", else its code).
    virtual void GetDescription(CStringW& out) = 0;
};

// A project's revision records, one list per module.
class HOST_API IReviseManager {
public:
    virtual ~IReviseManager() = default;
    // The module's live list, oldest first; null before the module's first record. Callers may
    // remove entries from it; the records stay owned by the manager.
    virtual CVxList<IReviseRecord*>* GetReviseRecords(const CStringW& module) = 0;
};

// A project's revision analysis.
class HOST_API IReviseAnalyser {
public:
    virtual ~IReviseAnalyser() = default;
    // Appends the records of what the event did to the module's list of the analyser's project:
    // the nested events' first (GetChildEvent, each the same way), then one per node of its own
    // dealt list (a modification: one per modified field). When the event reports an undo, added
    // and deleted trade places and so do the old and the new value, for its nested events too.
    // Recorded as "AnalyseEvent" {module, project id}.
    virtual void AnalyseEvent(bll::reviseAnalyse::IReviseEvent* event, const CStringW& module) = 0;
};

// The analysis of what commands revised ("VxAnalysisReviseMgrService").
class HOST_API IAnalysisReviseManagerService : public sof::framework::IService {
public:
    // The project's analyser, null until CreateAnalyser made it. Owned by the service.
    virtual IReviseAnalyser* FindAnalyser(const wchar_t* projectId) = 0;
    // Makes and keeps the project's analyser (the same one on later calls); null for an unknown
    // project. Owned by the service.
    virtual IReviseAnalyser* CreateAnalyser(const wchar_t* projectId) = 0;
};

// The projects' revision records ("VxReviseMgrService").
class HOST_API IReviseManagerService : public sof::framework::IService {
public:
    // The project's revision manager, made on the first request; null for an unknown project.
    // Owned by the service.
    virtual IReviseManager* GetReviseManager(const wchar_t* projectId) = 0;
};
