# The recorder's audio codecs (G.711 A-law, IMA-ADPCM): plain code that needs no other part
# of corvane, so the SDK calls and devsim can both link it.
add_library(corvane_audio STATIC ${CMAKE_CURRENT_LIST_DIR}/AudioCodec.cpp)
target_include_directories(corvane_audio PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)

tamok_add_test(corvane_audio_codec_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AudioCodecTest.cpp
               LIBS corvane_audio
               LABELS "unit;sanitize-address")
