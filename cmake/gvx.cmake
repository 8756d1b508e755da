# Build helpers shared by every folder.

# Test programs and the libraries parse the same large headers in every file: a
# precompiled header saves most of that. ccache caches the files that use one only when its
# sloppiness allows for the header's macros and times, so a ccache launcher is given that.
set(GVX_TEST_DEFINITIONS GVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GVX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    GVX_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata")
# A precompiled header serves only files compiled with the same options and macros: every test
# file is compiled as a threaded program (-pthread defines _REENTRANT), whatever it links.
set(GVX_TEST_OPTIONS -fPIE -pthread ${GVX_TEST_OPTIMIZE})
set(GVX_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <random> <set> <sstream> <string> <vector>)
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
    find_program(GVX_ENV env)
    set(sloppiness pch_defines,time_macros)
    if(CMAKE_${lang}_COMPILER_ID STREQUAL "Clang")
      # clang writes the header's time into a precompiled header unless told not to, and ccache
      # then never finds the files that use it again.
      string(APPEND sloppiness ",include_file_mtime,include_file_ctime")
      string(APPEND CMAKE_${lang}_FLAGS " -Xclang -fno-pch-timestamp")
    endif()
    if(DEFINED ENV{CCACHE_SLOPPINESS})
      set(sloppiness "$ENV{CCACHE_SLOPPINESS},${sloppiness}")
    endif()
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${GVX_ENV} CCACHE_SLOPPINESS=${sloppiness}
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# The longest test entries' costs (test_costs.txt beside this file), so that a clean clone's first
# run starts them first: GVX_TEST_COST_<entry> holds the seconds.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/test_costs.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/test_costs.txt _gvx_cost_lines REGEX "^[^#]")
foreach(line IN LISTS _gvx_cost_lines)
  if(line MATCHES "^([^ ]+) +([0-9.]+)$")
    set(GVX_TEST_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()

# The precompiled header every test program uses, compiled once, with the flags and definitions
# of a test program.
function(_gvx_test_pch)
  if(TARGET gvx_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/gvx_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The owner of the tests' precompiled header.\n")
  add_library(gvx_test_pch OBJECT ${source})
  set_target_properties(gvx_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(gvx_test_pch PRIVATE ${GVX_TEST_OPTIONS})
  target_link_libraries(gvx_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(gvx_test_pch PRIVATE ${GVX_TEST_DEFINITIONS})
  target_precompile_headers(gvx_test_pch PRIVATE ${GVX_TEST_PCH})
endfunction()

# gvx_tests(LABEL <label> LIBS <targets...> [SHARDS <n>]
#           [SEPARATE <tests...>] [GROUP <name> <tests...>]... [GROUP_SHARDS <name> <n>]...)
# The folder's tests/*_test.cpp make one GoogleTest program, <label>_tests, registered with
# CTest under the folder's label, so `ctest -L <label>` runs one folder. One program per folder
# links once and starts a few times instead of once per file.
#   SEPARATE  tests (file names without .cpp) that need a process of their own, e.g. because
#             they start child processes or crash on purpose, or that cannot yet share one:
#             each becomes the program <label>_<test>.
#   GROUP     tests that need something the others must not have, such as resources of their
#             own: they make the program <label>_<name>_tests. GROUP may be given more than once.
#   SHARDS    how many CTest entries a program's tests are cut into (default: one per five
#             files); the entries run side by side, each on its share of the tests.
#   GROUP_SHARDS  the same for the GROUP program <name> alone, where its few files hold long
#             tests (each start of a program costs about a second, so only the long ones gain).
# A single test runs as: <build>/<folder>/<program> --gtest_filter='Suite.Name'.
function(gvx_tests)
  set(label "")
  set(libs "")
  set(separate "")
  set(groups "")
  set(shards "")
  set(mode "")
  set(group "")
  set(sharded_group "")
  set(sharded_groups "")
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES "^(LABEL|LIBS|SHARDS|SEPARATE|GROUP|GROUP_SHARDS)$")
      set(mode ${arg})
      set(group "")
    elseif(mode STREQUAL "LABEL")
      set(label ${arg})
    elseif(mode STREQUAL "LIBS")
      list(APPEND libs ${arg})
    elseif(mode STREQUAL "SHARDS")
      set(shards ${arg})
    elseif(mode STREQUAL "SEPARATE")
      list(APPEND separate ${arg})
    elseif(mode STREQUAL "GROUP" AND group STREQUAL "")
      set(group ${arg})
      list(APPEND groups ${group})
      set(group_${group} "")
    elseif(mode STREQUAL "GROUP")
      list(APPEND group_${group} ${arg})
    elseif(mode STREQUAL "GROUP_SHARDS" AND sharded_group STREQUAL "")
      set(sharded_group ${arg})
      list(APPEND sharded_groups ${arg})
    elseif(mode STREQUAL "GROUP_SHARDS")
      set(group_shards_${sharded_group} ${arg})
      set(sharded_group "")
    else()
      message(FATAL_ERROR "gvx_tests: unexpected argument ${arg}")
    endif()
  endforeach()

  foreach(g IN LISTS sharded_groups)
    if(NOT g IN_LIST groups)
      message(FATAL_ERROR "gvx_tests: GROUP_SHARDS names ${g}, which is no GROUP")
    endif()
  endforeach()

  _gvx_test_pch()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  set(support_target "")
  if(support_sources)
    set(support_target ${label}_test_support)
    add_library(${support_target} STATIC ${support_sources})
    target_link_libraries(${support_target} PUBLIC ${libs} GTest::gtest GTest::gmock)
    # Linked into test programs only: compiled as they are, it shares their precompiled header.
    set_target_properties(${support_target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${support_target} PRIVATE ${GVX_TEST_OPTIONS})
    target_compile_definitions(${support_target} PRIVATE ${GVX_TEST_DEFINITIONS})
    target_precompile_headers(${support_target} REUSE_FROM gvx_test_pch)
  endif()

  set(named ${separate})
  foreach(g IN LISTS groups)
    list(APPEND named ${group_${g}})
  endforeach()
  foreach(name IN LISTS named)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
      message(FATAL_ERROR "gvx_tests: no tests/${name}.cpp in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
  set(rest "")
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    if(NOT name IN_LIST named)
      list(APPEND rest ${src})
    endif()
  endforeach()

  if(rest)
    _gvx_test_program(${label}_tests "${rest}")
  endif()
  foreach(g IN LISTS groups)
    set(sources "")
    foreach(name IN LISTS group_${g})
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
    endforeach()
    set(all_shards "${shards}")
    if(DEFINED group_shards_${g})
      set(shards ${group_shards_${g}})
    endif()
    _gvx_test_program(${label}_${g}_tests "${sources}")
    set(shards "${all_shards}")
  endforeach()
  foreach(name IN LISTS separate)
    _gvx_test_program(${label}_${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
  endforeach()
endfunction()

# Where the tests' settings, family files and temporary files are written: a memory file system
# when the machine has one. The program syncs the files it writes, and on a disk every sync waits
# for the device: there the tests spent most of their time waiting. (The storage layer's tests
# that must meet a real disk keep their folders under the build folder.)
if(NOT DEFINED GVX_TEST_SCRATCH)
  if(IS_DIRECTORY /dev/shm)
    set(GVX_TEST_SCRATCH /dev/shm)
  else()
    set(GVX_TEST_SCRATCH /tmp)
  endif()
endif()
set(GVX_TEST_SCRATCH "${GVX_TEST_SCRATCH}" CACHE PATH "Folder of the tests' homes and temporary folders")

# A test's own home and temporary folder, named from the test and the build folder: short, since
# sockets of the running-copy slots are made under them and a socket's path has room for 107
# bytes only.
function(_gvx_test_dirs home_out tmp_out test)
  string(MD5 hash "${CMAKE_BINARY_DIR}/testhome/${test}")
  string(SUBSTRING "${hash}" 0 12 hash)
  set(home ${GVX_TEST_SCRATCH}/gvxhome-${hash})
  set(tmp ${GVX_TEST_SCRATCH}/gvxtest-${hash})
  file(MAKE_DIRECTORY ${home}/run ${tmp})
  set_property(GLOBAL APPEND PROPERTY GVX_TEST_DIRS ${hash})
  set(${home_out} ${home} PARENT_SCOPE)
  set(${tmp_out} ${tmp} PARENT_SCOPE)
endfunction()

# The memory file system is emptied when the machine starts, so CTest makes the folders again
# before it runs anything (a script it includes from the top folder's test file). The folders
# outlive a build folder that is deleted (a clean clone's, say), so each build folder notes its own
# in an owners' folder beside them, and the script first removes those of build folders that are
# gone: the memory they hold is the machine's.
function(_gvx_write_test_dirs)
  get_property(hashes GLOBAL PROPERTY GVX_TEST_DIRS)
  string(MD5 owner "${CMAKE_BINARY_DIR}")
  set(owners "${GVX_TEST_SCRATCH}/gvx-test-owners")
  set(script ${CMAKE_BINARY_DIR}/gvx_test_dirs.cmake)
  # An owner's file: its build folder, then the names of its tests' folders, a line each.
  string(CONFIGURE [=[
file(GLOB gvx_owner_files "@owners@/*")
foreach(gvx_owner_file IN LISTS gvx_owner_files)
  file(STRINGS "${gvx_owner_file}" gvx_owner_lines)
  list(POP_FRONT gvx_owner_lines gvx_owner_build)
  if(NOT IS_DIRECTORY "${gvx_owner_build}")
    foreach(gvx_hash IN LISTS gvx_owner_lines)
      if(gvx_hash MATCHES "^[0-9a-f]+$")
        file(REMOVE_RECURSE "@GVX_TEST_SCRATCH@/gvxhome-${gvx_hash}"
                            "@GVX_TEST_SCRATCH@/gvxtest-${gvx_hash}")
      endif()
    endforeach()
    file(REMOVE "${gvx_owner_file}")
  endif()
endforeach()
]=] text @ONLY)
  list(JOIN hashes "\n" listing)
  foreach(hash IN LISTS hashes)
    string(APPEND text "file(MAKE_DIRECTORY \"${GVX_TEST_SCRATCH}/gvxhome-${hash}/run\" "
                       "\"${GVX_TEST_SCRATCH}/gvxtest-${hash}\")\n")
  endforeach()
  string(APPEND text "file(WRITE \"${owners}/${owner}\" \"${CMAKE_BINARY_DIR}\\n${listing}\\n\")\n")
  file(WRITE ${script}.new "${text}")
  file(COPY_FILE ${script}.new ${script} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gvx_write_test_dirs)

# The program <target> of <sources>, as gvx_tests describes; reads gvx_tests' variables.
function(_gvx_test_program target sources)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${support_target} ${libs} GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ${GVX_TEST_DEFINITIONS})
  target_compile_options(${target} PRIVATE -pthread ${GVX_TEST_OPTIMIZE})
  target_precompile_headers(${target} REUSE_FROM gvx_test_pch)
  list(LENGTH sources files)
  set(count "${shards}")
  if(NOT count)
    math(EXPR count "(${files} + 4) / 5")
  endif()
  # Tests never show windows on the developer's screen (the headless display), and each CTest
  # entry has its own settings, desktop data folder, running-copy slots and temporary folder, so
  # that entries running side by side, or a copy of the program the developer has open, never
  # count as each other's copies or meet in each other's temporary files (an import's TEMP.GVX).
  foreach(shard RANGE 1 ${count})
    if(count EQUAL 1)
      set(test ${target})
    else()
      set(test ${target}.${shard})
    endif()
    math(EXPR index "${shard} - 1")
    _gvx_test_dirs(home tmp ${test})
    add_test(NAME ${test} COMMAND ${target})
    if(DEFINED GVX_TEST_COST_${test})
      set_tests_properties(${test} PROPERTIES COST ${GVX_TEST_COST_${test}})
    endif()
    set_tests_properties(${test} PROPERTIES LABELS ${label} ENVIRONMENT
      "GENVORA_HOME=${home};GENVORA_DISPLAY=headless;XDG_RUNTIME_DIR=${home}/run;XDG_DATA_HOME=${home}/share;TMPDIR=${tmp};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# The product's libraries share one precompiled header of the standard headers most of their files
# include: a batch of eight files still parses them each time (about a tenth of a library's
# compile, up to half of a file compiled on its own). Its owner depends on nothing, so that every
# library may use it, and is compiled as they are. A library that has a precompiled header of its
# own (the tests' support libraries share the tests') keeps it; one that hides its symbols goes
# without.
function(_gvx_library_pch)
  set(source ${CMAKE_BINARY_DIR}/gvx_library_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The owner of the libraries' precompiled header.\n")
  add_library(gvx_library_pch OBJECT ${source})
  target_compile_options(gvx_library_pch PRIVATE -pthread)
  target_precompile_headers(gvx_library_pch PRIVATE <algorithm> <cstdio> <cstring> <map> <memory>
                            <string> <vector>)
  _gvx_targets(targets ${CMAKE_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$" OR
       target STREQUAL "gvx_library_pch")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    # A library that hides its symbols is compiled with other options than the header was.
    get_target_property(hidden ${target} CXX_VISIBILITY_PRESET)
    if(own OR reused OR hidden)
      continue()
    endif()
    # Some of them are threaded through what they link: all are compiled alike.
    target_compile_options(${target} PRIVATE -pthread)
    target_precompile_headers(${target} REUSE_FROM gvx_library_pch)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gvx_library_pch)

# gvx_sources(<var>): the .cpp files of the calling folder, so that adding a topic file does not
# mean editing the build.
macro(gvx_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/unity.cmake)

# gvx_fuzz_target(<name> SOURCE <file> LIBS <targets...> LABEL <label> SECONDS <n> MAX_LEN <n>
#                 [DEFINITIONS <defs...>])
# A libFuzzer target over code that needs the project's own libraries, run for a bounded time as
# one of the folder's tests, with its seeds in the folder's fuzz/corpus (only read; new inputs go
# to the build folder). With clang it is built through -fsanitize=fuzzer; with another compiler
# it links the libFuzzer runtime of an installed clang and is guided by the comparisons of the
# target itself. Without either it is left out, and the configure step says so.
function(gvx_fuzz_target name)
  cmake_parse_arguments(F "" "SOURCE;LABEL;SECONDS;MAX_LEN" "LIBS;DEFINITIONS" ${ARGN})
  find_program(GVX_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  set(compile "")
  set(link "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(compile -fsanitize=fuzzer)
    set(link -fsanitize=fuzzer)
  elseif(GVX_FUZZ_CXX AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    execute_process(COMMAND ${GVX_FUZZ_CXX} --print-runtime-dir OUTPUT_VARIABLE runtime_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(runtime ${runtime_dir}/libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a)
    if(EXISTS ${runtime})
      set(compile -fsanitize-coverage=trace-cmp)
      set(link ${runtime})
    endif()
  endif()
  if(NOT link)
    message(STATUS "${name}: no libFuzzer runtime, the fuzz target is left out")
    return()
  endif()
  add_executable(${name} ${F_SOURCE})
  target_compile_options(${name} PRIVATE ${compile})
  if(F_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS} ${link})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  file(MAKE_DIRECTORY ${dir}/corpus)
  _gvx_test_dirs(home tmp ${name})
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${F_SECONDS} -max_len=${F_MAX_LEN} -timeout=10
                   -use_value_profile=1 -rss_limit_mb=2048 -artifact_prefix=${dir}/
                   ${dir}/corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
  set_tests_properties(${name} PROPERTIES LABELS ${F_LABEL} TIMEOUT 120
    ENVIRONMENT "GENVORA_HOME=${home};GENVORA_DISPLAY=headless;XDG_RUNTIME_DIR=${home}/run;TMPDIR=${tmp}")
endfunction()

# gvx_clang_fuzzer(<target> OUTPUT <program> SOURCES <files...> [LINK <flags...>])
# A libFuzzer program over code that needs only its own few sources (the storage, the codec, the
# block-compressed reader), compiled by a clang++ that links -fsanitize=fuzzer apart from the rest
# of the build, whichever compiler builds the project. Each source has a compile command of its
# own, so that they run side by side (as one command they made one of the longest steps of a
# build) and an edit recompiles one file; line tables only, as in the test build, keep sanitizer
# reports naming function, file and line. Without such a clang++ no <target> is made: the caller
# checks `if(TARGET <target>)` before adding its test. LINK names system libraries the sources
# call (the picture readers' -ljpeg ...).
function(gvx_clang_fuzzer target)
  cmake_parse_arguments(F "" "OUTPUT" "SOURCES;LINK" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(cxx ${CMAKE_CXX_COMPILER})
  else()
    find_program(GVX_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
    set(cxx ${GVX_FUZZ_CXX})
  endif()
  if(NOT cxx)
    return()
  endif()
  set(sanitize -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  if(NOT DEFINED GVX_CLANG_FUZZER_WORKS)
    set(probe ${CMAKE_BINARY_DIR}/clang_fuzzer_probe)
    file(WRITE ${probe}.cpp
         "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput("
         "const std::uint8_t*, std::size_t) { return 0; }\n")
    execute_process(COMMAND ${cxx} ${sanitize} ${probe}.cpp -o ${probe}
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(GVX_CLANG_FUZZER_WORKS ON CACHE INTERNAL "clang++ links libFuzzer programs")
    else()
      set(GVX_CLANG_FUZZER_WORKS OFF CACHE INTERNAL "clang++ links libFuzzer programs")
    endif()
  endif()
  if(NOT GVX_CLANG_FUZZER_WORKS)
    return()
  endif()
  # The build's compiler cache serves these compiles too.
  set(launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  # Every fuzz program compiles its sources with the same command, and several read the same
  # platform files (the storage under the picture readers, the block reader and its own fuzzer):
  # each source is compiled once for all of them, by the folder of the first program to name it.
  set(objects_dir ${CMAKE_BINARY_DIR}/clang_fuzzer_objects)
  set(objects "")
  set(owners "")
  foreach(src IN LISTS F_SOURCES)
    cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
    string(MAKE_C_IDENTIFIER ${rel} id)
    set(object ${objects_dir}/${id}.o)
    list(APPEND objects ${object})
    get_property(owner GLOBAL PROPERTY GVX_CLANG_FUZZER_OBJECT_${id})
    if(owner)
      list(APPEND owners ${owner})
      continue()
    endif()
    set_property(GLOBAL PROPERTY GVX_CLANG_FUZZER_OBJECT_${id} ${target})
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${launcher} ${cxx} -std=c++20 -O1 -gline-tables-only ${sanitize} -I${CMAKE_SOURCE_DIR}
              -MD -MF ${object}.d -c ${src} -o ${object}
      DEPENDS ${src}
      DEPFILE ${object}.d
      COMMENT "Compiling ${rel} for the fuzz programs with ${cxx}"
      VERBATIM)
  endforeach()
  get_filename_component(out_dir ${F_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${F_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${cxx} ${sanitize} ${objects} ${F_LINK} -o ${F_OUTPUT}
    DEPENDS ${objects}
    COMMENT "Linking the fuzz target ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${F_OUTPUT})
  # An object compiled by another folder's rule is made before this program links.
  list(REMOVE_DUPLICATES owners)
  foreach(owner IN LISTS owners)
    add_dependencies(${target} ${owner})
  endforeach()
endfunction()
