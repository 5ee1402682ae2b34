# Puts the page together (cmake -P, run after each link of the browser's program): the program's
# three files and the page's sound scripts named by a hash of their content, the page and its
# service worker naming them, the manifest and its icons. A browser may keep a file under a
# hashed name for ever, and a new build has new names: a page never runs with files of two
# builds.
#   -DPROGRAM_DIR=  folder of zodi-vod-odido.js, .wasm and .data as emscripten made them
#   -DPAGE_DIR=     the page's sources (web/)
#   -DICON_DIR=     the icons that the Linux build drew
#   -DSITE_DIR=     the folder to fill; emptied first
#   -DVERSION=      the game's version, which the page shows
#   -DBROTLI=, -DGZIP=  the compressors of the copies beside each text and program file
foreach(variable PROGRAM_DIR PAGE_DIR ICON_DIR SITE_DIR VERSION BROTLI GZIP)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

file(REMOVE_RECURSE ${SITE_DIR})
file(MAKE_DIRECTORY ${SITE_DIR})

# emscripten names the packed data files with a random UUID in the .js (for a cache that the page
# does not use): a hash of the data takes its place, so that the same build gives the same .js.
file(SHA256 ${PROGRAM_DIR}/zodi-vod-odido.data data_hash)
file(READ ${PROGRAM_DIR}/zodi-vod-odido.js program_js)
string(REGEX REPLACE "\"package_uuid\": *\"[0-9a-f-]+\""
       "\"package_uuid\":\"sha256-${data_hash}\"" program_js "${program_js}")
file(WRITE ${SITE_DIR}/program.js "${program_js}")

set(build_hashes "")
foreach(extension js wasm data)
    set(made ${PROGRAM_DIR}/zodi-vod-odido.${extension})
    if(extension STREQUAL "js")
        set(made ${SITE_DIR}/program.js)
    endif()
    file(SHA256 ${made} hash)
    string(SUBSTRING ${hash} 0 16 hash)
    set(name zodi-vod-odido.${hash}.${extension})
    file(COPY_FILE ${made} ${SITE_DIR}/${name})
    string(TOUPPER ${extension} upper)
    set(ZODI_PROGRAM_${upper} ${name})
    string(APPEND build_hashes "${hash}\n")
endforeach()
file(REMOVE ${SITE_DIR}/program.js)

# The page's sound (audio.js) and its audio worklet, named by their content as well.
foreach(script audio audio-worklet)
    file(SHA256 ${PAGE_DIR}/${script}.js hash)
    string(SUBSTRING ${hash} 0 16 hash)
    set(name ${script}.${hash}.js)
    file(COPY_FILE ${PAGE_DIR}/${script}.js ${SITE_DIR}/${name})
    string(TOUPPER ${script} upper)
    string(REPLACE "-" "_" upper ${upper})
    set(ZODI_${upper}_JS ${name})
    string(APPEND build_hashes "${hash}\n")
endforeach()

set(icons icon.png)
file(COPY_FILE ${ICON_DIR}/icon-64.png ${SITE_DIR}/icon.png)
foreach(size 192 512)
    foreach(kind icon icon-maskable)
        file(COPY_FILE ${ICON_DIR}/web-${kind}-${size}.png ${SITE_DIR}/${kind}-${size}.png)
        list(APPEND icons ${kind}-${size}.png)
    endforeach()
endforeach()

set(ZODI_VERSION ${VERSION})
configure_file(${PAGE_DIR}/index.html ${SITE_DIR}/index.html @ONLY)
configure_file(${PAGE_DIR}/manifest.webmanifest ${SITE_DIR}/manifest.webmanifest COPYONLY)

# The service worker keeps one build's files in a cache named by all of them together.
foreach(file index.html manifest.webmanifest ${icons})
    file(SHA256 ${SITE_DIR}/${file} hash)
    string(APPEND build_hashes "${hash}\n")
endforeach()
string(SHA256 ZODI_BUILD_ID "${build_hashes}")
string(SUBSTRING ${ZODI_BUILD_ID} 0 16 ZODI_BUILD_ID)
set(ZODI_SITE_FILES "")
foreach(file index.html ${ZODI_PROGRAM_JS} ${ZODI_PROGRAM_WASM} ${ZODI_PROGRAM_DATA}
        ${ZODI_AUDIO_JS} ${ZODI_AUDIO_WORKLET_JS} manifest.webmanifest ${icons})
    string(APPEND ZODI_SITE_FILES "  '${file}',\n")
endforeach()
configure_file(${PAGE_DIR}/sw.js ${SITE_DIR}/sw.js @ONLY)

# Each text and program file beside its Brotli and gzip copies at their best, for a server that
# sends a browser the one it asks for: the same bytes, a fraction of the size to fetch. (PNG is
# packed already.) gzip records no name or time.
file(GLOB compressible ${SITE_DIR}/*.html ${SITE_DIR}/*.js ${SITE_DIR}/*.wasm ${SITE_DIR}/*.data
     ${SITE_DIR}/*.webmanifest)
foreach(file IN LISTS compressible)
    execute_process(COMMAND ${BROTLI} --best --force --keep --output=${file}.br ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${GZIP} --best --no-name --force --keep ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
