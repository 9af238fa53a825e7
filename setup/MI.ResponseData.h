#pragma once

#include <functional>

#include <QString>

// The result word of one of the maker's one-line replies.
enum class TResponseResultType
{
    rrtUnknow = 0,
    rrtSuccess = 1,
    rrtError = 2,
    rrtErrorLimit = 3
};

// One reply of the maker's endpoints: up to four fields separated by "|" (result word, value,
// link, message), parsed when it is made.
class TResponseData final
{
public:
    static constexpr int KMaxFields = 4;
    // Shows the message field of a success reply; the program's message dialog by default.
    using TMessageHandler = std::function<void(const QString &AMessage)>;
    static void SetMessageHandler(TMessageHandler AHandler);

    explicit TResponseData(const QString &ARawData);

    TResponseResultType ResponseResult() const { return FResponseResult; }
    bool IsSuccess() const { return FResponseResult == TResponseResultType::rrtSuccess; }
    bool IsError() const
    {
        return FResponseResult == TResponseResultType::rrtError ||
               FResponseResult == TResponseResultType::rrtErrorLimit;
    }
    bool IsUnknow() const { return FResponseResult == TResponseResultType::rrtUnknow; }
    QString RawData() const { return FRawData; }
    QString ResponseResultStr() const { return FResponseResultStr; }
    QString Value() const { return FValue; }
    QString DownloadLink() const { return FDownloadLink; }
    QString ErrorText() const { return FErrorText; }

private:
    void Parse();

    QString FRawData;
    QString FResponseResultStr;
    TResponseResultType FResponseResult = TResponseResultType::rrtUnknow;
    QString FValue;
    QString FDownloadLink;
    QString FErrorText;
};
