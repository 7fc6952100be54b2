#include "plugin_api.h"

// The build gives the package's version; a compile outside it (a syntax check) names none.
#ifndef VXPW_VERSION_TEXT
#define VXPW_VERSION_TEXT "0.0.0"
#endif

const char* vxpwLibraryVersion() {
    return VXPW_VERSION_TEXT;
}
