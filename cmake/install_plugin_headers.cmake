# Installs the plug-in's headers: every header of commands/ and notify/, frame/export.h,
# frame/activator.h (the exported classes), frame/plugin_api.h (the factory's type and the keys),
# and every header of the plug-in these include by relative path, each in its own folder under
# VXPW_HEADER_DESTINATION so that the relative includes still hold. Runs when `cmake --install`
# runs (package.cmake sets VXPW_SOURCE_DIR and VXPW_HEADER_DESTINATION), so the set follows the
# sources without a new configure.

cmake_policy(VERSION 3.20)

# The files that the header includes with quotes and that exist beside it.
function(vxpw_local_includes header out)
    file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(dir "${header}" DIRECTORY)
    set(found)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
        get_filename_component(path "${dir}/${name}" ABSOLUTE)
        if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
            list(APPEND found "${path}")
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vxpw_install_plugin_headers source destination)
    file(GLOB pending "${source}/commands/*.h" "${source}/notify/*.h")
    list(APPEND pending "${source}/frame/export.h" "${source}/frame/activator.h"
         "${source}/frame/plugin_api.h")
    set(headers)
    while(pending)
        list(POP_FRONT pending header)
        if(header IN_LIST headers)
            continue()
        endif()
        list(APPEND headers "${header}")
        vxpw_local_includes("${header}" included)
        list(APPEND pending ${included})
    endwhile()
    list(SORT headers)
    foreach(header IN LISTS headers)
        file(RELATIVE_PATH relative "${source}" "${header}")
        if(NOT relative MATCHES "^(frame|commands|notify)/[^/]+$")
            message(FATAL_ERROR "a plug-in header includes ${header}, outside the plug-in's folders")
        endif()
        get_filename_component(folder "${relative}" DIRECTORY)
        file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}/${folder}" TYPE FILE
             FILES "${header}")
    endforeach()
endfunction()

vxpw_install_plugin_headers("${VXPW_SOURCE_DIR}" "${VXPW_HEADER_DESTINATION}")
