#pragma once

#include <QString>

class QIODevice;

// One-call GET helpers; they never raise: a failure is logged and gives the empty result.
class THTTP final
{
public:
    // The reply body decoded by its character set, whatever the status; empty on failure.
    static QString Get(const QString &AURL);
    // Writes the reply body into AStream; true when the status is a success.
    static bool DownloadFile(const QString &AURL, QIODevice *AStream);
};
