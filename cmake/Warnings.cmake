# Project warnings, applied per target with sorvane_warnings(target).
function(sorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast)
  # GCC 12 reports false maybe-uninitialized warnings inside std::variant's move constructors and
  # false stringop-overflow warnings inside std::vector's range insert at -O2.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-stringop-overflow)
  endif()
  if(SORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
