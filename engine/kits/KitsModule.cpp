#include "engine/kits/KitsModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installKits(Runtime& runtime) { (void)runtime; }

}  // namespace eng
