/*
 * Defines the pointers that the header declares and fills them in list order, stopping at the
 * first name not found; later ones keep their old value.
 */
#include "apps/window/GlApi.h"

namespace citygame::gl {

#define CITYGAME_GL_DEFINE(type, name) type name = nullptr;
CITYGAME_GL_FUNCTIONS(CITYGAME_GL_DEFINE)
#undef CITYGAME_GL_DEFINE

const char* load(void* (*getProc)(const char*)) {
#define CITYGAME_GL_LOAD(type, name)                                 \
  name = reinterpret_cast<type>(getProc("gl" #name));                \
  if (!name) return "gl" #name;
  CITYGAME_GL_FUNCTIONS(CITYGAME_GL_LOAD)
#undef CITYGAME_GL_LOAD
  return nullptr;
}

}  // namespace citygame::gl
