# AddressSanitizer and ThreadSanitizer instrument memory in ways that exclude each other (the
# compiler refuses the pair with a message about flags): say so before anything is built.
if(SORVANE_SANITIZE AND SORVANE_TSAN)
  message(FATAL_ERROR "SORVANE_SANITIZE (AddressSanitizer and UndefinedBehaviorSanitizer) and SORVANE_TSAN "
                      "(ThreadSanitizer) cannot be used together: configure one build folder for each.")
endif()
if(SORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# A fuzz build instruments every target of ours for coverage and memory errors, so that libFuzzer
# sees the branches of the parsers it drives and AddressSanitizer sees their overflows; only the
# fuzz executables themselves link libFuzzer's driver (tests/fuzz).
if(SORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SORVANE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang.")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
