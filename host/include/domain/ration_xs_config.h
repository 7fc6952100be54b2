// The configured coefficients of norm items, by norm code.
#pragma once

#include "frond/text.h"

class HOST_API CRationXsConfig {
public:
    // The host's single configuration.
    static CRationXsConfig* GetInstance();
    // When the code has an entry: writes its two coefficients (eQuantityFieldType 133 and 132)
    // and answers true; otherwise leaves both and answers false. Recorded as "GetRationXsByCode"
    // {code}.
    bool GetRationXsByCode(const CStringW& code, double& x133, double& x132);

private:
    CRationXsConfig() = default;
};
