# Writes the menu entry at install time, when the prefix is known. Run from the install script
# with ZODI_DESKTOP_TEMPLATE, ZODI_DESKTOP_FILE, ZODI_LAUNCHER_DIR (the bin folder, relative to
# the prefix or absolute), ZODI_LAUNCHER_NAME and ZODI_ICON_NAME set.
if(IS_ABSOLUTE "${ZODI_LAUNCHER_DIR}")
    set(launcher "${ZODI_LAUNCHER_DIR}/${ZODI_LAUNCHER_NAME}")
else()
    set(launcher "${CMAKE_INSTALL_PREFIX}/${ZODI_LAUNCHER_DIR}/${ZODI_LAUNCHER_NAME}")
endif()

# Exec holds the path as one quoted argument: inside the quotes \ " ` and $ take a backslash,
# % is doubled (it starts a field code), and then every backslash is doubled again, as in any
# string value of the entry.
set(exec "${launcher}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(ZODI_DESKTOP_EXEC "\"${exec}\"")

configure_file("${ZODI_DESKTOP_TEMPLATE}" "${ZODI_DESKTOP_FILE}" @ONLY)
