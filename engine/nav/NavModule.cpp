#include "engine/nav/NavModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installNavigation(Runtime& runtime) { (void)runtime; }

}  // namespace eng
