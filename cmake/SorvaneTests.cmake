# sorvane_add_test(<target> SOURCES <file>... LABELS <label>... [LIBRARIES <library>...]
#                  [ENVIRONMENT <NAME=value>] [TIMEOUT <seconds>] [OWN_MAIN | WIDGETS_MAIN])
#
# Adds a GoogleTest executable built from SOURCES with the project's warnings, linked with
# LIBRARIES, the test-support library (tests/support) and GoogleTest's main (OWN_MAIN: the
# sources bring their own; WIDGETS_MAIN: the support library's main, with a QApplication), and
# registers each of its tests with CTest, parameterised rows under their names, with LABELS (the
# kind of test and the area: "unit bridge") on the whole folder.
function(sorvane_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;WIDGETS_MAIN" "TIMEOUT;ENVIRONMENT" "SOURCES;LABELS;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES OR NOT arg_LABELS)
    message(FATAL_ERROR "sorvane_add_test(${target}): give SOURCES and LABELS (unexpected: ${arg_UNPARSED_ARGUMENTS})")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(arg_OWN_MAIN)
    set(main GTest::gtest)
  elseif(arg_WIDGETS_MAIN)
    set(main sorvane_widgets_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} sorvane_test_support ${main})
  sorvane_warnings(${target})

  # Labels go on the folder (and so on every test in it): test discovery cannot carry a list
  # inside one property value.
  get_property(labels DIRECTORY PROPERTY LABELS)
  list(APPEND labels ${arg_LABELS})
  list(REMOVE_DUPLICATES labels)
  set_property(DIRECTORY PROPERTY LABELS ${labels})
  set(properties "")
  if(arg_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  # Row names come from each suite's name generator (support/named_rows.h), not from printing
  # the row into the test's name.
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${properties})
endfunction()
