# The Windows program (scripts/windows.sh cross-builds it): zodi-vod-odido.exe, a GUI program
# (no console window) with the saucer icon and version information from project(). The icon is
# made from the desktop icons that a Linux build draws (ZODI_ICON_DIR), as the data files come
# from one too: the generator does not cross-build.
set(ZODI_ICON_DIR "" CACHE PATH "Folder of the icons icon-SIZE.png that a Linux build drew")
if(NOT EXISTS "${ZODI_ICON_DIR}/icon-256.png")
    message(FATAL_ERROR "ZODI_ICON_DIR (${ZODI_ICON_DIR}) holds no icon-256.png: build the "
                        "Linux tree first (its target icon)")
endif()
find_program(ZODI_ICOTOOL icotool REQUIRED)

set_target_properties(zodi PROPERTIES WIN32_EXECUTABLE ON OUTPUT_NAME zodi-vod-odido)

# Explorer picks the size it needs; 256 is kept as PNG, as Windows expects at that size.
set(windows_icon ${CMAKE_BINARY_DIR}/packaging/zodi-vod-odido.ico)
add_custom_command(
    OUTPUT ${windows_icon}
    COMMAND ${ZODI_ICOTOOL} -c -o ${windows_icon} ${ZODI_ICON_DIR}/icon-32.png
            ${ZODI_ICON_DIR}/icon-48.png ${ZODI_ICON_DIR}/icon-64.png
            ${ZODI_ICON_DIR}/icon-128.png -r ${ZODI_ICON_DIR}/icon-256.png
    DEPENDS ${ZODI_ICON_DIR}/icon-32.png ${ZODI_ICON_DIR}/icon-48.png
            ${ZODI_ICON_DIR}/icon-64.png ${ZODI_ICON_DIR}/icon-128.png
            ${ZODI_ICON_DIR}/icon-256.png
    COMMENT "Making the program's icon"
    VERBATIM)

set(ZODI_WINDOWS_ICON ${windows_icon})
set(ZODI_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/packaging/zodi.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zodi.manifest.in
               ${ZODI_WINDOWS_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zodi.rc.in
               ${CMAKE_BINARY_DIR}/packaging/zodi.rc @ONLY)
target_sources(zodi PRIVATE ${CMAKE_BINARY_DIR}/packaging/zodi.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/packaging/zodi.rc PROPERTIES
    OBJECT_DEPENDS "${windows_icon};${ZODI_WINDOWS_MANIFEST}")

# The linker stamps no build time into the program: the same sources give the same bytes.
target_link_options(zodi PRIVATE -Wl,--no-insert-timestamp)

# What the player gets, all in one folder (the game reads its data files from the folder it
# starts in): the program, the DLLs it needs, the data files, the read-me and the licences.
# `cmake --install` puts it in place; CPack packs it into the zip and the installer.
set(ZODI_DATA_FILES ${ZODI_DATA_NAMES})
list(TRANSFORM ZODI_DATA_FILES PREPEND ${ZODI_DATA_DIR}/)
foreach(file IN LISTS ZODI_DATA_FILES)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: build the Linux tree's data first")
    endif()
endforeach()

install(TARGETS zodi RUNTIME DESTINATION .)
install(FILES ${ZODI_DATA_FILES} DESTINATION .)

# The DLLs that the program imports, directly or through another, found by CMake's reading of
# their import tables among the libraries' folders and the compiler's run-time
# (cmake/windows_dlls.cmake, at install time); those found nowhere are Windows' own.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(compiler_runtime_dir ${libgcc} DIRECTORY)
set(dll_dirs ${compiler_runtime_dir} /usr/${ZODI_MINGW_TRIPLET}/lib)
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND dll_dirs ${prefix}/bin)
    file(GLOB licences ${prefix}/share/licences/*.txt)
    install(FILES ${licences} DESTINATION licences)
endforeach()
# CMake looks a DLL up by its name in lower case, as Windows' file systems do not tell cases
# apart; ours do: a DLL whose name has capitals (SDL2.dll) is linked here under the lower-case
# name too.
set(dll_names ${CMAKE_BINARY_DIR}/dll-names)
file(REMOVE_RECURSE ${dll_names})
file(MAKE_DIRECTORY ${dll_names})
foreach(dir IN LISTS dll_dirs)
    file(GLOB dlls ${dir}/*.dll)
    foreach(dll IN LISTS dlls)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} lower)
        if(NOT name STREQUAL lower AND NOT EXISTS ${dll_names}/${lower})
            file(CREATE_LINK ${dll} ${dll_names}/${lower} SYMBOLIC)
        endif()
    endforeach()
endforeach()
install(CODE "set(ZODI_PROGRAM \"$<TARGET_FILE:zodi>\")
              set(ZODI_DLL_DIRS \"${dll_names};${dll_dirs}\")
              set(ZODI_OBJDUMP \"${CMAKE_OBJDUMP}\")
              set(ZODI_STRIP \"${CMAKE_STRIP}\")
              include(\"${PROJECT_SOURCE_DIR}/cmake/windows_dlls.cmake\")")

# Our own texts with the line ends of Windows' editors.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
               ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/debian/copyright
               ${CMAKE_BINARY_DIR}/packaging/licences/zodi-vod-odido.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/packaging/licences/zodi-vod-odido.txt DESTINATION licences)
# The compiler's runtime DLLs and mingw-w64's startup code go into every program.
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
        DESTINATION licences RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright
        DESTINATION licences RENAME mingw-w64.txt)

include(${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake)
