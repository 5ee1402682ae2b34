# Writes the manual page at install time, when the prefix is known. Run from the install script
# with ZODI_MANUAL_TEMPLATE, ZODI_MANUAL_FILE, ZODI_VERSION, ZODI_RELEASE_DATE and the folders of
# the game program and its data, ZODI_MANUAL_GAME_DIR and ZODI_MANUAL_DATA_DIR (relative to the
# prefix or absolute), set.
function(zodi_manual_path folder out)
    if(IS_ABSOLUTE "${folder}")
        set(path "${folder}")
    else()
        set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    # Each path is one quoted argument of a roff macro: a backslash is written \e, a hyphen \-
    # (a plain one may be set as a dash), and a double quote is doubled.
    string(REPLACE "\\" "\\e" path "${path}")
    string(REPLACE "-" "\\-" path "${path}")
    string(REPLACE "\"" "\"\"" path "${path}")
    set(${out} "\"${path}\"" PARENT_SCOPE)
endfunction()

zodi_manual_path("${ZODI_MANUAL_DATA_DIR}/" ZODI_MANUAL_DATA_PATH)
zodi_manual_path("${ZODI_MANUAL_GAME_DIR}/zodi" ZODI_MANUAL_GAME_PATH)
configure_file("${ZODI_MANUAL_TEMPLATE}" "${ZODI_MANUAL_FILE}" @ONLY)
