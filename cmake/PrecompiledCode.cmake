# korvel_precompiled_code(<target> <headers...>)
#   Precompiles the headers for <target> and, with clang, also compiles their code once: the
#   templates the headers instantiate themselves and every inline function, into one object of
#   the target (-fpch-instantiate-templates, -fpch-codegen). The target's sources then neither
#   instantiate nor compile that code again: a batch of the model's tests took 110 s of processor
#   time with the sanitizers, nearly all of it on the model's code, and took 11 s (measured while
#   every file that included an element type still made its property boxes; the model's library
#   makes them now, see zephrane/xml/box_making.h).
#   The object holds every inline function of the headers, used or not, and some of those call
#   functions that no library exports (GoogleTest's char8_t printers, a private helper of
#   std::filesystem::path): the target is linked with unused sections dropped, which drops them
#   too. Executables take the compiler's default, position-independent code, as their sources do.
#   With another compiler the headers are only precompiled.
option(KORVEL_PRECOMPILED_CODE
       "Precompile the heavy headers of the test programs with their code (see cmake/PrecompiledCode.cmake)"
       OFF)
function(korvel_precompiled_code target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir")
  set(pch "${dir}/cmake_pch.hxx.pch")
  set(code "${dir}/cmake_pch_code.o")
  set_source_files_properties("${dir}/cmake_pch.hxx.cxx" PROPERTIES COMPILE_OPTIONS -fpch-codegen)

  # The object is compiled from the precompiled header alone, with the options that change the
  # code (sanitizers, debug information, position independence) as the target's sources have them.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  get_target_property(type ${target} TYPE)
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  if(pic OR type STREQUAL "SHARED_LIBRARY")
    list(APPEND flags ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  endif()
  get_target_property(standard ${target} CXX_STANDARD)
  if(NOT standard)
    set(standard ${CMAKE_CXX_STANDARD})
  endif()
  list(APPEND flags ${CMAKE_CXX${standard}_STANDARD_COMPILE_OPTION})
  add_custom_command(
    OUTPUT "${code}"
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>
            -c "${pch}" -o "${code}"
    DEPENDS "${pch}"
    COMMENT "Compiling the precompiled code of ${target}"
    COMMAND_EXPAND_LISTS VERBATIM)
  # Only the link waits for the object (as a source of the target, every compilation of the
  # target would, the precompiled header's too).
  add_custom_target(${target}_precompiled_code DEPENDS "${code}")
  target_link_libraries(${target} PRIVATE "${code}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${code}")
  target_link_options(${target} PRIVATE LINKER:--gc-sections)
endfunction()
