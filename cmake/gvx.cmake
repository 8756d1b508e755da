# Build helpers shared by every folder.

# gvx_tests(LABEL <label> LIBS <targets...>)
# Every tests/*_test.cpp of the calling folder becomes one GoogleTest program, registered with
# CTest under the folder's label, so `ctest -L <label>` runs one folder.
function(gvx_tests)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  set(support_target "")
  if(support_sources)
    set(support_target ${ARG_LABEL}_test_support)
    add_library(${support_target} STATIC ${support_sources})
    target_link_libraries(${support_target} PUBLIC ${ARG_LIBS} GTest::gtest GTest::gmock)
  endif()
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${ARG_LABEL}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${support_target} ${ARG_LIBS} GTest::gtest
                          GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      GVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      GVX_BINARY_DIR="${CMAKE_BINARY_DIR}"
      GVX_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata")
    add_test(NAME ${target} COMMAND ${target})
    # Tests never show windows on the developer's screen (the headless display), and each test
    # program has its own settings and its own running-copy slots, so that tests running side by
    # side, or a copy of the program the developer has open, never count as each other's copies.
    set(home ${CMAKE_BINARY_DIR}/testhome/${target})
    file(MAKE_DIRECTORY ${home}/run)
    set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL}
                         ENVIRONMENT
                         "GENVORA_HOME=${home};GENVORA_DISPLAY=headless;XDG_RUNTIME_DIR=${home}/run")
  endforeach()
endfunction()

# gvx_sources(<var>): the .cpp files of the calling folder, so that adding a topic file does not
# mean editing the build.
macro(gvx_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)
