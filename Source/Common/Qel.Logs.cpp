#include "Qel.Logs.h"

#include <cstdio>

#include "Qel.Exceptions.h"

// Placeholder until the file logger exists: entries go to standard error.
namespace
{
void Write(int ALevel, const QString &AText)
{
    std::fprintf(stderr, "[%d] %s\n", ALevel, AText.toUtf8().constData());
}

QString Fill(const QString &AFmt, const QVariantList &AArgs)
{
    QString text = AFmt;
    for (const QVariant &arg : AArgs)
        text += QLatin1Char(' ') + arg.toString();
    return text;
}
} // namespace

void Log::d(const QString &AMsg) { Write(1, AMsg); }
void Log::d(const QString &AFmt, const QVariantList &AArgs) { Write(1, Fill(AFmt, AArgs)); }
void Log::i(const QString &AMsg) { Write(2, AMsg); }
void Log::i(const QString &AFmt, const QVariantList &AArgs) { Write(2, Fill(AFmt, AArgs)); }
void Log::w(const QString &AMsg) { Write(3, AMsg); }
void Log::w(const QString &AFmt, const QVariantList &AArgs) { Write(3, Fill(AFmt, AArgs)); }
void Log::e(const QString &AMsg) { Write(4, AMsg); }
void Log::e(const QString &AFmt, const QVariantList &AArgs) { Write(4, Fill(AFmt, AArgs)); }

void Log::Exception(const std::exception &E, const QString &AMethodName)
{
    Q_UNUSED(AMethodName);
    const auto *qel = dynamic_cast<const EQelException *>(&E);
    const QString className = qel ? qel->ClassName() : QStringLiteral("Exception");
    Write(5, QStringLiteral("Exception ") + className + QStringLiteral(" message: ") +
                 QString::fromUtf8(E.what()));
}
