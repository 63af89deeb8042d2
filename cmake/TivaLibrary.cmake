# tiva_library(NAME [DIR dir] [EXCLUDE files...] [ONLY files...] DEPS libs...)
# Builds one static library from the .cpp files of the current directory.
# EXCLUDE leaves files out (they belong to another library of the same
# directory); ONLY takes just the named files. A library whose files do not
# exist yet is an interface library, so the tree configures while it grows.
function(tiva_library name)
  cmake_parse_arguments(A "" "DIR" "EXCLUDE;ONLY;DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_ONLY)
    set(sources)
    foreach(f ${A_ONLY})
      if(EXISTS ${A_DIR}/${f})
        list(APPEND sources ${A_DIR}/${f})
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    foreach(f ${A_EXCLUDE})
      list(REMOVE_ITEM sources ${A_DIR}/${f})
    endforeach()
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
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
      PROPERTIES ENVIRONMENT "TIVA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${modification})
  endif()
endfunction()
