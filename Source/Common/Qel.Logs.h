#pragma once

#include <exception>
#include <typeinfo>

#include <QString>
#include <QVariantList>

#include "Qel.SysUtils.h"

// Static logging entry points, callable from any thread; each call becomes one entry for the
// logging service registered in TQelServices. Without a service nothing is formatted or written.
// The (fmt, args) forms format with Format() and raise EConvertError on a mismatch; with an
// empty argument list the text is taken as it is.
class Log final
{
public:
    static constexpr TLogLevel LevelDebug = 1;
    static constexpr TLogLevel LevelInfo = 2;
    static constexpr TLogLevel LevelWarning = 3;
    static constexpr TLogLevel LevelError = 4;
    static constexpr TLogLevel LevelException = 5;

    static void d(const QString &AMsg);
    static void d(const QString &AFmt, const QVariantList &AArgs);
    // "%s (%s.%s): %s" with tag, ObjToString of the instance, method and message.
    template <class T>
    static void d(const QString &ATag, const T *AInstance, const QString &AMethod,
                  const QString &AMsg)
    {
        Tagged(ATag, ObjToString(AInstance), AMethod, AMsg);
    }
    template <class T> static void d(const QString &ATag, const T *AInstance, const QString &AMsg)
    {
        Tagged(ATag, ObjToString(AInstance), QString(), AMsg);
    }
    static void i(const QString &AMsg);
    static void i(const QString &AFmt, const QVariantList &AArgs);
    static void w(const QString &AMsg);
    static void w(const QString &AFmt, const QVariantList &AArgs);
    static void e(const QString &AMsg);
    static void e(const QString &AFmt, const QVariantList &AArgs);
    // "%d:%d:%d %s": minute, second, millisecond and the message, at debug level.
    static void TimeStamp(const QString &AMsg);
    // "Exception <class> message: <text>", with " [<method>]" appended when a method is given.
    static void Exception(const std::exception &E, const QString &AMethodName = QString());
    // Writes at any level (the file logger gives levels outside 1..5 no tag).
    static void Write(TLogLevel ALevel, const QString &AMsg);

    // "Nil", or "%s@%8x)" with the class name and the address.
    template <class T> static QString ObjToString(const T *AInstance)
    {
        if (!AInstance)
            return QStringLiteral("Nil");
        return ObjToString(qel::ClassNameOf(*AInstance), static_cast<const void *>(AInstance));
    }
    static QString ObjToString(const QString &AClassName, const void *AAddress);

    // The unit's finalisation: releases the logging service that Log kept. Log keeps the first
    // service it finds, so entries written after the core removed it still reach the file.
    static void Finalize();

private:
    static void Tagged(const QString &ATag, const QString &AObject, const QString &AMethod,
                       const QString &AMsg);
};

namespace qel {
// Developer trace: "<class>.<method>: <message>" (or "<class>: <message>") written straight to
// standard error, never through Qt's message handler, so it never reaches the log file.
void HLog(const QString &AClassName, const QString &AMethodName, const QString &AMsg);
} // namespace qel
