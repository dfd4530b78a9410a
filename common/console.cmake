# The console: screen cells, saved areas, backdrop, beep, keys, boxes and the
# field editor. Included from common/CMakeLists.txt.
target_sources(qivo_common PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/console.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/boxes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/field_editor.cpp
)

qivo_add_test(common_console_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/console_output_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/console_keys_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/console_boxes_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/console_field_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/console_demo_test.cpp
  LIBRARIES qivo_condemo qivo_common qivo_test_harness)

# CONDEMO.EXE: a full-screen look at the console for the terminal front end.
add_library(qivo_condemo STATIC ${CMAKE_CURRENT_SOURCE_DIR}/demo/condemo.cpp)
target_link_libraries(qivo_condemo PUBLIC qivo_common)
qivo_add_program(NAME CONDEMO LIBRARY qivo_condemo REGISTER qivo::register_condemo
                 HEADER common/demo/condemo.h)
