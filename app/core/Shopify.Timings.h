#pragma once

#include <vector>

#include <QString>

class QAbstractItemView;

namespace qel {
// Presses AKey ACount times in AView, each press with the events it leaves behind (paints,
// hand-overs to the main thread); the milliseconds each press took, in order.
std::vector<double> TimeKeyRun(QAbstractItemView *AView, int AKey, int ACount);
// One figure a line; false when the file cannot be written.
bool WriteKeyRun(const QString &APath, const std::vector<double> &ATimes);

// With QEL_KEY_RUN set to a file: once the products list shows a settled first page, Down 49
// times from its first row and the times into that file. Without it, nothing.
void TimeProductsKeysWhenAsked();

// With QEL_BROWSE_RUN set to a file: once the products list shows a settled first page,
// "browse start" on standard output, then Down once a second QEL_BROWSE_KEYS times (60 unless
// set), each timed until the variants of the new current product are shown; "browse end" and
// those milliseconds, one a line, into that file. Without it, nothing.
void TimeBrowsingWhenAsked();

// With QEL_TELL_FIRST_ROWS set, the products grid's first paint of three rows or more writes
// "first rows" to standard output, so that a benchmark can time the start to rows on the
// screen. Without it, nothing.
void TellFirstRowsWhenAsked();
} // namespace qel
