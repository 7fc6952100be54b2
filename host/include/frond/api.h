// Symbol visibility of the host library (exported whatever the compiler's default).
#pragma once

#define HOST_API __attribute__((visibility("default")))
