# Batched compiles (GVX_UNITY): each target's files are compiled eight at a time, one compiler run
# for the batch. A file whose file-local helpers share a name with another file's of the same
# target (a `state(HWND)` in two anonymous namespaces, say) cannot join a batch: unity_apart.txt
# beside this file lists such files, one a line, and they are compiled on their own. An entry
# names the end of a path, so that a file name alone still matches after its file moves. A batch
# that fails with "redefinition of", "ambiguating new declaration" or "is ambiguous" names the
# file to add there (for an error in a header: the file of the note's other candidate). A build
# configured with -DGVX_UNITY=ON -DGVX_UNITY_BATCH=0 compiles each target as one batch and so shows
# every such clash at once.

# _gvx_targets(<var> <dir>): the targets of <dir> and of every folder under it.
function(_gvx_targets var dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _gvx_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

function(_gvx_unity_apart)
  # A file added to the list takes effect at the next build, as an edit of a CMakeLists.txt does.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/cmake/unity_apart.txt)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity_apart.txt lines)
  set(apart "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      string(REPLACE "." "\\." line "${line}")
      list(APPEND apart "/${line}$")
    endif()
  endforeach()
  _gvx_targets(targets ${CMAKE_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
      if(src MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      foreach(pattern IN LISTS apart)
        if(path MATCHES "${pattern}")
          set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                                      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
if(GVX_UNITY)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gvx_unity_apart)
endif()
