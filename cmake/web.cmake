# The browser's program (scripts/web.sh builds it with emscripten): zodi-vod-odido.js and .wasm,
# with the data files packed into zodi-vod-odido.data, which the .js loads into its file system
# before main. The data files come from a Linux build (ZODI_DATA_DIR), as the generator does not
# run under emscripten.
if(NOT EXISTS "${ZODI_DATA_DIR}/gfx.dat")
    message(FATAL_ERROR "ZODI_DATA_DIR (${ZODI_DATA_DIR}) holds no data files: build the Linux "
                        "tree first (its target data)")
endif()

file(WRITE ${CMAKE_BINARY_DIR}/web-audio.rsp
     "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[$autoResumeAudioContext,$dynCall]\n")
# The functions that reach a wait through a pointer, which ASYNCIFY then unwinds too: the frame's
# send, which waits for its slot through the pointer it is given and sends through the canvas's
# backend, and SDL's present through its video driver and its WebGL renderer (the page's SDL has
# no other), where SDL gives the browser its turn (emscripten_sleep(0)). Each function that holds
# such a call is named, whether or not the optimiser keeps it apart (send_rects, send_picture
# and the present's take_next_events are inlined into their callers today): a name missing from
# this list leaves the page hanging at its first wait, one inlined away only draws a warning.
# Names as binaryen sees them. Written only when it changes, and a change links again.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/web-asyncify-add.txt @ONLY CONTENT [[
(anonymous namespace)::send_frame(bool)
(anonymous namespace)::take_next_events(bool)
send_picture(*)
repaint_changed_window(*)
(anonymous namespace)::send_rects()
(anonymous namespace)::send(SDL_Rect const*, int)*
GLES2_RenderPresent
]])
set_target_properties(zodi PROPERTIES OUTPUT_NAME zodi-vod-odido SUFFIX .js)
target_link_options(zodi PRIVATE
    # Every screen keeps its own blocking loop: its waits give the browser its turn through
    # emscripten_sleep, which needs the program's stack unwound and rewound.
    -sASYNCIFY
    # Only the calls that can reach a wait are instrumented, not every call through a pointer
    # (a third of the program's size): those through a pointer that can are listed above.
    -sASYNCIFY_IGNORE_INDIRECT
    -sASYNCIFY_ADD=@${CMAKE_BINARY_DIR}/web-asyncify-add.txt
    -sASYNCIFY_STACK_SIZE=65536
    -sTOTAL_STACK=1048576
    -sALLOW_MEMORY_GROWTH=1
    # The end of main or exit() ends the program as elsewhere: the exit hooks close the sound,
    # and the page hears of it (Module.onExit).
    -sEXIT_RUNTIME=1
    # SDL's audio calls these from JavaScript; this emscripten does not keep them by itself.
    # Their names begin with $, which a link command's quoting mangles: a response file holds
    # them.
    @${CMAKE_BINARY_DIR}/web-audio.rsp)
# The data files at the root of the file system, the folder the game starts in, named one by one
# in order: emscripten packs a folder in the order the file system lists it, which differs
# between two copies of it.
set(web_data_files ${ZODI_DATA_NAMES})
list(SORT web_data_files)
list(TRANSFORM web_data_files PREPEND ${ZODI_DATA_DIR}/)
foreach(file IN LISTS web_data_files)
    get_filename_component(name ${file} NAME)
    target_link_options(zodi PRIVATE "SHELL:--preload-file \"${file}@/${name}\"")
endforeach()
# Packed at link time: a changed data file links again.
set_property(TARGET zodi APPEND PROPERTY LINK_DEPENDS ${web_data_files}
             ${CMAKE_BINARY_DIR}/web-asyncify-add.txt)

# The page around it, in site/: the program's files under hashed names, the page, its service
# worker and manifest, and the icons, which a Linux build draws (ZODI_ICON_DIR).
set(ZODI_ICON_DIR "" CACHE PATH "Folder of the icons that a Linux build drew")
if(NOT EXISTS "${ZODI_ICON_DIR}/web-icon-maskable-512.png")
    message(FATAL_ERROR "ZODI_ICON_DIR (${ZODI_ICON_DIR}) holds no web-icon-maskable-512.png: "
                        "build the Linux tree first (its target icon)")
endif()
find_program(ZODI_BROTLI brotli REQUIRED)
find_program(ZODI_GZIP gzip REQUIRED)
file(GLOB web_page_files ${PROJECT_SOURCE_DIR}/web/*)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/site/index.html
    COMMAND ${CMAKE_COMMAND} -DPROGRAM_DIR=$<TARGET_FILE_DIR:zodi>
            -DPAGE_DIR=${PROJECT_SOURCE_DIR}/web -DICON_DIR=${ZODI_ICON_DIR}
            -DSITE_DIR=${CMAKE_BINARY_DIR}/site -DVERSION=${PROJECT_VERSION}
            -DBROTLI=${ZODI_BROTLI} -DGZIP=${ZODI_GZIP}
            -P ${PROJECT_SOURCE_DIR}/cmake/web_site.cmake
    DEPENDS zodi ${web_page_files} ${PROJECT_SOURCE_DIR}/cmake/web_site.cmake
            ${ZODI_ICON_DIR}/web-icon-maskable-512.png
    COMMENT "Putting the page together in ${CMAKE_BINARY_DIR}/site"
    VERBATIM)
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site/index.html)

# The page and its files, for any static web server: `cmake --install` puts them in a folder
# (scripts/web.sh, into build-web/), and CPack (`cpack --preset web`) packs them into
# zodi-vod-odido-VERSION-web.zip, in the build folder, in a folder of that name.
install(DIRECTORY ${CMAKE_BINARY_DIR}/site/ DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zodi-vod-odido-${PROJECT_VERSION}-web)
include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
