// The consumption-item delete command's abstract interface, as the host configures it.
#pragma once

#include "../frame/export.h"
#include "frond/command_base.h"
#include "frond/enums.h"
#include "services/property.h"

class VXPW_API IDeleteWstCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    ~IDeleteWstCmd() override = default;
    // Appends a non-null node to the nodes to delete.
    virtual void AddNode(frond::parallel::IParallelNode* node) = 0;
    // Stores the project's property page and re-reads the project type from its "工程类型".
    virtual void SetPropertyPage(model::property::IPropertyPageBase* page) = 0;
    virtual void SetPrjSpeType(ePrjSpeType type) = 0;
    // Whether the proxies of the deleted items are deleted too.
    virtual void SetDelProxy(bool deleteProxies) = 0;
};
