# Install rules and the exported package: a host takes the plug-in with
#   find_package(VxPwCommonCmd 1.0 CONFIG REQUIRED [COMPONENTS StandIn])
# after `cmake --install <build> --prefix <dir>` and CMAKE_PREFIX_PATH=<dir>.
#
# Components:
#   Plugin   libVxPwCommonCmd.so, its public headers, the platform's interface headers and the
#            package files; imported targets VxPwCommonCmd::VxPwCommonCmd and
#            VxPwCommonCmd::Platform (the interface headers alone).
#   StandIn  the stand-in platform for hosts that have none of their own: libvxpwhost.so and its
#            headers; imported target VxPwCommonCmd::StandIn.
#
# Installed tree (every path relative, so the prefix can move):
#   include/VxPwCommonCmd/{frame,commands,notify}/   the plug-in's headers, which include their
#                                                    own files by relative path
#   include/VxPwCommonCmd/platform/{frond,domain,solvane,services,os}/   interface headers
#   include/VxPwCommonCmd/platform/standin/          the stand-in's headers (StandIn)
#   lib/libVxPwCommonCmd.so, lib/libvxpwhost.so      the plug-in finds the platform beside it
#   lib/cmake/VxPwCommonCmd/                         config, version and target files
#
# Headers are installed by pattern when `cmake --install` runs, so headers added later install
# without changes here.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VXPW_PACKAGE_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/VxPwCommonCmd)
set(VXPW_PLATFORM_INCLUDEDIR ${VXPW_PACKAGE_INCLUDEDIR}/platform)
set(VXPW_PACKAGE_CONFIGDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VxPwCommonCmd)

# Consumers write #include <VxPwCommonCmd/commands/...>; the plug-in's headers reach the platform
# as "frond/node.h" and so on.
target_include_directories(vxpw_platform INTERFACE
                           $<INSTALL_INTERFACE:${VXPW_PLATFORM_INCLUDEDIR}>)
target_include_directories(VxPwCommonCmd INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(vxpw_platform PROPERTIES EXPORT_NAME Platform)
set_target_properties(vxpwhost PROPERTIES EXPORT_NAME StandIn)
# The installed plug-in loads the platform library installed beside it.
set_target_properties(VxPwCommonCmd PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS VxPwCommonCmd vxpw_platform EXPORT VxPwCommonCmdTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Plugin
        # Windows: the DLL in bin/, its import library in lib/.
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Plugin
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Plugin)
install(TARGETS vxpwhost EXPORT VxPwCommonCmdStandInTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT StandIn
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT StandIn
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT StandIn)

# The platform's interface headers, all of them; the stand-in's own headers beside them.
install(DIRECTORY host/include/ DESTINATION ${VXPW_PLATFORM_INCLUDEDIR} COMPONENT Plugin
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY host/standin/ DESTINATION ${VXPW_PLATFORM_INCLUDEDIR}/standin
        COMPONENT StandIn FILES_MATCHING PATTERN "*.h")

# The plug-in's headers: every header of commands/ and notify/, frame/export.h, and the frame
# headers these include (found when installing, so new headers need no rule).
install(CODE "set(VXPW_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(VXPW_HEADER_DESTINATION \"${VXPW_PACKAGE_INCLUDEDIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install_plugin_headers.cmake\")" COMPONENT Plugin)

install(EXPORT VxPwCommonCmdTargets NAMESPACE VxPwCommonCmd::
        DESTINATION ${VXPW_PACKAGE_CONFIGDIR} COMPONENT Plugin)
install(EXPORT VxPwCommonCmdStandInTargets NAMESPACE VxPwCommonCmd::
        DESTINATION ${VXPW_PACKAGE_CONFIGDIR} COMPONENT StandIn)

configure_package_config_file(cmake/VxPwCommonCmdConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VxPwCommonCmdConfig.cmake
                              INSTALL_DESTINATION ${VXPW_PACKAGE_CONFIGDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VxPwCommonCmdConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VxPwCommonCmdConfig.cmake
              ${PROJECT_BINARY_DIR}/VxPwCommonCmdConfigVersion.cmake
        DESTINATION ${VXPW_PACKAGE_CONFIGDIR} COMPONENT Plugin)
