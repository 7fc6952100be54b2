// Symbols the plug-in library exports; everything else of its own stays hidden.
#pragma once

#if defined(_WIN32)
// Built into the library: exported. The project's own programs and tests, which link either the
// library or its objects, leave the choice to the linker (VXPW_IN_TREE). An application that
// includes the installed headers imports.
#if defined(VXPW_BUILDING_PLUGIN)
#define VXPW_API __declspec(dllexport)
#elif defined(VXPW_IN_TREE)
#define VXPW_API
#else
#define VXPW_API __declspec(dllimport)
#endif
#else
#define VXPW_API __attribute__((visibility("default")))
#endif

// Marks a static object of the library: such objects are constructed before the entry point's load
// hook, which has no priority and so comes after them whatever the link order.
#define VXPW_STATIC_INIT __attribute__((init_priority(1000)))
