# varnel_slow_gtests(<target> <filter>)
# The tests of <target> that match the gtest filter <filter>, discovered with the labels
# unit and slow (tests that run other processes and wait for them). gtest_discover_tests
# splits a list given as a property value, so the labels are set by an include file of
# their own, read after the discovered tests.
function(varnel_slow_gtests target filter)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}"
        TEST_LIST ${target}_slow_tests PROPERTIES TIMEOUT 300)
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${target}_slow_labels.cmake)
    file(WRITE ${labels}
        "if(${target}_slow_tests)\n"
        "  set_tests_properties(\${${target}_slow_tests} PROPERTIES LABELS \"unit;slow\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()
