#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.Messaging.h"

// The named arguments of a refresh: (name, value) pairs, possibly empty.
using TModelArgs = std::vector<std::pair<QString, QVariant>>;

// Base of every model: a listener list with a refresh operation.
class TModelAbstract : public TQelMessageListener
{
public:
    TModelAbstract();
    ~TModelAbstract() override;

    void Refresh();
    void Refresh(const TModelArgs &Args);

protected:
    virtual void DoRefresh(const TModelArgs &Args) = 0;
};

// Reads named arguments of a refresh call. Names compare case-sensitively; the first pair with
// the name whose value has the requested type wins (a pair of the right name whose value does
// not convert is skipped). Conversions are strict: a text never reads as a number or a Boolean,
// a number never as a text.
class TModelParams final
{
public:
    static bool ParseArgsValue(const TModelArgs &Args, const QString &AKey, bool &AValue);
    static bool ParseArgsValue(const TModelArgs &Args, const QString &AKey, int &AValue);
    static bool ParseArgsValue(const TModelArgs &Args, const QString &AKey, QString &AValue);
    // A list of texts: a QStringList, or a QVariantList whose items are all texts.
    static bool ParseArgsValue(const TModelArgs &Args, const QString &AKey, QStringList &AValue);
    // The text form; empty when no pair fits.
    static QString ParseArgsValue(const TModelArgs &Args, const QString &AKey);
};
