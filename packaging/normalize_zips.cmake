# Run by CPack on the packages it made: each zip's entries put in name order, with the time
# CPACK_ZODI_SOURCE_DATE_EPOCH, plain permissions and no owner, by Debian's strip-nondeterminism.
# CPack stores them in the order the file system lists them and with their owner's ids, which
# differ between two machines.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
        execute_process(COMMAND ${CPACK_ZODI_STRIP_NONDETERMINISM} --type zip
                                --timestamp ${CPACK_ZODI_SOURCE_DATE_EPOCH} ${package}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
