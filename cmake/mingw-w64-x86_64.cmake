# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (the POSIX thread model, so that
# std::thread and std::mutex work). The Windows builds of the dependencies that have none in
# Debian (pugixml, GoogleTest, rapidcheck) are installed by scripts/setup.sh under
# VXPW_WINDOWS_DEPS (default: .deps/windows in the source tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VXPW_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VXPW_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VXPW_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VXPW_MINGW_PREFIX}-windres)

if(NOT VXPW_WINDOWS_DEPS)
  if(DEFINED ENV{VXPW_WINDOWS_DEPS})
    set(VXPW_WINDOWS_DEPS $ENV{VXPW_WINDOWS_DEPS})
  else()
    get_filename_component(VXPW_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../.deps/windows" ABSOLUTE)
  endif()
endif()
set(VXPW_WINDOWS_DEPS ${VXPW_WINDOWS_DEPS} CACHE PATH "Windows builds of the dependencies")

# Headers, libraries and packages of the target only (the set-up copies the build machine's
# header-only nlohmann-json and CLI11 there too).
set(CMAKE_FIND_ROOT_PATH /usr/${VXPW_MINGW_PREFIX} ${VXPW_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
