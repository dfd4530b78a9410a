# Helpers shared by every directory of the suite.

# The build's inputs come from scripts/packages.txt: one that is missing says
# how to get it, whichever generator runs.
macro(qivo_find_package name)
  find_package(${name} ${ARGN})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} is not installed: run scripts/setup.sh")
  endif()
endmacro()

function(qivo_require_file path what)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} (${what}) is missing: run scripts/setup.sh")
  endif()
endfunction()

# qivo_add_program(NAME QIVOFONT LIBRARY font_lib REGISTER register_qivofont
#                  HEADER font/qivofont.h [EXTENSION EXE] [DESCRIPTION "..."])
# records a program so that app/ links it into qivo, registers it with the
# machine, makes a link build/bin/<name> and puts NAME.EXE into the machine's
# program directory.
function(qivo_add_program)
  cmake_parse_arguments(P "" "NAME;LIBRARY;REGISTER;HEADER;EXTENSION" "" ${ARGN})
  if(NOT P_EXTENSION)
    set(P_EXTENSION EXE)
  endif()
  set_property(GLOBAL APPEND PROPERTY QIVO_PROGRAM_NAMES "${P_NAME}.${P_EXTENSION}")
  set_property(GLOBAL APPEND PROPERTY QIVO_PROGRAM_LIBRARIES ${P_LIBRARY})
  set_property(GLOBAL APPEND PROPERTY QIVO_PROGRAM_REGISTERS ${P_REGISTER})
  set_property(GLOBAL APPEND PROPERTY QIVO_PROGRAM_HEADERS ${P_HEADER})
endfunction()

# qivo_add_data_file(<file>... [TARGET <target>]) copies files into the
# machine's program directory next to the program files. A file made by a
# custom command names the target that runs it: the copy is made in another
# directory, and only Ninja follows a file to a rule of another directory.
function(qivo_add_data_file)
  cmake_parse_arguments(D "" "TARGET" "" ${ARGN})
  foreach(f ${D_UNPARSED_ARGUMENTS})
    get_filename_component(abs ${f} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY QIVO_DATA_FILES ${abs})
  endforeach()
  if(D_TARGET)
    set_property(GLOBAL APPEND PROPERTY QIVO_DATA_FILE_TARGETS ${D_TARGET})
  endif()
endfunction()

# qivo_add_built_files(TARGET <target> FILES <file>...) records files that a
# builder writes straight into the machine's program directory (the files
# given as the OUTPUT of the target's command, under ${CMAKE_BINARY_DIR}/dos),
# so that everything shipped there is known in one list, as the data files
# and the programs are.
function(qivo_add_built_files)
  cmake_parse_arguments(B "" "TARGET" "FILES" ${ARGN})
  foreach(f ${B_FILES})
    file(RELATIVE_PATH name ${CMAKE_BINARY_DIR}/dos ${f})
    string(REPLACE "/" "\\" name "${name}")
    set_property(GLOBAL APPEND PROPERTY QIVO_BUILT_FILES "${name}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QIVO_BUILT_FILE_TARGETS ${B_TARGET})
endfunction()

# qivo_add_test(<name> SOURCES ... LIBRARIES ...) builds a GoogleTest binary and
# registers its tests with ctest.
function(qivo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The tree's directories, for tests that read sources or start the built
  # qivo. (The discovered tests get one environment variable only: CMake
  # splits a list in their properties.)
  target_compile_definitions(${name} PRIVATE QIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             QIVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QIVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# qivo_add_module(<name> SOURCES ... LIBRARIES ...) builds libqivo_<name>.so,
# a part loaded on first use (pc/host/module.h) so that the libraries it
# brings stay out of every start. It goes to lib/qivo beside bin/ in the
# build tree and under the prefix, where the executable looks for it; the
# executable's target depends on every module so that building it builds them.
function(qivo_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(qivo_${name} MODULE ${M_SOURCES})
  target_link_libraries(qivo_${name} PRIVATE ${M_LIBRARIES})
  set_target_properties(qivo_${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/qivo
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS qivo_${name} LIBRARY DESTINATION lib/qivo)
  set_property(GLOBAL APPEND PROPERTY QIVO_MODULES qivo_${name})
endfunction()
