#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QDate>
#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUuid>
#include <QVariantList>

#include "Qel.Assert.h"
#include "Qel.Exceptions.h"

// The platform's standard error classes that the library raises.
QEL_DECLARE_EXCEPTION(EConvertError, EQelException);
QEL_DECLARE_EXCEPTION(EFormatConverter, EConvertError);
QEL_DECLARE_EXCEPTION(EArgumentException, EQelException);
QEL_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException);
QEL_DECLARE_EXCEPTION(EListError, EQelException);
QEL_DECLARE_EXCEPTION(EInOutError, EQelException);

// ---------------------------------------------------------------------------------------------
// Interfaces: an abstract class deriving virtually from IInterface, with a GUID declared by
// QEL_INTERFACE. Implementations are held by std::shared_ptr. Asking an IInterface for a GUID
// (qel::QueryInterface) is a dynamic_cast to the interface registered under that GUID.
class IInterface
{
public:
    virtual ~IInterface() = default;
};

namespace qel {
using TInterfaceCaster = std::function<bool(const IInterface *)>;
QUuid RegisterInterfaceCaster(const QString &AGuidText, TInterfaceCaster ACaster);
// True when AObject implements the interface registered under AGuid; false for a GUID whose
// interface type was never named (nothing can be known about it).
bool QueryInterface(const QUuid &AGuid, const IInterface *AObject);
// The registry text of a GUID: braces, upper-case hexadecimal.
QString GuidToString(const QUuid &AGuid);
// The class name of an object's dynamic type, demangled.
QString ClassNameOf(const std::type_info &AType);
template <class T> QString ClassNameOf(const T &AObject)
{
    return ClassNameOf(typeid(AObject));
}
} // namespace qel

// Inside an interface's class body: the static GUID, whose first use also teaches the registry
// how to ask an object for this interface.
#define QEL_INTERFACE(IName, GuidText)                                                             \
public:                                                                                            \
    static const QUuid &IID()                                                                      \
    {                                                                                              \
        static const QUuid id =                                                                    \
            qel::RegisterInterfaceCaster(QStringLiteral(GuidText), [](const IInterface *AObject) { \
                return dynamic_cast<const IName *>(AObject);                                       \
            });                                                                                    \
        return id;                                                                                 \
    }

// ---------------------------------------------------------------------------------------------
using TLogLevel = int;

// The service that Log hands its entries to (the file logger implements it).
class ILoggingService : public virtual IInterface
{
    QEL_INTERFACE(ILoggingService, "{764CF596-29D0-424C-967B-31060551DBB6}")
public:
    virtual void Log(const QString &AMessage, TLogLevel ALevel) = 0;
};

// String encryption of the secret fields of the settings file.
class ICryptor : public virtual IInterface
{
    QEL_INTERFACE(ICryptor, "{76020B4E-50F1-4CAF-87F3-439434AD085C}")
public:
    virtual QString EncryptString(const QString &AStr) = 0;
    virtual QString DecryptString(const QString &AStr) = 0;
};

// ---------------------------------------------------------------------------------------------
// Delphi-compatible formatting: "%" [index ":"] ["-"] [width] ["." prec] type, with the types
// d u x e f g n m p s, "*" for width/precision/index taken from the arguments and "%%".
// A mismatch raises EConvertError. Floating and currency types use "." and ",".
QString Format(const QString &AFormat, const QVariantList &AArgs);
// Format, or the pattern unchanged when formatting raises.
QString SafeFormat(const QString &AFormat, const QVariantList &AArgs);

// Text helpers
QString StrTrim(const QString &AText);
QString StrTrimChar(const QString &AText, QChar AChar);
QString StrTrimStartChars(const QString &AText, const QString &AChars);
bool StrIsEmpty(const QString &AText);
QString StrIfEmpty(const QString &AText, const QString &ADefault);
bool StrEquals(const QString &A, const QString &B);
int StrCompare(const QString &A, const QString &B, bool AIgnoreCase = false);
bool SamePath(const QString &A, const QString &B);
bool StrContains(const QString &AText, const QString &ASubText);
bool StrStartsWith(const QString &AText, const QString &APrefix, bool AIgnoreCase = false);
bool StrEndsWith(const QString &AText, const QString &ASuffix, bool AIgnoreCase = false);
bool StrInArray(const QString &AText, const QStringList &AArray, bool AIgnoreCase = false);
QString StrLower(const QString &AText);
QString StrUpper(const QString &AText);
QString StrLowerUnderscore(const QString &AText);
QString StrCapitalize(const QString &AText);
QString StrRemoveLeadingChar(const QString &AText, QChar AChar);
QString StrRemovePrefix(const QString &AText, const QString &APrefix, bool AIgnoreCase = false);
QString StrEnsureSuffix(const QString &AText, const QString &ASuffix, bool AIgnoreCase = false);
QString StrRemoveBOM(const QString &AText);
QString StrPadLeft(const QString &AText, int ALength, QChar AChar);
QString StrJoin(const QStringList &AArray, const QString &ASeparator);
QString StrJoinNonEmpty(const QString &A, const QString &ASeparator, const QString &B);
QString StrAddLine(const QString &A, const QString &B);
QStringList StrSplit(const QString &AText, const QString &ASeparators);
QList<QChar> StrToChars(const QString &AText);
QString ReplaceChar(const QString &AText, QChar AOld, QChar ANew);
QString ReplaceAll(const QString &AText, const QString &AOld, const QString &ANew);

enum class TReplaceFlag
{
    ReplaceAll = 1,
    IgnoreCase = 2
};
QString StrReplace(const QString &AText, const QString &AOld, const QString &ANew, int AFlags);
QString QuoteWith(const QString &AText, QChar AQuote);
QString QuotedText(const QString &AText);
QString RandomLetters(int ALength);
QString ToIdentifier(const QString &AText);
QString ExpandEnvironmentTokens(const QString &AText);
// ISO 8601 text to a date-time, in UTC or converted to local time; a text without zone is UTC.
// Unreadable text raises EConvertError.
QDateTime IsoTextToDateTime(const QString &AText, bool AReturnUTC = true);
bool AssignResult(bool &AVar, bool AValue);
QString UserDefaultLocaleName();
QRectF RectFromOriginSize(const QPointF &AOrigin, const QSizeF &ASize);
QSizeF GrowSize(const QSizeF &ASize, qreal ADeltaWidth, qreal ADeltaHeight);
// Developer trace channel: standard error, never the log file.
void DebugOutput(const QString &AText);

namespace qel {
// Case mapping of protocol texts (status enums, event names, keys in files): only A-Z and a-z
// change, whatever the user's locale (a Turkish "I" stays "i"). StrLower and StrUpper follow
// the locale, for what the merchant sees and types.
QString AsciiLower(const QString &AText);
QString AsciiUpper(const QString &AText);
} // namespace qel

// File and path helpers
QString ExtendedLengthPath(const QString &APath);
bool FileExistsLong(const QString &AFileName);
bool FileFolderExists(const QString &AFileName);
bool ForceFileFolder(const QString &AFileName);
bool DeleteFileLong(const QString &AFileName);
void CopyFileLong(const QString &ASource, const QString &ADest, bool AOverwrite);
qint64 FileSizeOf(const QString &AFileName);
// Where a damaged file is kept beside: the first of "NAME.bad", "NAME.1.bad", "NAME.2.bad", ...
// that nothing takes yet, nor any of its companion files (the name with each of ACompanions
// appended, e.g. "-wal"), so a copy never lands beside an older copy's leftovers (an earlier
// copy may hold the only record of something: it is never overwritten); empty when AMaxCopies
// are taken.
QString FreeDamagedName(const QString &AFileName, int AMaxCopies = 1000,
                        const QStringList &ACompanions = {});
bool TryFileCreationTime(const QString &AFileName, QDateTime &ATime);
QDateTime FileCreationTime(const QString &AFileName); // invalid when unreadable
bool IsFileFresh(const QString &AFileName, double ADays);
QString PathJoin(const QString &AFolder, const QString &AName);
QString FileNameWithoutExt(const QString &APath);
QString NormalizeExtension(const QString &AExt);
QString ExtensionMask(const QString &AExt);
QString ExpandPath(const QString &APath);

namespace qel {
// The long-path rule of Windows: "\\?\" in front of a path of 260 or more characters.
// ExtendedLengthPath applies it on Windows only; elsewhere paths stay as they are.
QString AddExtendedLengthPrefix(const QString &APath);
// Number texts shared by Format and the converters: thousands grouping, and the shortest of
// fixed and scientific with APrecision significant digits (trailing zeros dropped).
QString InsertThousandsSeparator(const QString &ADigits, QChar ASeparator);
QString GeneralFloatText(double AValue, int APrecision, QChar ADecimal, int AMinExpDigits);
} // namespace qel

// ---------------------------------------------------------------------------------------------
class TQelPath
{
public:
    static QString AppFileName();
    static QString AppFileNameOnly();
    static QString AppDir();
    static QString TempDir();
    static QString UserDocumentDir();

    // The program's data root with a trailing delimiter, created when missing: the folder
    // "AppData" beside the program when it exists (portable mode), else the per-user data folder
    // (~/.local/share) with the company and product folders below it.
    static QString DataRoot(const QString &ACompanyName, const QString &AProductName);
    // The same rule over given folders (no folder is created).
    static QString DataRootIn(const QString &AAppDir, const QString &AUserDataDir,
                              const QString &ACompanyName, const QString &AProductName);
    // Tests point the data root at a folder of their own; empty restores the rule.
    static void SetDataRootOverride(const QString &AFolder);
};

// ---------------------------------------------------------------------------------------------
struct TVersion
{
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;

    static TVersion Create(int AMajor, int AMinor, int ARelease, int ABuild);
    static TVersion Create(const QString &AVersion);
    static TVersion CreateFromFloat(double AVersion);
    static TVersion Empty() { return {}; }
    bool IsEmpty() const;
    static int Compare(const TVersion &A, const TVersion &B);
    QString ToString() const;
    // ELF files carry no version resource: the running program answers with its build version,
    // any other file with the empty version.
    static TVersion OfFile(const QString &AFileName);
    static TVersion OfApp();

    friend bool operator==(const TVersion &A, const TVersion &B) { return Compare(A, B) == 0; }
    friend bool operator!=(const TVersion &A, const TVersion &B) { return Compare(A, B) != 0; }
    friend bool operator<(const TVersion &A, const TVersion &B) { return Compare(A, B) < 0; }
    friend bool operator<=(const TVersion &A, const TVersion &B) { return Compare(A, B) <= 0; }
    friend bool operator>(const TVersion &A, const TVersion &B) { return Compare(A, B) > 0; }
    friend bool operator>=(const TVersion &A, const TVersion &B) { return Compare(A, B) >= 0; }
};

// ---------------------------------------------------------------------------------------------
// Counter wrapped round programmatic value changes so that change handlers stay quiet.
struct TSkipChange
{
    int FSkipChange = 0;

    static TSkipChange Create() { return {}; }
    void DisableUpdate() { ++FSkipChange; }
    void EnableUpdate()
    {
        if (FSkipChange > 0)
            --FSkipChange;
    }
    bool CanUpdate() const { return FSkipChange == 0; }
};

class TBitwise
{
public:
    static bool IsFlagSet(quint32 AValue, quint32 AFlag) { return (AValue & AFlag) == AFlag; }
    static quint32 SetFlag(quint32 AValue, quint32 AFlag) { return AValue | AFlag; }
    static quint32 UnSetFlag(quint32 AValue, quint32 AFlag) { return AValue & ~AFlag; }
    static bool IsBitSet(quint32 AValue, int ABit) { return IsFlagSet(AValue, Bit(ABit)); }
    static quint32 SetBit(quint32 AValue, int ABit) { return SetFlag(AValue, Bit(ABit)); }
    static quint32 UnSetBit(quint32 AValue, int ABit) { return UnSetFlag(AValue, Bit(ABit)); }

private:
    static quint32 Bit(int ABit) { return (ABit >= 0 && ABit < 32) ? (quint32(1) << ABit) : 0; }
};

// ---------------------------------------------------------------------------------------------
// The format settings a converter holds. Format texts use the Delphi letters (d m y h n s z,
// "/" for the date separator, ":" for the time separator).
struct TFormatSettings
{
    QString CurrencyString;
    int CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 1;  // 0 "($1)", 1 "-$1", others follow the positive form with "-"
    int CurrencyDecimals = 2;
    QChar ThousandSeparator; // null: none
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 50;

    // The user's locale settings.
    static TFormatSettings FromUserLocale();
    // The platform's invariant settings.
    static TFormatSettings Invariant();
};

// Delphi-style date-time formatting with the given settings.
QString FormatDateTime(const QString &AFormat, const QDateTime &AValue,
                       const TFormatSettings &ASettings);

class TFormatConverter
{
public:
    TFormatConverter();
    explicit TFormatConverter(const TFormatSettings &ASettings);
    virtual ~TFormatConverter() = default;

    const TFormatSettings &Settings() const { return FSettings; }

    virtual QString DateToStr(const QDate &AValue) const;
    virtual QString TimeToStr(const QTime &AValue) const;
    virtual QString DateTimeToStr(const QDateTime &AValue) const;
    virtual bool TryStrToDate(const QString &AText, QDate &AValue) const;
    virtual bool TryStrToTime(const QString &AText, QTime &AValue) const;
    virtual bool TryStrToDateTime(const QString &AText, QDateTime &AValue) const;
    virtual QDate StrToDate(const QString &AText) const;
    virtual QTime StrToTime(const QString &AText) const;
    virtual QDateTime StrToDateTime(const QString &AText) const;
    virtual QDate StrToDateDef(const QString &AText, const QDate &ADefault) const;
    virtual QTime StrToTimeDef(const QString &AText, const QTime &ADefault) const;
    virtual QDateTime StrToDateTimeDef(const QString &AText, const QDateTime &ADefault) const;

    virtual QString FloatToStr(double AValue) const;
    virtual bool TryStrToFloat(const QString &AText, double &AValue) const;
    virtual double StrToFloat(const QString &AText) const;
    virtual double StrToFloatDef(const QString &AText, double ADefault) const;

    // Currency values: fixed point with four decimals, held in a double.
    virtual QString CurrToStr(double AValue) const;
    virtual bool TryStrToCurr(const QString &AText, double &AValue) const;
    virtual double StrToCurr(const QString &AText) const;
    virtual double StrToCurrDef(const QString &AText, double ADefault) const;
    // A FormatFloat pattern: sections "pos;neg;zero", "0" and "#" digits, "." and ",", quoted
    // literals before and after the digits.
    virtual QString FormatCurr(const QString &AFormat, double AValue) const;

    virtual QString IntToStr(qint64 AValue) const;
    virtual bool TryStrToInt(const QString &AText, int &AValue) const;
    virtual int StrToInt(const QString &AText) const;
    virtual int StrToIntDef(const QString &AText, int ADefault) const;
    virtual bool TryStrToInt64(const QString &AText, qint64 &AValue) const;
    virtual qint64 StrToInt64(const QString &AText) const;
    virtual qint64 StrToInt64Def(const QString &AText, qint64 ADefault) const;

protected:
    TFormatSettings FSettings;
};

// The invariant converter. The process-wide instance is Instance() (C++ cannot give a class
// static functions of the same names as its inherited virtual ones).
class TInvariantConvertion : public TFormatConverter
{
public:
    TInvariantConvertion();
    static const TFormatSettings &InvariantSettings();
    static const TInvariantConvertion &Instance();
};
