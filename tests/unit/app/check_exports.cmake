# Fails unless the library's dynamic symbol table defines exactly the entry point.
# Usage: cmake -DLIBRARY=path/to/libApp.so -P check_exports.cmake
execute_process(COMMAND nm -D --defined-only --format=posix "${LIBRARY}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(STRIP "${symbols}" symbols)
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "_Z20sorvaneCreateAppViewRN7sorvane7channel15BinaryMessengerEP7QWidget")
  message(FATAL_ERROR "libApp.so exports more or other than its entry point:\n${symbols}")
endif()
