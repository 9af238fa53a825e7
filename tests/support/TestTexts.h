#pragma once

#include <initializer_list>

#include <QString>
#include <QStringList>

namespace qel {
// A QStringList from narrow UTF-8 literals, for expected sequences in tests.
inline QStringList Texts(std::initializer_list<const char *> AItems)
{
    QStringList list;
    for (const char *item : AItems)
        list << QString::fromUtf8(item);
    return list;
}
} // namespace qel
