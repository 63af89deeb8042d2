# tiva_library(NAME [DIR dir] DEPS libs...)
# Builds one static library from the .cpp files of the current directory (or
# of dir): each folder is one library. A library whose files do not exist yet
# is an interface library, so the tree configures while it grows.
function(tiva_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  # The headers are listed only so that the build's code model tells which
  # library owns each of them (the layering check reads it).
  file(GLOB sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# tiva_tests(NAME DEPS libs...): one test program from the *Test.cpp files of
# the current directory, each test registered with CTest.
# ALLOCATOR_EXACT runs the tests with the C library's per-thread cache of
# freed blocks off: it keeps freed memory counted as in use, so a test that
# measures the memory in use would see the cache fill as growth.
function(tiva_tests name)
  cmake_parse_arguments(A "ALLOCATOR_EXACT" "" "DEPS" ${ARGN})
  set(modification)
  if(A_ALLOCATOR_EXACT)
    set(modification ENVIRONMENT_MODIFICATION "GLIBC_TUNABLES=set:glibc.malloc.tcache_count=0")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(sources)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${A_DEPS} tiva_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TIVA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state"
      ${modification})
  endif()
endfunction()

# tiva_layering_map(FILE): writes, for every target under src/, the files it
# is built from and the libraries it links, as a CMake script that the
# layering check (CheckLayering.cmake) reads. Taken from the targets
# themselves, so the map follows any move of files between folders and
# libraries. Called once every target is declared.
function(tiva_layering_map file)
  set(text "")
  set(names)
  set(dirs ${PROJECT_SOURCE_DIR}/src)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        set(sources)
      else()
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(sources ${target} SOURCES)
      endif()
      if(NOT links)
        set(links)
      endif()
      set(files)
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
        list(APPEND files ${source})
      endforeach()
      list(APPEND names ${target})
      string(APPEND text "set(files_${target} \"${files}\")\nset(links_${target} \"${links}\")\n")
    endforeach()
  endwhile()
  file(GENERATE OUTPUT ${file} CONTENT "set(targets \"${names}\")\n${text}")
endfunction()
