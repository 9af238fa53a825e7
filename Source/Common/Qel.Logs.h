#pragma once

#include <exception>

#include <QString>
#include <QVariantList>

// Static logging entry points; each call becomes one entry for the registered logging service.
class Log final
{
public:
    static void d(const QString &AMsg);
    static void d(const QString &AFmt, const QVariantList &AArgs);
    static void i(const QString &AMsg);
    static void i(const QString &AFmt, const QVariantList &AArgs);
    static void w(const QString &AMsg);
    static void w(const QString &AFmt, const QVariantList &AArgs);
    static void e(const QString &AMsg);
    static void e(const QString &AFmt, const QVariantList &AArgs);
    static void Exception(const std::exception &E, const QString &AMethodName = QString());
};
