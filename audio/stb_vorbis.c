// The decoder's implementation, built once; everyone else includes the header part only.
#include <stb_vorbis.h>
