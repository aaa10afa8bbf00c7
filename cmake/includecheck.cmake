# The include check (tools/includecheck.py): every file this build compiles in
# a batch also compiles alone, with the batch's own command line.
function(trevum_add_include_check)
  if(TREVUM_TEST_BATCH LESS_EQUAL 1)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # CMake writes the compile commands at the top of the build, also when this
  # project is a part of another.
  set(check ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/includecheck.py ${CMAKE_BINARY_DIR}/compile_commands.json)
  # What the program's build (build/ beside the sources, one object per file)
  # compiles is not checked twice.
  add_test(NAME include_check COMMAND ${check} --covered-by ${PROJECT_SOURCE_DIR}/build/compile_commands.json)
  set_tests_properties(include_check PROPERTIES LABELS include_check)
  # The test and benchmark files too, each alone: about 160 files, eight
  # minutes on two cores, so CI leaves it out (tools/test.sh) and it has a
  # limit of its own. Run it after moving includes about in tests:
  # ctest --test-dir build-asan -L include_check_tests
  add_test(NAME include_check_tests COMMAND ${check} --tests --covered-by ${PROJECT_SOURCE_DIR}/build/compile_commands.json)
  set_tests_properties(include_check_tests PROPERTIES PROCESSORS 8 LABELS include_check_tests TIMEOUT 2400)
  # The check itself: a file that uses a name only its batch neighbour's
  # header declares must fail it.
  add_test(NAME include_check_catches_a_batch_only_include COMMAND ${check} --plant)
  set_tests_properties(include_check_catches_a_batch_only_include PROPERTIES
    PASS_REGULAR_EXPRESSION "planted.cpp: compiles only in its batch")
endfunction()
