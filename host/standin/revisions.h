// The stand-in's revision analysis and revision records: per project an analyser and a manager
// holding one record list per module. Everything here is dropped by HostModel::Reset().
#pragma once

#include <string>

#include "frond/node.h"
#include "services/revise.h"

namespace host {

class ServiceRegistry;

// Registers the revision-analysis service ("VxAnalysisReviseMgrService") and the revision-manager
// service ("VxReviseMgrService") under their names.
HOST_API void RegisterRevisionServices(ServiceRegistry& registry);

// Fixtures: appends a record to the module's list of the project, making the project's manager
// and the list as needed; null for an unknown project. The manager owns the record.
HOST_API IReviseRecord* AddReviseRecord(const std::wstring& projectId, const CStringW& module,
                                        frond::parallel::IParallelNode* node,
                                        const std::wstring& description);

// The module's list of the project as the manager keeps it, null when there is none yet;
// nothing is made.
HOST_API CVxList<IReviseRecord*>* ReviseRecordsOf(const std::wstring& projectId,
                                                  const CStringW& module);

}  // namespace host
