#pragma once

#include <QString>

// True for the success statuses 200 to 299.
bool IsHttpSuccess(int AStatusCode);

// A current desktop browser's user agent, for services that classify their callers by it.
QString BuildBrowserUserAgent();

namespace qel {
// The Windows form of the browser user agent for the given system version.
QString BuildWindowsUserAgent(int AMajor, int AMinor, bool AWin64);
} // namespace qel
