# The layer check (tools/layercheck.py): every #include of a library's
# sources stays within the libraries it links. The manifest names each
# library of the project with its sources and direct links, and Qt's include
# folders; the generator expressions are resolved once every target exists.
function(trevum_layer_manifest_lines dir out)
  set(lines "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND t MATCHES "^trevum_")
      string(APPEND lines "lib|${t}|$<TARGET_PROPERTY:${t},SOURCE_DIR>|$<TARGET_PROPERTY:${t},SOURCES>|$<TARGET_PROPERTY:${t},LINK_LIBRARIES>\n")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    if(NOT d MATCHES "/(tests|bench)(/|$)")
      trevum_layer_manifest_lines(${d} sub)
      string(APPEND lines "${sub}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(trevum_add_layer_check)
  trevum_layer_manifest_lines(${PROJECT_SOURCE_DIR} lines)
  string(APPEND lines "build|${PROJECT_BINARY_DIR}\n")
  foreach(m Core Gui Widgets PrintSupport)
    string(APPEND lines "qt|$<JOIN:$<TARGET_PROPERTY:Qt6::${m},INTERFACE_INCLUDE_DIRECTORIES>,\nqt|>\n")
  endforeach()
  set(manifest ${PROJECT_BINARY_DIR}/layers.txt)
  file(GENERATE OUTPUT ${manifest} CONTENT "${lines}")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(check ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layercheck.py ${manifest} ${PROJECT_SOURCE_DIR})
  add_test(NAME layer_check COMMAND ${check})
  # The check itself: a window library that includes the shell must fail it.
  add_test(NAME layer_check_catches_a_shell_include
           COMMAND ${check} --plant dialogs/groupedit.cpp:app/shell/mainform.h)
  set_tests_properties(layer_check_catches_a_shell_include PROPERTIES
    PASS_REGULAR_EXPRESSION "dialogs/groupedit.cpp \\(planted\\): #include app/shell/mainform.h leaves trevum_dialogs")
endfunction()
