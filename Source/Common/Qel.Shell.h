#pragma once

#include <functional>

#include <QString>

// Opens a document, folder or address with the desktop's default handler; false for an empty
// text or when the desktop refuses.
bool ShellOpen(const QString &ATarget);
// A web address in the default browser.
bool OpenURL(const QString &AUrl);

namespace qel {
// The opener behind ShellOpen. The non-visual library starts "xdg-open" with the target as its
// one argument; the UI layer installs the desktop services, tests install a recorder.
using TShellOpenHandler = std::function<bool(const QString &ATarget)>;
void SetShellOpenHandler(TShellOpenHandler AHandler);
} // namespace qel
