#pragma once
// OpenGL for the renderer: libepoxy's desktop OpenGL 3.3 core on the desktop, OpenGL ES 3.0
// (WebGL2) in the browser build. The renderer keeps to the subset both share.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
