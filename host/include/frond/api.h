// Symbol visibility of the host library (exported whatever the compiler's default).
#pragma once

#if defined(_WIN32)
// The platform library exports its API; every user of it imports.
#if defined(VXPW_BUILDING_HOST)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
#else
#define HOST_API __attribute__((visibility("default")))
#endif
