# demo_embed(<target> NAMESPACE <ns> FILES <symbol>=<path> ...)
# Compiles each file into the program as constant data: <ns>::<symbol> is an EmbeddedFile
# (bytes, size, and a NUL after the last byte so text files can be used as C strings).
# The header is "embedded/<target>.h". The bytes are assembled in with .incbin, which no compiler
# depfile lists, so the object depends on the files here.
function(demo_embed target)
  cmake_parse_arguments(E "" "NAMESPACE" "FILES" ${ARGN})
  set(out_dir "${CMAKE_BINARY_DIR}/generated/embedded")
  set(cpp "${out_dir}/${target}.cpp")
  set(hdr "${out_dir}/${target}.h")
  set(args "")
  set(deps "")
  foreach(entry IN LISTS E_FILES)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} sym)
    math(EXPR rest "${eq} + 1")
    string(SUBSTRING "${entry}" ${rest} -1 path)
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${CMAKE_CURRENT_SOURCE_DIR}/${path}")
    endif()
    list(APPEND deps "${path}")
    # Files of the source tree are named relative to it, so no build machine path ends up in the program.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
    if(in_tree)
      file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
    endif()
    list(APPEND args "${sym}=${path}")
  endforeach()
  add_custom_command(
    OUTPUT "${cpp}" "${hdr}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND embed "${E_NAMESPACE}" "${hdr}" "${cpp}" ${args}
    DEPENDS embed ${deps}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Embedding ${target}"
    VERBATIM)
  add_library(${target} STATIC "${cpp}" "${hdr}")
  set_source_files_properties("${cpp}" PROPERTIES OBJECT_DEPENDS "${deps}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/generated" "${PROJECT_SOURCE_DIR}")
endfunction()
