# korvel_library(<target> [STATIC_TWIN] DEPS <libs...> PRIVATE_DEPS <libs...>)
#   A layer's library: every .cpp under src/, public headers under include/. Static, or shared
#   with KORVEL_SHARED_LIBS (with STATIC_TWIN also as <target>_static, from the same objects);
#   the fuzzing build (KORVEL_FUZZ_INSTRUMENT) compiles it with coverage instrumentation for
#   libFuzzer. Sets <target>_COMPILED to the target that compiles the sources.
function(korvel_library target)
  cmake_parse_arguments(ARG "STATIC_TWIN" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  if(KORVEL_SHARED_LIBS AND ARG_STATIC_TWIN)
    # Compiled once, linked twice: the shared library the test programs use, and a static one
    # for the command-line tools (korvel_static_tool), which the tests start hundreds of times.
    add_library(${target}_objects OBJECT ${sources})
    set_target_properties(${target}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_library(${target} SHARED $<TARGET_OBJECTS:${target}_objects>)
    add_library(${target}_static STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${target}_objects>)
    set(targets ${target}_objects ${target} ${target}_static)
    set(compiled ${target}_objects)
  elseif(KORVEL_SHARED_LIBS)
    add_library(${target} SHARED ${sources})
    set(targets ${target})
    set(compiled ${target})
  else()
    add_library(${target} STATIC ${sources})
    set(targets ${target})
    set(compiled ${target})
  endif()
  # The target that compiles the sources, for settings of their compilation.
  set(${target}_COMPILED ${compiled} PARENT_SCOPE)
  foreach(t ${targets})
    target_include_directories(${t} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    if(KORVEL_FUZZ_INSTRUMENT)
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    # The static twin links the static twins of our other libraries.
    set(deps "")
    foreach(dep ${ARG_DEPS})
      if(t STREQUAL "${target}_static" AND TARGET ${dep}_static)
        list(APPEND deps ${dep}_static)
      else()
        list(APPEND deps ${dep})
      endif()
    endforeach()
    target_link_libraries(${t} PUBLIC ${deps} PRIVATE ${ARG_PRIVATE_DEPS})
  endforeach()
endfunction()

# korvel_static_library(<variable> <library>)
#   Sets <variable> to what a command-line tool links to have <library> (one of ours, made with
#   STATIC_TWIN) in itself: with KORVEL_SHARED_LIBS its static twin, else the library.
function(korvel_static_library variable library)
  if(TARGET ${library}_static)
    set(${variable} ${library}_static PARENT_SCOPE)
  else()
    set(${variable} ${library} PARENT_SCOPE)
  endif()
endfunction()

# korvel_static_tool(<executable>)
#   A command-line tool linked with our libraries in itself (see korvel_static_library). With
#   KORVEL_SHARED_LIBS it is also linked at a fixed address: a sanitized run then starts in about
#   a third of the time, with none of our code for the loader to relocate (the tests start the
#   tools hundreds of times).
function(korvel_static_tool exe)
  if(KORVEL_SHARED_LIBS)
    target_link_options(${exe} PRIVATE -no-pie)
  endif()
endfunction()

# korvel_fuzz_target(<name> <libs...>)
#   A libFuzzer target from fuzz/<name>.cpp, linked with <libs> (instrumented in the fuzzing
#   build). Seeds come from fuzz/corpus/<name>/ and a dictionary from fuzz/<name>.dict when they
#   exist. The tests run it for KORVEL_FUZZ_SECONDS on its seeds; scripts/fuzz.sh runs it longer.
function(korvel_fuzz_target name)
  add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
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

# korvel_tests(<prefix> DEPS <libs...> [PCH <headers...>] [SESSION_BUS_AREAS <areas...>]
#              [OWN_AREAS <areas...>])
#   The tests of a layer: tests/<area>/*.cpp and the .cpp files directly in tests/ go into one
#   program, <prefix>_tests, except the SESSION_BUS_AREAS, which get a program of their own,
#   <prefix>_<area>_tests, run under dbus-run-session (a bus that activates no services) with
#   KORVEL_PRIVATE_SESSION_BUS=1 set, and the OWN_AREAS, which get a program of their own run
#   like the main one. Helpers shared by a layer's tests live in tests/support/;
#   their .cpp files are compiled once (<prefix>_test_support). In a unity build a program is
#   compiled in batches of KORVEL_TEST_BATCH_SIZE files, which is what keeps the model's and the
#   JSON library's templates from being instantiated once per file; a program of several
#   batches then precompiles GoogleTest and the PCH headers with their code when
#   KORVEL_PRECOMPILED_CODE is on (cmake/PrecompiledCode.cmake). Otherwise every program
#   precompiles GoogleTest and the PCH headers (heavy headers most files include).
set(KORVEL_TEST_BATCH_SIZE 16 CACHE STRING "Test files per unity batch")
function(korvel_tests prefix)
  if(NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;PCH;SESSION_BUS_AREAS;OWN_AREAS" ${ARGN})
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
  file(GLOB main_files CONFIGURE_DEPENDS "${root}/*.cpp")
  set(common DEFINITIONS ${definitions} SUPPORT ${support_lib} DEPS ${ARG_DEPS}
             PCH ${precompiled})
  file(GLOB areas LIST_DIRECTORIES true "${root}/*")
  foreach(area ${areas})
    get_filename_component(name "${area}" NAME)
    if(NOT IS_DIRECTORY "${area}" OR name STREQUAL "support" OR name STREQUAL "fixtures")
      continue()
    endif()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${area}/*.cpp")
    if(name IN_LIST ARG_SESSION_BUS_AREAS)
      korvel_test_program(${prefix}_${name}_tests SESSION_BUS FILES ${files} ${common})
    elseif(name IN_LIST ARG_OWN_AREAS)
      korvel_test_program(${prefix}_${name}_tests FILES ${files} ${common})
    else()
      list(APPEND main_files ${files})
    endif()
  endforeach()
  korvel_test_program(${prefix}_tests FILES ${main_files} ${common})
endfunction()

# korvel_test_main_library()
#   The entry point the test programs share (cmake/test_main.cpp): GoogleTest's, except that
#   with CI=true a skipped test fails the program. Compiled once.
function(korvel_test_main_library)
  if(NOT TARGET korvel_test_main)
    add_library(korvel_test_main OBJECT "${PROJECT_SOURCE_DIR}/cmake/test_main.cpp")
    target_link_libraries(korvel_test_main PRIVATE GTest::gtest)
  endif()
endfunction()

# korvel_test_program(<exe> [SESSION_BUS] FILES <files...> DEFINITIONS <defs...>
#                     SUPPORT <support-lib> DEPS <libs...> PCH <headers...>)
#   One test program of korvel_tests; a SESSION_BUS program is small and runs under its own bus.
function(korvel_test_program exe)
  cmake_parse_arguments(ARG "SESSION_BUS" "SUPPORT" "FILES;DEFINITIONS;DEPS;PCH" ${ARGN})
  if(NOT ARG_FILES)
    return()
  endif()
  get_filename_component(root "${CMAKE_CURRENT_SOURCE_DIR}/tests" ABSOLUTE)
  add_executable(${exe} ${ARG_FILES})
  target_include_directories(${exe} PRIVATE "${root}" "${CMAKE_CURRENT_SOURCE_DIR}/src")
  korvel_test_main_library()
  target_link_libraries(${exe} PRIVATE ${ARG_SUPPORT} ${ARG_DEPS}
                        GTest::gtest GTest::gmock korvel_test_main)
  target_compile_definitions(${exe} PRIVATE ${ARG_DEFINITIONS})
  list(LENGTH ARG_FILES count)
  if(KORVEL_UNITY_BUILD)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE ${KORVEL_TEST_BATCH_SIZE})
    # A program of several batches compiles the code of its heavy headers once.
    if(KORVEL_PRECOMPILED_CODE AND count GREATER KORVEL_TEST_BATCH_SIZE)
      korvel_precompiled_code(${exe} ${ARG_PCH})
    endif()
  elseif(count GREATER 1)
    target_precompile_headers(${exe} PRIVATE ${ARG_PCH})
  endif()
  if(ARG_SESSION_BUS)
    if(KORVEL_DBUS_RUN_SESSION)
      set(bus_runner "${KORVEL_DBUS_RUN_SESSION}" "--config-file=${KORVEL_TEST_BUS_CONFIG}" --
                     env KORVEL_PRIVATE_SESSION_BUS=1)
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${bus_runner}")
    endif()
    korvel_add_gtest(${exe} SMALL)
  else()
    korvel_add_gtest(${exe})
  endif()
endfunction()

# korvel_add_gtest(<executable> [SMALL])
#   Registers a GoogleTest program with CTest: one test per test case (found when ctest starts),
#   or, with KORVEL_TEST_SHARDS set to N > 0, the program in N shards (<exe>_shard_<i>), each
#   one process running every N-th test (a SMALL program runs in one). Starting a sanitized
#   test program costs about a second (mostly relocating the libraries), so the CI runs shards
#   rather than a process per case.
set(KORVEL_TEST_SHARDS 0 CACHE STRING
    "0: a CTest test per test case; N: each test program in N shards of one process each")
function(korvel_add_gtest exe)
  cmake_parse_arguments(ARG "SMALL" "" "" ${ARGN})
  if(KORVEL_TEST_SHARDS GREATER 0)
    set(shards ${KORVEL_TEST_SHARDS})
    if(ARG_SMALL)
      set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${exe}_shard_${index} COMMAND ${exe})
      # The shards go first (the interface's, the longest, before the others), so that the
      # short fixed-length runs (fuzzing, benchmarks) fill the end rather than a long shard.
      set(cost 100)
      if(exe MATCHES "^app_")
        set(cost 200)
      endif()
      set_tests_properties(${exe}_shard_${index} PROPERTIES TIMEOUT 900 COST ${cost} ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# korvel_unity_together(<target> <regex>)
#   In a unity build, compiles the sources of <target> whose paths match <regex> in one batch of
#   their own and the others in batches of the usual size, in their order. For the few sources
#   that use a heavy header: in batches by name, each batch they fall into compiles it again.
function(korvel_unity_together target regex)
  if(NOT KORVEL_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  set(batch 0)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(source MATCHES "${regex}")
      set(group together)
    else()
      if(count EQUAL CMAKE_UNITY_BUILD_BATCH_SIZE)
        set(count 0)
        math(EXPR batch "${batch} + 1")
      endif()
      math(EXPR count "${count} + 1")
      set(group batch_${batch})
    endif()
    set_source_files_properties("${source}" PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()
