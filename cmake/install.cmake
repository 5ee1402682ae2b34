# `cmake --install <build> [--prefix P]` (P is /usr/local unless given) puts in place:
#   bin/zodi-vod-odido                                the launcher, on the PATH
#   libexec/zodi/zodi                                 the game itself
#   share/zodi/                                       its 13 data files
#   share/applications/zodi-vod-odido.desktop         the menu entry, which runs the launcher
#   share/icons/hicolor/128x128/apps/zodi-vod-odido.png
# `cmake --build <build> --target uninstall` removes every file listed in the build's
# install_manifest.txt, then the game's own folders.
include(GNUInstallDirs)

set(ZODI_INSTALL_NAME zodi-vod-odido)
set(ZODI_INSTALL_GAME_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zodi)
set(ZODI_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zodi)

install(TARGETS zodi RUNTIME DESTINATION ${ZODI_INSTALL_GAME_DIR})

set(install_data_files ${ZODI_DATA_NAMES})
list(TRANSFORM install_data_files PREPEND ${ZODI_DATA_DIR}/)
install(FILES ${install_data_files} DESTINATION ${ZODI_INSTALL_DATA_DIR})

# The launcher finds the game and its data from where it lies itself, so the installed tree
# works under any prefix and with DESTDIR. The paths go into single quotes in the script.
file(RELATIVE_PATH ZODI_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/zodi)
file(RELATIVE_PATH ZODI_BIN_TO_GAME ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/zodi/zodi)
string(REPLACE "'" "'\\''" ZODI_BIN_TO_DATA "${ZODI_BIN_TO_DATA}")
string(REPLACE "'" "'\\''" ZODI_BIN_TO_GAME "${ZODI_BIN_TO_GAME}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/launcher.in
               ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME} @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry names the launcher by its full path, and the prefix is only known for sure
# at install time (--prefix), so the entry is written then.
install(CODE "
    set(ZODI_DESKTOP_TEMPLATE [[${PROJECT_SOURCE_DIR}/packaging/zodi.desktop.in]])
    set(ZODI_DESKTOP_FILE [[${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}.desktop]])
    set(ZODI_LAUNCHER_DIR [[${CMAKE_INSTALL_BINDIR}]])
    set(ZODI_LAUNCHER_NAME [[${ZODI_INSTALL_NAME}]])
    set(ZODI_ICON_NAME [[${ZODI_INSTALL_NAME}]])
    include([[${PROJECT_SOURCE_DIR}/packaging/desktop_entry.cmake]])
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZODI_ICON_FILE}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME ${ZODI_INSTALL_NAME}.png)

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DZODI_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DZODI_OWN_DIRS=${ZODI_INSTALL_GAME_DIR},${ZODI_INSTALL_DATA_DIR}
            -P ${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake
    COMMENT "Removing the files listed in install_manifest.txt"
    VERBATIM)
