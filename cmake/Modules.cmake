# What keeps the build cheap (CONTRIBUTING.md, "The build's cost"): a unit of this project is a
# few hundred lines of its own below a hundred thousand of the standard library's. Each library,
# test executable and benchmark compiles those common headers once, into a precompiled header, and
# compiles its sources in batches of a few files (a unity build of our own making, so that the
# batch files name their sources relative to themselves and a clone in another folder hits the
# compiler cache). Both can be turned off to check that every file includes what it uses.
# clang writes the absolute paths of the build tree into its precompiled header: one made in
# another clone is refused, so every unit that uses it would miss the compiler cache. A clang tree
# goes without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(mahjongg_pch_default OFF)
else()
  set(mahjongg_pch_default ON)
endif()
option(MAHJONGG_PCH "Precompile the standard headers once per library and test executable"
       ${mahjongg_pch_default})
option(MAHJONGG_UNITY "Compile the sources of a library or an executable in batches" ON)
set(MAHJONGG_UNITY_BATCH 8 CACHE STRING "Sources per batch of a library's unity build")
# A test file is mostly GoogleTest's macros expanded case after case: four of them in a unit cost
# about a third of what they cost one by one, and eight about a sixth less than four. A change to
# one rebuilds its seven neighbours. scripts/unity-clashes lists the file-scope names that collide
# in a configured tree.
option(MAHJONGG_UNITY_TESTS "Compile the test executables' sources in batches too" ON)
set(MAHJONGG_UNITY_TEST_BATCH 8 CACHE STRING "Sources per batch of a test executable's unity build")

# The standard headers most units include, heaviest first: a library's units see them all.
set(MAHJONGG_PCH_HEADERS
  <algorithm> <string> <vector> <memory> <map> <set> <sstream> <functional> <atomic> <chrono>
  <mutex> <array> <utility> <optional> <cstdint> <cstdlib> <cstring> <cmath> <limits> <string_view>)
# Besides those, a test executable's units see GoogleTest and a benchmark's the benchmark library.
set(MAHJONGG_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
set(MAHJONGG_PCH_BENCH_HEADERS <benchmark/benchmark.h>)

# Makes a target that only owns a precompiled header of the given headers, for others to reuse:
# one is about 60 MB in the sanitizer tree and twice that with GoogleTest, and one per library and
# test executable filled a small disk with gigabytes of copies of the same standard headers.
function(mahjongg_pch_owner name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  if(NOT MAHJONGG_PCH)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/pch/${name}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Made by the build: owns the precompiled header ${name}.\n")
  add_library(${name} OBJECT "${source}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# The libraries' standard headers, compiled once per tree with the tree's options.
mahjongg_pch_owner(mahjongg_pch HEADERS ${MAHJONGG_PCH_HEADERS})

# Gives a target its precompiled header of the given headers, or reuses that of another target
# (REUSE target) whose compile options agree.
function(mahjongg_precompile target)
  cmake_parse_arguments(ARG "" "REUSE" "HEADERS" ${ARGN})
  if(NOT MAHJONGG_PCH)
    return()
  endif()
  if(ARG_REUSE)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
  else()
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
endfunction()

# Splits ITEMS into groups of at most SIZE, in their order: OUT holds each group with its items
# joined by "|".
function(mahjongg_split out size)
  set(items ${ARGN})
  set(groups "")
  while(items)
    list(LENGTH items left)
    if(left GREATER size)
      list(SUBLIST items 0 ${size} group)
      list(SUBLIST items ${size} -1 items)
    else()
      set(group ${items})
      set(items "")
    endif()
    string(REPLACE ";" "|" group "${group}")
    list(APPEND groups "${group}")
  endwhile()
  set(${out} ${groups} PARENT_SCOPE)
endfunction()

# Replaces a target's sources by batch files that include BATCH of them each, in the order of
# their paths, so that one folder's files share a batch. Called at the end of the folder's
# CMakeLists.txt, so that sources added after the target's creation are batched too. A source with
# SKIP_UNITY_BUILD_INCLUSION, or with options of its own, compiles alone.
function(mahjongg_unity target batch_size)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(options "${source}" COMPILE_OPTIONS)
    get_source_file_property(definitions "${source}" COMPILE_DEFINITIONS)
    if(skip OR options OR definitions)
      continue()
    endif()
    list(APPEND batched "${source}")
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
  set(batch_files "")
  set(index 0)
  mahjongg_split(batches ${batch_size} ${batched})
  foreach(batch ${batches})
    string(REPLACE "|" ";" batch "${batch}")
    set(content "// Made by the build: these sources compile as one unit.\n")
    foreach(source ${batch})
      file(RELATIVE_PATH relative "${folder}" "${source}")
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(batch_file "${folder}/batch_${index}.cpp")
    file(CONFIGURE OUTPUT "${batch_file}" CONTENT "${content}")
    list(APPEND batch_files "${batch_file}")
    set_source_files_properties(${batch} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR index "${index} + 1")
  endforeach()
  target_sources(${target} PRIVATE ${batch_files})
endfunction()

# Gives a target both: its precompiled header and, at the end of its folder, its batches of BATCH
# sources (MAHJONGG_UNITY_BATCH unless given).
function(mahjongg_cheap_build target)
  cmake_parse_arguments(ARG "NO_UNITY" "REUSE;BATCH" "HEADERS" ${ARGN})
  if(NOT ARG_BATCH)
    set(ARG_BATCH ${MAHJONGG_UNITY_BATCH})
  endif()
  if(ARG_REUSE)
    mahjongg_precompile(${target} REUSE ${ARG_REUSE})
  else()
    mahjongg_precompile(${target} HEADERS ${ARG_HEADERS})
  endif()
  if(MAHJONGG_UNITY AND NOT ARG_NO_UNITY)
    # A deferred call reads its arguments when it runs: the target's name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL mahjongg_unity [[${target}]] ${ARG_BATCH})")
  endif()
endfunction()

# The content tools draw and synthesise the game's pictures and sounds at build time. They are not
# what the sanitizer tree tests, and there, instrumented and barely optimised, they took about twice
# the CPU time to compile and run for the same files, byte for byte: every tree builds them
# optimised and without the sanitizers. A tool that links the engine's libraries
# (fxcache) keeps the tree's options, which those libraries need.
function(mahjongg_content_tool target)
  if(NOT MAHJONGG_SANITIZE)
    return()
  endif()
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
      set_property(TARGET ${target} PROPERTY ${property} ${options})
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE -O2 -g0)
endfunction()

# One static library per source folder. Sources are picked up by glob so that adding a file to
# a subsystem never means touching the build files. DEPS are the libraries the folder's headers
# need (public), PRIVATE_DEPS those only its sources use; EXCLUDE names sources (relative to the
# folder) that a library of their own builds.
function(mahjongg_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(NOT sources)
    # A folder whose code is all templates so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/source")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/source")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  mahjongg_cheap_build(${name} REUSE mahjongg_pch)
endfunction()

# One test executable per library. CTest runs each executable as one test, or as SHARDS tests that
# split its cases between them (GoogleTest's sharding), rather than one process per case: with the
# sanitizers, starting a process costs more than most cases do. The cases of an executable share
# its process, so none may rely on running alone or first. COST is about the seconds the executable
# takes in the sanitizer tree: CTest starts the costliest tests first, so that a long one does not
# start last and leave the other cores idle at the end (a tree's later runs go by the times CTest
# measured).
function(mahjongg_tests name)
  cmake_parse_arguments(ARG "" "SHARDS;COST" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} "${PROJECT_SOURCE_DIR}/tests/support/TestProcess.cpp")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/source")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The tests' own files build unoptimised in every tree: the code under test keeps the tree's
  # optimisation, and these files (GoogleTest's macros, expanded case after case) cost about two and
  # a half times as much to compile optimised with the sanitizers (a third more without), for no
  # test that runs noticeably faster.
  target_compile_options(${name} PRIVATE -O0)
  # All test executables share one precompiled header (tests/CMakeLists.txt makes it).
  if(MAHJONGG_UNITY_TESTS)
    mahjongg_cheap_build(${name} REUSE mahjongg_test_pch BATCH ${MAHJONGG_UNITY_TEST_BATCH})
    # gcc warns of a type with a base or member from an unnamed namespace when the type is defined
    # outside the unit's main file, which is what a batch makes of every test file: each TEST_F's
    # class derives from a fixture its file keeps in an unnamed namespace. No other unit includes
    # a test file, so the types the warning guards against cannot leak into another unit.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND MAHJONGG_UNITY)
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  else()
    mahjongg_cheap_build(${name} NO_UNITY REUSE mahjongg_test_pch)
  endif()

  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  set(environment SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    set(test_environment ${environment})
    if(ARG_SHARDS GREATER 1)
      set(test ${name}/${shard})
      list(APPEND test_environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${test_environment}")
    if(ARG_COST)
      math(EXPR shard_cost "${ARG_COST} / ${ARG_SHARDS}")
      set_tests_properties(${test} PROPERTIES COST ${shard_cost})
    endif()
  endforeach()
endfunction()

# Gives a test or benchmark the paths it reads at run time as string definitions, relative to its
# build folder, where it runs: an absolute path would differ between clones and miss the compiler
# cache. DATA defines MAHJONGG_DATA_DIR, the game's content in source form (data/); CONTENT defines
# MAHJONGG_CONTENT_DIR, the content the build makes beside the program (bin/); further NAME PATH
# pairs define NAME as PATH. A path given with a trailing slash keeps it, as the two folders do.
function(mahjongg_relative_paths target)
  cmake_parse_arguments(ARG "DATA;CONTENT" "" "" ${ARGN})
  set(pairs ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_DATA)
    list(APPEND pairs MAHJONGG_DATA_DIR "${PROJECT_SOURCE_DIR}/data/")
  endif()
  if(ARG_CONTENT)
    list(APPEND pairs MAHJONGG_CONTENT_DIR "${CMAKE_BINARY_DIR}/bin/")
  endif()
  set(definitions "")
  while(pairs)
    list(POP_FRONT pairs name path)
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_BINARY_DIR}" "${path}")
    if(relative STREQUAL "")
      set(relative ".")
    endif()
    if(path MATCHES "/$")
      string(APPEND relative "/")
    endif()
    list(APPEND definitions "${name}=\"${relative}\"")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()

# The leak checker of the sanitizers crashes at exit scanning the thread-local storage of libraries
# opened while the program runs, as the decoders' are: in the sanitizer tree a program that plays
# videos loads the decoders' libraries at its start, and the module finds them in place.
function(mahjongg_media_libraries_at_start target)
  if(MAHJONGG_SANITIZE)
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" PkgConfig::LIBAV "-Wl,--pop-state")
  endif()
endfunction()

# The media player loads its decoding module from the folder of the running executable: a test or
# fuzz program that plays a video gets a link to the module built beside the program.
function(mahjongg_media_decoders_beside target)
  mahjongg_media_libraries_at_start(${target})
  set(module platform_video_decoders)
  get_target_property(name ${module} OUTPUT_NAME)
  set(link "${CMAKE_CURRENT_BINARY_DIR}/${name}${CMAKE_SHARED_MODULE_SUFFIX}")
  add_custom_command(OUTPUT "${link}"
    COMMAND ${CMAKE_COMMAND} -E create_symlink "$<TARGET_FILE:${module}>" "${link}"
    DEPENDS ${module})
  add_custom_target(${target}_media_decoders DEPENDS "${link}")
  add_dependencies(${target} ${target}_media_decoders)
endfunction()
