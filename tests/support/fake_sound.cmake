# The recording stand-in for the sound layer (tests/support/fake_sound.h), for unit tests that
# run game or front-end code without an audio device. Include this file where it is needed.
if(NOT TARGET zodi_fake_sound)
    add_library(zodi_fake_sound STATIC ${CMAKE_CURRENT_LIST_DIR}/fake_sound.cpp)
    target_include_directories(zodi_fake_sound PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                                                      ${PROJECT_SOURCE_DIR}/src)
endif()
