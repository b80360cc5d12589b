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
