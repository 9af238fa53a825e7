#pragma once

#include <QString>
#include <QStringList>

// The decoded bytes read as UTF-8; bytes that are not valid UTF-8 are read as Windows-1252.
QString DecodeTextBase64(const QString &ABase64);

// A request to the maker's update service: the address to ask and the parser of its reply.
class TUpdateServiceRequest
{
public:
    TUpdateServiceRequest() = default;
    virtual ~TUpdateServiceRequest() = default;
    Q_DISABLE_COPY_MOVE(TUpdateServiceRequest)

    virtual QString RequestURL() = 0;
    // False for a reply that is empty after trimming, else the parser's verdict.
    bool ParseResult(const QString &AText);

    QString ProductCode() const { return FProductCode; }
    void SetProductCode(const QString &AValue) { FProductCode = AValue; }
    // The program's own version when none is set.
    QString ProductVersion();
    void SetProductVersion(const QString &AValue) { FProductVersion = AValue; }
    QStringList ExtraParams() const { return FExtraParams; }
    void SetExtraParams(const QStringList &AValue) { FExtraParams = AValue; }

protected:
    virtual bool DoParseResult(const QString &AText) = 0;

private:
    QString FProductCode;
    QString FProductVersion;
    QStringList FExtraParams;
};

struct TUpdateCheckResponse
{
    bool IsNewVersion = false;
    QString NewVersion; // the version field as the service sent it
    QString Hash;
    QString ReleaseNote;

    void Clear() { *this = TUpdateCheckResponse(); }
};

// The "check_new_version" request. Its reply is one line "flag|...|...|version|hash|note".
class TUpdateCheckRequest final : public TUpdateServiceRequest
{
public:
    QString RequestURL() override;
    const TUpdateCheckResponse &Response() const { return FResponse; }

protected:
    bool DoParseResult(const QString &AText) override;

private:
    TUpdateCheckResponse FResponse;
};

namespace qel {
// Splits as a non-strict delimited list: the delimiter, blanks and control characters all end a
// field; a double quote groups a field (a doubled quote inside stands for one); a zero
// character ends the text. Fields are trimmed and empty ones dropped.
QStringList SplitLooseDelimited(const QString &AText, QChar ADelimiter);
} // namespace qel
