// The precision manager service ("service_PrecisionManager") and a project's precision settings.
#pragma once

#include "solvane/bundle.h"

// A project's precision settings: the number of decimal places per quantity type and unit, and
// the request to bring every node of the quantity editor to them. Owned by the host.
class HOST_API IPrjPrecision {
public:
    virtual ~IPrjPrecision() = default;
    // True when every node of the quantity editor must be brought to the precision (the last
    // change of the precision asked for it); false at start.
    virtual bool NeedUpdateAll() = 0;
    // Stores the request.
    virtual void SetNeedUpdateAll(bool need) = 0;
};

// The projects' precision settings.
class HOST_API IPrecisionMgrService : public sof::framework::IService {
public:
    // The project's settings; null for a project that has none, "" or an unknown id. The host's,
    // never freed by the caller.
    virtual IPrjPrecision* GetPrjPrecision(const wchar_t* projectId) = 0;
    // The number of decimal places for a quantity type (the text of eQuantityType2Text) and a
    // unit: the settings' entry for exactly that type and unit, else the type's entry for the unit
    // "", else the settings' default; 2 for a project without settings.
    virtual int GetPrecision(const wchar_t* projectId, const wchar_t* typeText,
                             const wchar_t* unit) = 0;
};
