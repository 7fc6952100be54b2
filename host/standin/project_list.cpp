#include "standin/project_list.h"

#include "standin/model.h"

namespace host {

ProjectList& ProjectList::Get() {
    static ProjectList list;
    static const bool hooked = [] {
        // The selected node belongs to the host model: the selection goes with it.
        HostModel::OnReset([] { list.Select(nullptr); });
        return true;
    }();
    (void)hooked;
    return list;
}

}  // namespace host
