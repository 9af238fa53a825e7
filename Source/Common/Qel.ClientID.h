#pragma once

#include <QString>

namespace qel {
// The analytics client identifier of a machine: the MD5 of its serial number salted with the
// maker's text, the same on every run of either program on that machine.
QString ClientIDOf(const QString &ASerialNumber);
} // namespace qel
