#pragma once
namespace mv {
// Start-up of the module runtime: unregistered names become fatal from here on.
void RuntimeInit();
}  // namespace mv
