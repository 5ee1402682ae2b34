# `cmake --install <build> [--prefix P]` (P is /usr/local unless given) puts in place:
#   bin/zodi-vod-odido                                the launcher, on the PATH
#   libexec/zodi/zodi                                 the game itself
#   share/zodi/                                       its 13 data files
#   share/applications/zodi-vod-odido.desktop         the menu entry, which runs the launcher
#   share/icons/hicolor/SIZExSIZE/apps/zodi-vod-odido.png   the icon at 32, 48, 64, 128, 256
#   share/man/man6/zodi-vod-odido.6                   the manual page
#   share/metainfo/org.example.zodivododido.metainfo.xml    the software-centre metadata
# The Debian package moves the launcher to games/ and the data to share/games/zodi (debian/rules).
# `cmake --build <build> --target uninstall` removes every file listed in the build's
# install_manifest.txt, then the game's own folders.
include(GNUInstallDirs)

set(ZODI_INSTALL_NAME zodi-vod-odido)
# The software centres' name for the game. It lies under example.org, a domain no one owns,
# until the game has a web domain of its own.
set(ZODI_APPSTREAM_ID org.example.zodivododido)
set(ZODI_INSTALL_GAME_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zodi CACHE STRING
    "Folder of the game program, relative to the prefix")
set(ZODI_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zodi CACHE STRING
    "Folder of the game's data files, relative to the prefix")
# The metainfo lists docs/menu.png and docs/game.png as screenshots only when they have a public
# address: this one, ending in a slash (empty: no screenshots).
set(ZODI_SCREENSHOT_URL "" CACHE STRING "Public address of the docs/ folder, for the metainfo")

install(TARGETS zodi RUNTIME DESTINATION ${ZODI_INSTALL_GAME_DIR})

set(install_data_files ${ZODI_DATA_NAMES})
list(TRANSFORM install_data_files PREPEND ${ZODI_DATA_DIR}/)
install(FILES ${install_data_files} DESTINATION ${ZODI_INSTALL_DATA_DIR})

# The launcher finds the game and its data from where it lies itself, so the installed tree
# works under any prefix and with DESTDIR. The paths go into single quotes in the script.
file(RELATIVE_PATH ZODI_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${ZODI_INSTALL_DATA_DIR})
file(RELATIVE_PATH ZODI_BIN_TO_GAME ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${ZODI_INSTALL_GAME_DIR}/zodi)
string(REPLACE "'" "'\\''" ZODI_BIN_TO_DATA "${ZODI_BIN_TO_DATA}")
string(REPLACE "'" "'\\''" ZODI_BIN_TO_GAME "${ZODI_BIN_TO_GAME}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/launcher.in
               ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME} @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry names the launcher by its full path, and the manual page the folders of the
# game and its data; the prefix is only known for sure at install time (--prefix), so both are
# written then.
install(CODE "
    set(ZODI_DESKTOP_TEMPLATE [[${PROJECT_SOURCE_DIR}/packaging/zodi.desktop.in]])
    set(ZODI_DESKTOP_FILE [[${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}.desktop]])
    set(ZODI_LAUNCHER_DIR [[${CMAKE_INSTALL_BINDIR}]])
    set(ZODI_LAUNCHER_NAME [[${ZODI_INSTALL_NAME}]])
    set(ZODI_ICON_NAME [[${ZODI_INSTALL_NAME}]])
    include([[${PROJECT_SOURCE_DIR}/packaging/desktop_entry.cmake]])

    set(ZODI_MANUAL_TEMPLATE [[${PROJECT_SOURCE_DIR}/packaging/zodi-vod-odido.6.in]])
    set(ZODI_MANUAL_FILE [[${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}.6]])
    set(ZODI_VERSION [[${PROJECT_VERSION}]])
    set(ZODI_RELEASE_DATE [[${ZODI_RELEASE_DATE}]])
    set(ZODI_MANUAL_GAME_DIR [[${ZODI_INSTALL_GAME_DIR}]])
    set(ZODI_MANUAL_DATA_DIR [[${ZODI_INSTALL_DATA_DIR}]])
    include([[${PROJECT_SOURCE_DIR}/packaging/manual_page.cmake]])
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ZODI_INSTALL_NAME}.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size IN LISTS ZODI_ICON_SIZES)
    install(FILES ${ZODI_ICON_DIR}/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${ZODI_INSTALL_NAME}.png)
endforeach()

set(ZODI_METAINFO_SCREENSHOTS "")
if(ZODI_SCREENSHOT_URL)
    set(ZODI_METAINFO_SCREENSHOTS "
  <screenshots>
    <screenshot type=\"default\">
      <caption>The main menu</caption>
      <image type=\"source\" width=\"640\" height=\"480\">${ZODI_SCREENSHOT_URL}menu.png</image>
    </screenshot>
    <screenshot>
      <caption>A game: the beam on a UFO over the city</caption>
      <image type=\"source\" width=\"640\" height=\"480\">${ZODI_SCREENSHOT_URL}game.png</image>
    </screenshot>
  </screenshots>")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/zodi-vod-odido.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${ZODI_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ZODI_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DZODI_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DZODI_OWN_DIRS=${ZODI_INSTALL_GAME_DIR},${ZODI_INSTALL_DATA_DIR}
            -P ${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake
    COMMENT "Removing the files listed in install_manifest.txt"
    VERBATIM)
