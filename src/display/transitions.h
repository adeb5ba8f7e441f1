#pragma once
namespace mv {
// Start-up of this service, in its place in the program's start-up order.
void TransitionsInit();
}  // namespace mv
