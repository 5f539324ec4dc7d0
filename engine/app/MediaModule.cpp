#include "engine/app/MediaModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installMedia(Runtime& runtime) { (void)runtime; }

}  // namespace eng
