# The core is a stack of small targets. Each outside document library is linked, privately, by the
# one target that wraps it. Every other core target is compiled with stand-in headers first on its
# include path: one for every header of every wrapped library, each of which stops the compile and
# names the wrapper to use. MuPDF, Tesseract and ICU install their headers where the compiler
# looks anyway, so leaving their include flags out would not be enough on its own.

set(SORVANE_WRAPPED_HEADERS_DIR ${CMAKE_BINARY_DIR}/wrapped-headers)

# sorvane_wrapped_library(LIBRARY WRAPPER target PROBE header HEADERS folder prefix [folder prefix]...)
# Declares that only `target` may include LIBRARY's headers. Each folder/prefix pair names a folder
# of the library's headers and the folder code names them by ("vips" for <vips/vips.h> found in
# /usr/include/vips, "." for <cairo.h> found in /usr/include/cairo). PROBE is one header that the
# layer test tries to include from every other core target.
# Call it for every library before the first sorvane_core_library().
function(sorvane_wrapped_library library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WRAPPER;PROBE" "HEADERS")
  set(pairs ${arg_HEADERS})
  while(pairs)
    list(POP_FRONT pairs folder prefix)
    if(NOT IS_DIRECTORY "${folder}")
      message(FATAL_ERROR "The headers of ${library} are not in ${folder}")
    endif()
    file(GLOB_RECURSE headers RELATIVE "${folder}" "${folder}/*.h")
    foreach(header IN LISTS headers)
      file(CONFIGURE OUTPUT "${SORVANE_WRAPPED_HEADERS_DIR}/${library}/${prefix}/${header}"
           CONTENT "#error \"${library} is wrapped by ${arg_WRAPPER}: include the wrapper's own header instead\"\n")
    endforeach()
  endwhile()
  set_property(GLOBAL APPEND PROPERTY SORVANE_WRAPPED_LIBRARIES ${library})
  set_property(GLOBAL PROPERTY SORVANE_WRAPPER_OF_${library} ${arg_WRAPPER})
  set_property(GLOBAL PROPERTY SORVANE_PROBE_OF_${library} ${arg_PROBE})
endfunction()

# sorvane_core_library(TARGET [WRAPS library...])
# The project's warnings, and the stand-ins of every wrapped library except the ones TARGET wraps.
function(sorvane_core_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "WRAPS")
  sorvane_warnings(${target})
  get_property(libraries GLOBAL PROPERTY SORVANE_WRAPPED_LIBRARIES)
  foreach(library IN LISTS libraries)
    if(NOT library IN_LIST arg_WRAPS)
      target_include_directories(${target} BEFORE PRIVATE ${SORVANE_WRAPPED_HEADERS_DIR}/${library})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY SORVANE_CORE_TARGETS ${target})
endfunction()
