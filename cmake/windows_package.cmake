# The Windows zip and installer, made by CPack (`cpack --preset windows`, which scripts/windows.sh
# runs) from what the install rules put in a folder:
#   zodi-vod-odido-VERSION-windows-x64.zip   the folder zodi-vod-odido-VERSION-windows-x64/
#   zodi-vod-odido-VERSION-setup.exe          installs it for one user or all (our NSIS template,
#                                            packaging/windows/NSIS.template.in)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zodi Vod Odido")
set(CPACK_PACKAGE_FILE_NAME zodi-vod-odido-${PROJECT_VERSION}-windows-x64)
# Beside the build folder: build-win/.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/..)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MUI_ICON ${ZODI_WINDOWS_ICON})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack_config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows/nsis_lists.cmake)
# CPack finds NSIS.template.in here before its own.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
