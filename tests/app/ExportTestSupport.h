/*
 * Gives export tests a notification centre that shows nothing and keeps the texts, and a parser
 * that turns CSV bytes into rows of fields. Every way of showing a toast ends in Record, which
 * appends under the same mutex that Texts() takes, so a test may read while other threads still
 * report. ParseCsv shares no state with it.
 */
#pragma once

#include <mutex>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "CaptureLog.h"
#include "Qel.Notification.h"
#include "Qel.SysUtils.h"

namespace qel::test {

// The toasts asked for, from any thread.
class TRecordingCenter final : public IQelNotificationCenter
{
public:
    std::unique_ptr<TQelNotification> CreateNotification() override
    {
        return std::make_unique<TQelNotification>();
    }
    void Show(TQelNotification *ANotification) override
    {
        Record(ANotification->Kind(), ANotification->Text());
    }
    // Cancelling removes nothing: a toast once shown stays in Texts().
    void Cancel(const QString &) override {}
    void CancelAll() override {}
    void ShowAlert(TMsgDlgType AKind, const QString &AText, const QString &, const QString &,
                   const QString &, bool) override
    {
        Record(AKind, AText);
    }
    void ShowError(const QString &AText, const QString &, const QString &, const QString &) override
    {
        Record(TMsgDlgType::mtError, QStringLiteral("error: ") + AText);
    }
    void ShowInfo(const QString &AText, const QString &, const QString &, const QString &) override
    {
        Record(TMsgDlgType::mtInformation, QStringLiteral("info: ") + AText);
    }
    void ShowWarning(const QString &AText, const QString &, const QString &,
                     const QString &) override
    {
        Record(TMsgDlgType::mtWarning, QStringLiteral("warning: ") + AText);
    }
    void ShowSuccess(const QString &AText, const QString &, const QString &,
                     const QString &) override
    {
        Record(TMsgDlgType::mtConfirmation, QStringLiteral("success: ") + AText);
    }

    // "info: text", "error: text", in order.
    QStringList Texts() const
    {
        // The returned copy is made before the lock is released, so later toasts don't change a
        // list the caller already holds.
        std::lock_guard lock(FLock);
        return FTexts;
    }

private:
    // The kind is not stored. It shows only in the prefix that ShowError, ShowInfo, ShowWarning
    // and ShowSuccess add; texts from Show and ShowAlert are kept bare.
    void Record(TMsgDlgType, const QString &AText)
    {
        std::lock_guard lock(FLock);
        FTexts << AText;
    }

    mutable std::mutex FLock;
    QStringList FTexts;
};

// The rows of an RFC 4180 text (a leading UTF-8 byte-order mark allowed): fields split at
// ADelimiter, quoted fields with doubled quotes and embedded line breaks, rows ended by CR LF.
inline QList<QStringList> ParseCsv(const QByteArray &AText, QChar ADelimiter = QLatin1Char(','))
{
    QString text = QString::fromUtf8(AText);
    if (text.startsWith(QChar(QChar::ByteOrderMark)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Stays true from the opening quote to the end of the field, so a field can be opened by a
    // quote only once.
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote is one quote of the value: "a""b" gives a"b.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ADelimiter) {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                   text.at(i + 1) == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no CR LF; a, gives two fields, the second empty. After a final CR
    // LF both are empty and no extra row is added.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace qel::test
