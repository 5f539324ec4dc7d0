#include "engine/ui/UiModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installUi(Runtime& runtime) { (void)runtime; }

}  // namespace eng
