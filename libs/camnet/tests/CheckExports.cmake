# Fails unless the library's dynamic symbol table defines exactly the functions listed in
# EXPECTED (one a line). Run with -DLIBRARY=<libHalvo.so> -DNM=<nm> -DEXPECTED=<list>.
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
list(REMOVE_ITEM symbols "")
list(SORT symbols)
file(STRINGS ${EXPECTED} expected)
list(REMOVE_ITEM expected "")
list(SORT expected)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()
list(LENGTH symbols count)
message(STATUS "${count} exports")
