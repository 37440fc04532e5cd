# vp_add_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable; every test case becomes a CTest test. Suites that
# need a display or a sound server carry the label "gui" so that the
# sanitizer run can leave them out.
function(vp_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  vp_warnings(${name})
  # The discovery script passes the properties on as a flat list, which would
  # split a list of labels: a test carries one label, its own ("gui") or "unit".
  set(label unit)
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 label)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300)
endfunction()
