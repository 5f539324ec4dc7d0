#include "engine/input/InputModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installInput(Runtime& runtime) { (void)runtime; }

}  // namespace eng
