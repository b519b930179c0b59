# Content compilers run on the build machine. A native build builds them here; a cross build
# (MinGW) takes them from a native build tree named by DEMO_HOST_TOOLS, which must hold
# host-tools.cmake (written by every native build).
if(CMAKE_CROSSCOMPILING)
  set(DEMO_HOST_TOOLS "" CACHE PATH "Build tree of a native build that provides the content tools")
  if(NOT DEMO_HOST_TOOLS OR NOT EXISTS "${DEMO_HOST_TOOLS}/host-tools.cmake")
    message(FATAL_ERROR "A cross build needs the content tools of a native build: configure and build "
                        "one first, then pass -DDEMO_HOST_TOOLS=<its build directory>.")
  endif()
  include("${DEMO_HOST_TOOLS}/host-tools.cmake")
endif()

# demo_host_tool(<target> <sources>...) builds a tool natively and exports it for cross builds.
function(demo_host_tool name)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE demo_warnings)
  set_property(GLOBAL APPEND PROPERTY DEMO_HOST_TOOL_TARGETS ${name})
endfunction()

function(demo_write_host_tools_file)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  get_property(tools GLOBAL PROPERTY DEMO_HOST_TOOL_TARGETS)
  set(text "")
  foreach(t IN LISTS tools)
    string(APPEND text "if(NOT TARGET ${t})\n  add_executable(${t} IMPORTED)\n  set_target_properties(${t} PROPERTIES IMPORTED_LOCATION \"$<TARGET_FILE:${t}>\")\nendif()\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/host-tools.cmake" CONTENT "${text}")
  # All of them at once, for a cross build to take (scripts/web.sh).
  add_custom_target(demo_host_tools DEPENDS ${tools})
endfunction()
