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

# For scripts/windows.sh, which names the zip and the installer by it.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/version ${PROJECT_VERSION})
