# Installs the DLLs that the Windows program needs (included by the install rules of
# cmake/windows.cmake, which set ZODI_PROGRAM, ZODI_DLL_DIRS, ZODI_OBJDUMP and ZODI_STRIP): every
# DLL it imports, directly or through another, that lies in one of ZODI_DLL_DIRS, read from
# their import tables with the cross toolchain's objdump. A DLL found nowhere is one of Windows'
# own. Stripped of their symbols on `cmake --install --strip` (and by CPack), as the program is.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${ZODI_OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
     EXECUTABLES ${ZODI_PROGRAM}
     DIRECTORIES ${ZODI_DLL_DIRS}
     RESOLVED_DEPENDENCIES_VAR dlls
     UNRESOLVED_DEPENDENCIES_VAR windows_own
     PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-")
list(SORT dlls)
foreach(dll IN LISTS dlls)
    # Under its own name, not that of a lower-case link to it.
    file(REAL_PATH ${dll} file)
    get_filename_component(name ${file} NAME)
    file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX} TYPE SHARED_LIBRARY FILES ${file})
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND ${ZODI_STRIP} --strip-unneeded ${CMAKE_INSTALL_PREFIX}/${name}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
