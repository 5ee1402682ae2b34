# What the packages that CPack makes share (included by cmake/windows_package.cmake and
# cmake/web.cmake, which name their generators, files and folder first): who makes them, and
# nothing of the machine or the time of the build in them. Every file's time is set to
# SOURCE_DATE_EPOCH (the last commit's time, where it is not set) before packing
# (packaging/fixed_times.cmake), and each zip is put in a fixed order after
# (packaging/normalize_zips.cmake).
set(CPACK_PACKAGE_NAME zodi-vod-odido)
set(CPACK_PACKAGE_VENDOR "The Zodi Vod Odido developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zodi Vod Odido")
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/fixed_times.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/normalize_zips.cmake)
find_program(CPACK_ZODI_STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(CPACK_ZODI_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE CPACK_ZODI_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
    if(NOT git_status EQUAL 0 OR CPACK_ZODI_SOURCE_DATE_EPOCH STREQUAL "")
        string(TIMESTAMP CPACK_ZODI_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
endif()

include(CPack)
