# korvel_library(<target> DEPS <libs...> PRIVATE_DEPS <libs...>)
#   A layer's library: every .cpp under src/, public headers under include/. Static, or shared
#   with KORVEL_SHARED_LIBS; the fuzzing build (KORVEL_FUZZ_INSTRUMENT) compiles it with coverage
#   instrumentation for libFuzzer.
function(korvel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  if(KORVEL_SHARED_LIBS)
    add_library(${target} SHARED ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                        PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  if(KORVEL_FUZZ_INSTRUMENT)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# korvel_fuzz_target(<name> <libs...>)
#   A libFuzzer target from fuzz/<name>.cpp, linked with <libs> (instrumented in the fuzzing build). Seeds
#   come from fuzz/corpus/<name>/ and a dictionary from fuzz/<name>.dict when they exist. The tests
#   run it for KORVEL_FUZZ_SECONDS on its seeds; scripts/fuzz.sh runs it for longer.
function(korvel_fuzz_target name)
  set(libs ${ARGN})
  add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${libs})
  add_dependencies(fuzz_targets ${name})
  set(options -rss_limit_mb=4096 -timeout=10)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict")
    list(APPEND options "-dict=${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict")
  endif()
  set(seeds "")
  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
    set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
  endif()
  if(KORVEL_BUILD_TESTS)
    set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
    file(MAKE_DIRECTORY "${corpus}")
    # New inputs go to the build tree; the seeds in the source tree are only read.
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${KORVEL_FUZZ_SECONDS} ${options} "${corpus}" ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# Tests that talk to desktop services (the keyring) get a private D-Bus session of their own.
find_program(KORVEL_DBUS_RUN_SESSION dbus-run-session)
set(KORVEL_TEST_BUS_CONFIG "${CMAKE_CURRENT_LIST_DIR}/test-session-bus.conf")

# korvel_tests(<prefix> DEPS <libs...> [PCH <headers...>] [SESSION_BUS_AREAS <areas...>])
#   One test executable per sub-folder of tests/ (tests/<area>/*.cpp -> <prefix>_<area>_tests),
#   plus one for the .cpp files directly in tests/. Helpers shared by a layer's tests live in
#   tests/support/; their .cpp files are compiled once (<prefix>_test_support). Every test
#   executable precompiles GoogleTest and the PCH headers (heavy third-party headers most of its
#   files include). The executables of SESSION_BUS_AREAS run under dbus-run-session (a bus that
#   activates no services) with KORVEL_PRIVATE_SESSION_BUS=1 set.
function(korvel_tests prefix)
  if(NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;PCH;SESSION_BUS_AREAS" ${ARGN})
  set(root "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  set(definitions
    KORVEL_SHARED_TESTDATA="${KORVEL_SHARED_TESTDATA}"
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORVEL_TEST_FIXTURES="${root}/fixtures")
  set(precompiled <gtest/gtest.h> <gmock/gmock.h> ${ARG_PCH})
  file(GLOB support CONFIGURE_DEPENDS "${root}/support/*.cpp")
  set(support_lib "")
  if(support)
    set(support_lib ${prefix}_test_support)
    add_library(${support_lib} OBJECT ${support})
    target_include_directories(${support_lib} PRIVATE "${root}" "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${support_lib} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions(${support_lib} PRIVATE ${definitions})
  endif()
  file(GLOB top CONFIGURE_DEPENDS "${root}/*.cpp")
  file(GLOB areas LIST_DIRECTORIES true "${root}/*")
  set(groups "")
  if(top)
    list(APPEND groups "__top")
  endif()
  foreach(area ${areas})
    get_filename_component(name "${area}" NAME)
    if(IS_DIRECTORY "${area}" AND NOT name STREQUAL "support" AND NOT name STREQUAL "fixtures")
      list(APPEND groups "${name}")
    endif()
  endforeach()
  foreach(group ${groups})
    if(group STREQUAL "__top")
      set(files ${top})
      set(exe "${prefix}_tests")
    else()
      file(GLOB_RECURSE files CONFIGURE_DEPENDS "${root}/${group}/*.cpp")
      set(exe "${prefix}_${group}_tests")
    endif()
    if(NOT files)
      continue()
    endif()
    add_executable(${exe} ${files})
    target_include_directories(${exe} PRIVATE "${root}" "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${exe} PRIVATE ${support_lib} ${ARG_DEPS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE ${definitions})
    list(LENGTH files count)
    if(count GREATER 1)
      target_precompile_headers(${exe} PRIVATE ${precompiled})
    endif()
    if(group IN_LIST ARG_SESSION_BUS_AREAS AND KORVEL_DBUS_RUN_SESSION)
      set(bus_runner "${KORVEL_DBUS_RUN_SESSION}" "--config-file=${KORVEL_TEST_BUS_CONFIG}" --
                     env KORVEL_PRIVATE_SESSION_BUS=1)
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${bus_runner}")
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()
