# Includes PROBE, one header of LIBRARY, with the include paths of every core target in TARGETS
# (names separated by "|"). The wrapper must compile it; every other target must fail with the
# stand-in's message that names the wrapper.
include(${INCLUDE_PATHS})
string(REPLACE "|" ";" TARGETS "${TARGETS}")
set(mistakes "")
foreach(target IN LISTS TARGETS)
  set(flags "")
  foreach(folder IN LISTS includes_${target})
    list(APPEND flags "-I${folder}")
  endforeach()
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} "-DSORVANE_PROBE_HEADER=<${PROBE}>" ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(target STREQUAL WRAPPER)
    if(NOT result EQUAL 0)
      string(APPEND mistakes "${target} wraps ${LIBRARY} but cannot include <${PROBE}>:\n${output}\n")
    endif()
  elseif(result EQUAL 0)
    string(APPEND mistakes "${target} includes <${PROBE}> although ${WRAPPER} wraps ${LIBRARY}\n")
  elseif(NOT output MATCHES "${LIBRARY} is wrapped by ${WRAPPER}")
    string(APPEND mistakes "${target} fails on <${PROBE}> without naming ${WRAPPER}:\n${output}\n")
  else()
    message(STATUS "${target}: <${PROBE}> refused")
  endif()
endforeach()
if(mistakes)
  message(FATAL_ERROR "${mistakes}")
endif()
