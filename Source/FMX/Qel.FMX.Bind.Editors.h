#pragma once

// The bind-link adapters of the library's own editors, registered with the control adapters
// of the bind links.
namespace qel {
void RegisterBindEditors();
} // namespace qel
