#pragma once

namespace qel {
// Registers the classes of the styled controls base (style book, styled control, menu bar)
// and the markup labels.
void RegisterFMXClasses();
// Registers every class of the controls library and the bind links' control adapters, in
// start-up order (the programs and the gallery call this one).
void RegisterLibraryClasses();
} // namespace qel
