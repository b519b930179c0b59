# Composed GLSL programs. A program's source is "#version 430", its parameter block, the shared
# units of its unit set (shaders/units/, in the order below) and its own text, joined at build
# time by tools/shader_compose and compiled into the program with demo_embed.

# The shared units, shaders/units/<name>.glsl. Unit i of this list is source string
# DEMO_FIRST_UNIT_STRING + i of a composed program: the number that driver messages give for it.
# Append new units at the end, so that the numbers of the others stay.
set(DEMO_SHADER_UNITS
    post_head         # res, tc, time of the post passes
    scene_outputs     # outputs and res, time of the scene programs
    common            # constants, scalar functions, curves, colours
    noise             # hash, rand, value and simplex noise
    quat_rotate       # quaternion rotation
    camera            # view rays, shake, pixel footprint
    sdf_domain        # p* domain operators
    sdf_combine       # op* distance combinations
    sdf_material      # material records and tagged unions
    sdf_primitives    # f* distance functions
    beleuchtungskram  # lighting and background sky
    marchingloopkram  # ray marching and the scene driver
    aman              # the voxel figure of the 3-D scenes
)
set(DEMO_FIRST_UNIT_STRING 10)

# Unit sets: which shared units a program carries, in this order, after its parameter block.
set(DEMO_SHADER_UNIT_SETS scene title sky ao lens_grade post none)
set(DEMO_SHADER_UNITS_scene
    scene_outputs quat_rotate noise camera common sdf_domain sdf_combine sdf_material sdf_primitives
    beleuchtungskram marchingloopkram aman)
set(DEMO_SHADER_UNITS_title scene_outputs)
set(DEMO_SHADER_UNITS_sky noise)
set(DEMO_SHADER_UNITS_ao post_head noise quat_rotate camera common)
set(DEMO_SHADER_UNITS_lens_grade post_head common noise quat_rotate sdf_domain)
set(DEMO_SHADER_UNITS_post post_head common)
set(DEMO_SHADER_UNITS_none "")

# The same table for C++ (shaders/units.h includes it): the composer, the diagnostics and the
# tests read the units, their numbers and the sets from here.
function(demo_write_unit_table)
  set(units "")
  set(number ${DEMO_FIRST_UNIT_STRING})
  foreach(u IN LISTS DEMO_SHADER_UNITS)
    string(APPEND units "    {${number}, \"${u}\"},\n")
    math(EXPR number "${number} + 1")
  endforeach()
  set(sets "")
  set(lists "")
  foreach(set IN LISTS DEMO_SHADER_UNIT_SETS)
    set(names "")
    foreach(u IN LISTS DEMO_SHADER_UNITS_${set})
      if(NOT u IN_LIST DEMO_SHADER_UNITS)
        message(FATAL_ERROR "Unit set '${set}' names '${u}', which is not in DEMO_SHADER_UNITS (cmake/Shaders.cmake).")
      endif()
      string(APPEND names "\"${u}\", ")
    endforeach()
    list(LENGTH DEMO_SHADER_UNITS_${set} count)
    if(count EQUAL 0)
      string(APPEND sets "    {\"${set}\", {}},\n")
    else()
      string(APPEND lists "inline constexpr std::string_view UnitsOf_${set}[] = {${names}};\n")
      string(APPEND sets "    {\"${set}\", UnitsOf_${set}},\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/generated/shaders/unit_table.h" CONTENT
"// Generated from cmake/Shaders.cmake; edit the table there.
#pragma once

namespace shader_units {

inline constexpr Unit Units[] = {
${units}};

${lists}
inline constexpr UnitSet UnitSets[] = {
${sets}};

}  // namespace shader_units
")
endfunction()
demo_write_unit_table()

# The web build (emscripten) embeds each program translated for WebGL2 (GLSL ES 3.00): through
# SPIR-V with glslangValidator, back to GLSL ES with spirv-cross, and the engine's uniform
# locations and texture units written back by tools/web_shader/web_shader_fixup.
if(EMSCRIPTEN)
  find_program(DEMO_GLSLANG glslangValidator)
  find_program(DEMO_SPIRV_CROSS spirv-cross)
  if(NOT DEMO_GLSLANG OR NOT DEMO_SPIRV_CROSS)
    message(FATAL_ERROR "The web build translates the shaders with glslangValidator and spirv-cross; "
                        "Debian: apt-get install glslang-tools spirv-cross")
  endif()
endif()

# demo_web_shader(<source> <stage> <out variable>): the command that translates one program for
# WebGL2; <out variable> receives the translated file's path.
function(demo_web_shader source stage out_var)
  set(out "${source}.web")
  file(RELATIVE_PATH rel "${CMAKE_BINARY_DIR}" "${source}")
  if(rel MATCHES "^\\.\\.")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${DEMO_GLSLANG}" -G -S ${stage} -o "${out}.spv" "${source}"
    COMMAND "${DEMO_SPIRV_CROSS}" --es --version 310 "${out}.spv" --output "${out}.es310"
    COMMAND "${DEMO_SPIRV_CROSS}" --es --version 300 "${out}.spv" --output "${out}.es300"
    COMMAND web_shader_fixup "${out}.es310" "${out}.es300" "${out}"
    DEPENDS "${source}" web_shader_fixup
    COMMENT "Translating ${rel} for WebGL2"
    VERBATIM)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# demo_compose_shaders(<target> NAMESPACE <ns> [TIMELINE <file>]
#                      PROGRAMS <symbol> <unit set> <program text> ...)
# Composes each program and embeds the results as <ns>::<symbol> in "embedded/<target>.h".
# The parameter block is written by the timeline compiler from DEMO_TIMELINE_SOURCE (or the
# TIMELINE given), holding the parameters that the program's units and text name; that step also
# refuses declarations that disagree with the timeline or with shaders/uniform_locations.h.
function(demo_compose_shaders target)
  cmake_parse_arguments(C "" "NAMESPACE;TIMELINE" "PROGRAMS" ${ARGN})
  list(LENGTH C_PROGRAMS count)
  math(EXPR rest "${count} % 3")
  if(count EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "demo_compose_shaders(${target}): PROGRAMS takes triples <symbol> <unit set> <program text>.")
  endif()
  set(timeline "${DEMO_TIMELINE_SOURCE}")
  if(C_TIMELINE)
    get_filename_component(timeline "${C_TIMELINE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()

  set(files "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET C_PROGRAMS ${i} symbol)
    list(GET C_PROGRAMS ${j} set)
    list(GET C_PROGRAMS ${k} text)
    if(NOT DEFINED DEMO_SHADER_UNITS_${set})
      message(FATAL_ERROR "demo_compose_shaders(${target}): '${set}' is no unit set; see cmake/Shaders.cmake.")
    endif()
    if(NOT IS_ABSOLUTE "${text}")
      set(text "${CMAKE_CURRENT_SOURCE_DIR}/${text}")
    endif()
    set(units "")
    foreach(u IN LISTS DEMO_SHADER_UNITS_${set})
      list(APPEND units "${PROJECT_SOURCE_DIR}/shaders/units/${u}.glsl")
    endforeach()

    # Texts written by the build (from a shared text) are named relative to the build folder.
    cmake_path(IS_PREFIX CMAKE_CURRENT_BINARY_DIR "${text}" NORMALIZE generated_text)
    if(generated_text)
      file(RELATIVE_PATH rel "${CMAKE_CURRENT_BINARY_DIR}" "${text}")
    else()
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${text}")
    endif()
    set(out "${CMAKE_CURRENT_BINARY_DIR}/composed/${rel}")
    get_filename_component(out_dir "${out}" DIRECTORY)

    set(block "${out}.parameters.glsl")
    add_custom_command(
      OUTPUT "${block}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND timeline-compiler block "${timeline}" "${block}" ${units} "${text}"
      DEPENDS timeline-compiler "${timeline}" ${units} "${text}"
      COMMENT "Parameter block of ${rel}"
      VERBATIM)

    add_custom_command(
      OUTPUT "${out}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND shader_compose "${out}" "${block}" ${units} "${text}"
      DEPENDS shader_compose "${block}" ${units} "${text}"
      COMMENT "Composing ${rel}"
      VERBATIM)
    if(EMSCRIPTEN)
      demo_web_shader("${out}" frag out)
    endif()
    list(APPEND files "${symbol}=${out}")
    # The same recipe for programs that recompose themselves at run time (studio/).
    set_property(GLOBAL APPEND PROPERTY DEMO_COMPOSED_PROGRAMS "${C_NAMESPACE}>${symbol}>${set}>${text}")
  endforeach()
  demo_embed(${target} NAMESPACE ${C_NAMESPACE} FILES ${files})
endfunction()
