# Run by CPack on the folder it is about to pack (CPACK_TEMPORARY_INSTALL_DIRECTORY): every file
# and folder gets the time CPACK_ZODI_SOURCE_DATE_EPOCH, so that the zip and the installer,
# which both keep the files' times, hold no time of the build.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
execute_process(COMMAND touch --no-dereference --date=@${CPACK_ZODI_SOURCE_DATE_EPOCH}
                        ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${entries}
                COMMAND_ERROR_IS_FATAL ANY)
