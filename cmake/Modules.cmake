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
endfunction()

# One test executable per library. CTest runs each executable as one test, or as SHARDS tests that
# split its cases between them (GoogleTest's sharding), rather than one process per case: with the
# sanitizers, starting a process costs more than most cases do. The cases of an executable share
# its process, so none may rely on running alone or first.
function(mahjongg_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "LIBS" ${ARGN})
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
