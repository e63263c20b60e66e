# Shared build settings and the helpers every folder uses.

set(HM_WARNINGS -Wall -Wextra -Wnon-virtual-dtor -Wno-unused-parameter)
# GCC's local-shadowing warning; clang (the fuzz build) has no such option.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND HM_WARNINGS -Wshadow=local)
endif()
# GCC 12 reports impossible overlaps inside std::string concatenation at -O2
# (false positives in the library's own inlined code).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND HM_WARNINGS -Wno-restrict)
endif()
if(HM_WERROR)
  list(APPEND HM_WARNINGS -Werror)
endif()

if(HM_SANITIZE AND HM_TSAN)
  message(FATAL_ERROR "HM_SANITIZE and HM_TSAN cannot be combined")
endif()
if(HM_FUZZ AND (HM_SANITIZE OR HM_TSAN))
  message(FATAL_ERROR "HM_FUZZ brings its own sanitizers")
endif()
if(HM_SANITIZE)
  # GCC's "undefined" leaves out float-cast-overflow (clang's, in the fuzz
  # build, has it): a double from a script converted to int is checked too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(HM_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(HM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HM_FUZZ needs clang (libFuzzer)")
  endif()
  # Every library is instrumented for coverage; only the fuzz targets link
  # libFuzzer's driver. -O1 keeps the runs fast; line tables are all the
  # reports need and keep the build short.
  add_compile_options(-O1 -gline-tables-only -fsanitize=fuzzer-no-link,address,undefined
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# hm_library(<target> [DEPS <targets...>] [PUBLIC_LIBS <libs...>])
# One library per folder, built from the folder's .cpp files. A folder
# without sources yet becomes an interface target so dependants still link.
function(hm_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${HM_ROOT}")
    target_compile_options(${target} PRIVATE ${HM_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${HM_ROOT}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# hm_build_tool(<target> <sources...>)
# A program the build runs to make content (fonts, sounds, pictures). With
# HM_HOST_TOOLS naming the build folder of another configuration of this
# project, that folder's program of the same place is run instead and none
# is built here: the ThreadSanitizer and fuzz builds need the content, not a
# second, differently instrumented build of the tools. Links and flags of a
# tool built here are its folder's business (under if(NOT HM_HOST_TOOLS)).
function(hm_build_tool target)
  if(HM_HOST_TOOLS)
    file(RELATIVE_PATH folder "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    add_executable(${target} IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${HM_HOST_TOOLS}/${folder}/${target}")
  else()
    add_executable(${target} ${ARGN})
    target_compile_options(${target} PRIVATE ${HM_WARNINGS})
    # A debug build runs its tools' own code optimised (sanitizers stay
    # on): unoptimised and sanitized, converting the fonts took tenfold
    # the time.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
endfunction()

# hm_test(<target> [THREADED] [OWN_FLAGS] LIBS <libs...>)
# One GoogleTest program per test folder, from the folder's .cpp files,
# registered as one ctest test of the program's name. THREADED programs exercise more than one thread: they carry the ctest
# label "threaded" and belong to the target threaded_tests, which the
# ThreadSanitizer build makes and runs. OWN_FLAGS programs compile with
# flags the shared precompiled header cannot serve (a library's -fopenmp).
function(hm_test target)
  cmake_parse_arguments(ARG "THREADED;OWN_FLAGS" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${HM_WARNINGS})
  target_include_directories(${target} PRIVATE "${HM_ROOT}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} hm_test_env GTest::gtest GTest::gmock GTest::gtest_main)
  if(HM_TEST_PCH AND NOT ARG_OWN_FLAGS)
    target_precompile_headers(${target} REUSE_FROM hm_test_env)
  endif()
  target_compile_definitions(${target} PRIVATE
    HM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HM_SOURCE_DIR="${HM_ROOT}")
  set(labels unit)
  if(ARG_THREADED)
    set(labels threaded)
    set_property(GLOBAL APPEND PROPERTY HM_THREADED_TESTS ${target})
  endif()
  # One ctest test per program: a sanitized program costs far more to start
  # than most of its cases take, and a program per case started it over a
  # thousand times. Brief output keeps a failure's report to the failing
  # cases; a single case runs with the program's --gtest_filter (or
  # GTEST_FILTER=... ctest -R <program>).
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES LABELS ${labels})
endfunction()

# Adds every subfolder below <dir> that holds a CMakeLists.txt.
function(hm_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true "${dir}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# The C entry points a test-harness module finds in the executable: kept in
# the link although nothing in the program calls them, and exported.
set(HM_HARNESS_EXPORTS HmFindWindow HmPostMessage HmRegisterWindow HmUnregisterWindow
    HmUseFakeClock HmHarnessRequest)
function(hm_export_harness_api target)
  foreach(symbol IN LISTS HM_HARNESS_EXPORTS)
    target_link_options(${target} PRIVATE "LINKER:--undefined=${symbol}"
                        "LINKER:--export-dynamic-symbol=${symbol}")
  endforeach()
endfunction()
