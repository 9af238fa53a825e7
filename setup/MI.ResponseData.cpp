#include "MI.ResponseData.h"

#include <QStringList>

#include "Qel.FMX.DialogService.h"
#include "Qel.UITypes.h"

namespace {
TResponseData::TMessageHandler &MessageHandler()
{
    static TResponseData::TMessageHandler handler;
    return handler;
}

TResponseResultType ResultOf(const QString &AWord)
{
    // The word is compared as the maker writes it: ASCII, whatever the user's locale.
    const QString word = AWord.trimmed().toLower();
    if (word == QLatin1String("success"))
        return TResponseResultType::rrtSuccess;
    if (word == QLatin1String("error"))
        return TResponseResultType::rrtError;
    if (word == QLatin1String("error_limit"))
        return TResponseResultType::rrtErrorLimit;
    return TResponseResultType::rrtUnknow;
}
} // namespace

void TResponseData::SetMessageHandler(TMessageHandler AHandler)
{
    MessageHandler() = std::move(AHandler);
}

TResponseData::TResponseData(const QString &ARawData) : FRawData(ARawData)
{
    Parse();
}

void TResponseData::Parse()
{
    QStringList fields;
    QString rest = FRawData + QLatin1Char('|');
    while (!rest.trimmed().isEmpty() && fields.size() < KMaxFields) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        fields.append(rest.left(bar));
        rest.remove(0, bar + 1);
    }
    auto field = [&fields](int AIndex) {
        return AIndex < fields.size() ? fields.at(AIndex) : QString();
    };
    FResponseResultStr = field(0).trimmed().toLower();
    FResponseResult = ResultOf(field(0));
    if (IsError())
        FErrorText = field(1);
    else if (IsSuccess()) {
        FValue = field(1);
        FDownloadLink = field(2);
        const QString message = field(3).trimmed();
        if (!message.isEmpty()) {
            if (MessageHandler())
                MessageHandler()(message);
            else
                qel::ShowMessage(message);
        }
    }
}
