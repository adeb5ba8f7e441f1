#pragma once
namespace mv {
// Start-up of the list module, in its place in the program's start-up order.
void ListsInit();
}  // namespace mv
