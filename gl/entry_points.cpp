/*
 * Expands the one list DEMO_GL_ENTRY_POINTS three times, into null pointers, their names and the
 * code that fetches them, so the three cannot drift apart.
 */
#include "gl/gl.h"

namespace gl::entry {
#define DEMO_GL_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
DEMO_GL_ENTRY_POINTS(DEMO_GL_DEFINE_ENTRY_POINT)
#undef DEMO_GL_DEFINE_ENTRY_POINT
}  // namespace gl::entry

namespace gl {

#define DEMO_GL_ENTRY_POINT_NAME(type, name) #name,
const char* const EntryPointNames[] = {DEMO_GL_ENTRY_POINTS(DEMO_GL_ENTRY_POINT_NAME)};
#undef DEMO_GL_ENTRY_POINT_NAME
const int EntryPointCount = static_cast<int>(sizeof EntryPointNames / sizeof EntryPointNames[0]);

bool loadEntryPoints(GetProcAddress getProc, std::string& missing) {
    missing.clear();
// Loading goes on after a failure, so `missing` lists every absent function, separated by commas,
// and not just the first.
#define DEMO_GL_FETCH_ENTRY_POINT(type, name)                                \
    name = reinterpret_cast<type>(getProc(#name));                           \
    if (!name) missing += (missing.empty() ? "" : ", ") + std::string(#name);
    DEMO_GL_ENTRY_POINTS(DEMO_GL_FETCH_ENTRY_POINT)
#undef DEMO_GL_FETCH_ENTRY_POINT
    return missing.empty();
}

}  // namespace gl
