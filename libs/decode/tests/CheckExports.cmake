# Fails unless the library's dynamic symbol table defines exactly the DECODE_* functions and
# the program's own calls (the waiting queue of its workers, its editors' capture).
# Run with -DLIBRARY=<path to libMarlo.so> -DNM=<nm>.
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
list(REMOVE_ITEM symbols "")
list(SORT symbols)
set(expected
    DECODE_CapturePictureJPEG DECODE_DecodeOneFrame DECODE_GetDecVideoFormat DECODE_Initial
    DECODE_Quit DECODE_SetDecDataCallback DECODE_SetSnapDataCallback DECODE_SetVideoFormat
    DECODE_Start DECODE_Stop _Z11DECODE_Stoplll _Z12DECODE_Startlll Marlo_QueueFrameWaiting
    Marlo_CaptureLatestPicture)
list(SORT expected)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${symbols}")
