# korvel_library(<target> DEPS <libs...>)
#   A layer's library: every .cpp under src/, public headers under include/.
function(korvel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                        PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Tests that talk to desktop services (the keyring) get a private D-Bus session of their own.
find_program(KORVEL_DBUS_RUN_SESSION dbus-run-session)
set(KORVEL_TEST_BUS_CONFIG "${CMAKE_CURRENT_LIST_DIR}/test-session-bus.conf")

# korvel_tests(<prefix> DEPS <libs...> [SESSION_BUS_AREAS <areas...>])
#   One test executable per sub-folder of tests/ (tests/<area>/*.cpp -> <prefix>_<area>_tests),
#   plus one for the .cpp files directly in tests/. Helpers shared by a layer's tests live in
#   tests/support/ and are compiled into every executable of that layer. The executables of
#   SESSION_BUS_AREAS run under dbus-run-session (a bus that activates no services) with
#   KORVEL_PRIVATE_SESSION_BUS=1 set.
function(korvel_tests prefix)
  if(NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;SESSION_BUS_AREAS" ${ARGN})
  set(root "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  file(GLOB support CONFIGURE_DEPENDS "${root}/support/*.cpp")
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
    add_executable(${exe} ${files} ${support})
    target_include_directories(${exe} PRIVATE "${root}" "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE
      KORVEL_SHARED_TESTDATA="${KORVEL_SHARED_TESTDATA}"
      KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KORVEL_TEST_FIXTURES="${root}/fixtures")
    if(group IN_LIST ARG_SESSION_BUS_AREAS AND KORVEL_DBUS_RUN_SESSION)
      set(bus_runner "${KORVEL_DBUS_RUN_SESSION}" "--config-file=${KORVEL_TEST_BUS_CONFIG}" --
                     env KORVEL_PRIVATE_SESSION_BUS=1)
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${bus_runner}")
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()
