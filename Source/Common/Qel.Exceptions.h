#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// Base of every exception the library and the program raise: a message and the class name
// the log prints ("Exception <class> message: <text>").
class EQelException : public std::exception
{
public:
    explicit EQelException(const QString &AMessage) : FMessage(AMessage), FUtf8(AMessage.toUtf8())
    {
    }

    const QString &Message() const { return FMessage; }
    virtual QString ClassName() const { return QStringLiteral("EQelException"); }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares an exception class EName derived from EBase with its own class name.
#define QEL_DECLARE_EXCEPTION(EName, EBase)                                                        \
    class EName : public EBase                                                                     \
    {                                                                                              \
    public:                                                                                        \
        using EBase::EBase;                                                                        \
        QString ClassName() const override { return QStringLiteral(#EName); }                      \
    }
