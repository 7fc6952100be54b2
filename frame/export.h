// Symbols the plug-in library exports; everything else of its own stays hidden.
#pragma once

#define VXPW_API __attribute__((visibility("default")))

// Marks a static object of the library: such objects are constructed before the entry point's load
// hook, which has no priority and so comes after them whatever the link order.
#define VXPW_STATIC_INIT __attribute__((init_priority(1000)))
