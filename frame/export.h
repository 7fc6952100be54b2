// Symbols the plug-in library exports; everything else of its own stays hidden.
#pragma once

#define VXPW_API __attribute__((visibility("default")))
