# quill_module(<target> [DEPS <libs...>] [PRIVATE_DEPS <libs...>])
# A module keeps its headers in include/, its sources in src/ and its tests in tests/.
function(quill_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# quill_module_tests(<target> [DEPS <libs...>] [DESKTOP] [ENVIRONMENT <VAR=value...>]
#                    [ASAN_OPTIONS <options>])
# Every tests/*.cpp of the module goes into one test binary registered with CTest
# (quill_discover_tests).
function(quill_module_tests target)
  if(NOT QUILL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "DESKTOP" "ASAN_OPTIONS" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/fuzz/")  # fuzz targets are programs of their own
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} quill_testsupport GTest::gmock GTest::gtest_main)
  set(options ENVIRONMENT ${ARG_ENVIRONMENT})
  if(ARG_DESKTOP)
    list(APPEND options DESKTOP)
  endif()
  if(ARG_ASAN_OPTIONS)
    list(APPEND options ASAN_OPTIONS ${ARG_ASAN_OPTIONS})
  endif()
  quill_discover_tests(${target} ${options})
endfunction()

# quill_discover_tests(<target> [DESKTOP] [ENVIRONMENT <VAR=value...>] [ASAN_OPTIONS <a=1:b=2>])
# Registers a test program's tests with CTest. The program sets its ENVIRONMENT itself when it
# loads, over whatever its caller set (a list given to gtest_discover_tests as a property reaches
# the tests with its first element only); an empty value removes the variable. Every program
# first leaves the caller's desktop: no session bus (tests that want one start their own), no
# accessibility bus, no Wayland. ASAN_OPTIONS become its sanitizer's defaults, which the
# caller's ASAN_OPTIONS extend. DESKTOP programs take turns at the shared display through CTest,
# so that the wait for it is not counted, and each of their tests has a time-out of its own.
if(QUILL_SANITIZE)
  set(QUILL_DESKTOP_TEST_TIMEOUT 480)
else()
  set(QUILL_DESKTOP_TEST_TIMEOUT 180)
endif()
set(QUILL_TEST_ISOLATION DBUS_SESSION_BUS_ADDRESS=disabled: AT_SPI_BUS_ADDRESS= WAYLAND_DISPLAY=)
function(quill_discover_tests target)
  cmake_parse_arguments(ARG "DESKTOP" "ASAN_OPTIONS" "ENVIRONMENT" ${ARGN})
  set(body "")
  foreach(setting IN LISTS QUILL_TEST_ISOLATION ARG_ENVIRONMENT)
    string(FIND "${setting}" "=" split)
    if(split LESS 1)
      message(FATAL_ERROR "${target}: the setting '${setting}' is not VAR=value")
    endif()
    string(SUBSTRING "${setting}" 0 ${split} name)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${setting}" ${split} -1 value)
    if(value STREQUAL "")
      string(APPEND body "  unsetenv(\"${name}\");\n")
    else()
      string(APPEND body "  setenv(\"${name}\", \"${value}\", 1);\n")
    endif()
  endforeach()
  string(CONCAT content "// Made by quill_discover_tests: what ${target} runs with, whoever starts it.\n"
                       "#include <cstdlib>\n\n"
                       "// Before any other initialiser of the program reads the environment. A\n"
                       "// start of a test program by another (a child it runs) keeps what it is given.\n"
                       "__attribute__((constructor(101))) static void quillTestEnvironment() {\n"
                       "  if (getenv(\"QUILL_TEST_ENVIRONMENT\")) return;\n"
                       "  setenv(\"QUILL_TEST_ENVIRONMENT\", \"${target}\", 1);\n"
                       "${body}}\n")
  if(ARG_ASAN_OPTIONS)
    string(APPEND content "\nextern \"C\" const char* __asan_default_options() {\n"
                          "  return \"${ARG_ASAN_OPTIONS}\";\n}\n")
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  if(ARG_DESKTOP)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK quill-display
                                                                 TIMEOUT ${QUILL_DESKTOP_TEST_TIMEOUT})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# quill_fuzz_target(<name> [DEPS <libs...>])
# A libFuzzer program, fuzz_<name>, from the module's tests/fuzz/<name>.cpp; its seed corpus is
# tests/fuzz/<name>/. Built only by the `fuzz` preset (QUILL_FUZZ); scripts/fuzz runs them all.
function(quill_fuzz_target name)
  if(NOT QUILL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(quill_fuzzers fuzz_${name})
  set_property(GLOBAL APPEND PROPERTY QUILL_FUZZ_TARGETS
               "$<TARGET_FILE:fuzz_${name}> ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${name}")
endfunction()
