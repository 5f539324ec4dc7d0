#pragma once
namespace eng {
class Runtime;
// Registers every engine component class and adds every engine subsystem.
void installEngine(Runtime& runtime);
}  // namespace eng
