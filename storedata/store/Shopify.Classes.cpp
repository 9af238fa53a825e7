/*
 * Supplies the store layer's shared helpers: data folders, file names taken from image addresses,
 * logging, SQL text pieces and the settings cryptor. Every folder path grows from GetRootDir,
 * whose trailing separator lets the others append their part directly, and ForceDir creates each
 * level or throws. The SQL helpers append to the caller's builder and return it, so calls can be
 * chained.
 */
#include "Shopify.Classes.h"

#include <QDir>
#include <QUrl>

#include "Qel.Logs.h"

TImageLoadInfo TImageLoadInfo::Create(const void *ASender, const TShopifyID &AId,
                                      const QString &AFileName, const QString &AUrl)
{
    TImageLoadInfo result;
    result.FSender = ASender;
    result.FId = AId;
    result.FFileName = AFileName;
    result.FUrl = AUrl;
    return result;
}

bool TImageLoadInfo::IsEmpty() const
{
    return FId.trimmed().isEmpty() || FFileName.trimmed().isEmpty() || FUrl.trimmed().isEmpty();
}

void TShopifyObj::HLog(const QString &AMethod, const QString &AText) const
{
    // The class is polymorphic, so typeid on the object gives the derived class and the log names
    // the real sender.
    qel::HLog(qel::ClassNameOf(typeid(*this)), AMethod, AText);
}

namespace {
// Both texts are part of the per-user data path; changing either makes the program look for its
// settings and caches in another folder.
const QString KCompany = QStringLiteral("Orbisk");
const QString KProduct = QStringLiteral("Vantrel for Shopify");

// Makes the folder with its parents; the caller sees a failure as an exception.
QString ForceDir(const QString &ADir)
{
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(ADir))
        throw qel::EShopifyPathError(
            QStringLiteral("Unable to create folder \"%1\"").arg(QDir::toNativeSeparators(ADir)));
    return ADir;
}
} // namespace

QString TShopifyPath::GetRootDir()
{
    return ForceDir(TQelPath::DataRoot(KCompany, KProduct));
}

QString TShopifyPath::RootDirIn(const QString &AAppDir, const QString &AUserDataDir)
{
    return TQelPath::DataRootIn(AAppDir, AUserDataDir, KCompany, KProduct);
}

QString TShopifyPath::GetDataDir(bool AInclPathDelim)
{
    // Unlike the other folders, this one is created without a trailing separator, which is added
    // only on request.
    const QString dir = ForceDir(GetRootDir() + QStringLiteral("Data"));
    return AInclPathDelim ? dir + QLatin1Char('/') : dir;
}

QString TShopifyPath::GetLogDir()
{
    return ForceDir(GetRootDir() + QStringLiteral("Logs/"));
}

QString TShopifyPath::GetSettingsFileName()
{
    return GetRootDir() + QStringLiteral("settings.dat");
}

QString TShopifyPath::GetStoreCacheDir(const QString &AStoreName)
{
    // The name becomes a path component, so it is checked first; a refused name throws before any
    // folder is created.
    const QString store = qel::CheckedStoreName(AStoreName);
    return ForceDir(GetRootDir() + QStringLiteral("Cache/") + store + QLatin1Char('/'));
}

QString TShopifyPath::GetCacheImageDir(const QString &AStoreName)
{
    // The store's own folder is made first: a checked name of "demo" gives Cache/demo/Images/
    // under the root.
    return ForceDir(GetStoreCacheDir(AStoreName) + QStringLiteral("Images/"));
}

QString TShopifyPath::GetCacheThumbDir(const QString &AStoreName)
{
    return ForceDir(GetStoreCacheDir(AStoreName) + QStringLiteral("Thumbs/"));
}

// The query is not part of the path, so "/files/a%20b.png?v=3" gives "a b.png".
QString TUtils::Url2FileName(const QString &AUrl)
{
    if (AUrl.trimmed().isEmpty())
        return QString();
    try {
        const QUrl url(AUrl.trimmed(), QUrl::StrictMode);
        if (!url.isValid())
            return QString();
        // Split before decoding, so an encoded separator stays inside its segment and is refused.
        const QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
        QString result;
        // Searching from the end skips the blank segment a trailing slash leaves: "/files/a.png/"
        // still gives "a.png".
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            // Decoding comes after the split, so "a%2Fb.png" becomes "a/b.png" here and is
            // rejected below instead of passing as "b.png".
            const QString segment = QUrl::fromPercentEncoding(it->toUtf8());
            if (!segment.trimmed().isEmpty()) {
                result = segment;
                break;
            }
        }
        if (result.isEmpty())
            return QString();
        // The name must stay one component inside the cache folder.
        if (result == QLatin1String(".") || result == QLatin1String("..") ||
            result.contains(QLatin1Char('/')) || result.contains(QLatin1Char('\\')) ||
            result.contains(QChar(0)))
            return QString();
        return result;
    } catch (...) {
        return QString();
    }
}

// For "qel::TFoo" the separator is at 3, so the cut from 4 leaves ":TFoo" and the colon is then
// removed. Without a separator, -1 + 1 keeps the whole name.
void TUtils::ExceptionLog(const std::exception &E, const QString &AMethodName,
                          const QString &AClassName)
{
    // The bare class name, as the log has always shown it (no namespace).
    const QString className =
        AClassName.mid(AClassName.lastIndexOf(QStringLiteral("::")) + 1).remove(QLatin1Char(':'));
    QString method = AMethodName;
    // With class TFoo, "Load" becomes "TFoo.Load", while "TFoo.Load" stays as it is; an empty
    // class name adds no stray dot.
    if (!className.isEmpty() && !AMethodName.startsWith(className))
        method = className + QLatin1Char('.') + AMethodName;
    Log::Exception(E, method);
}

void TUtils::HLog(const QString &AMethod, const QString &AText)
{
    qel::HLog(QStringLiteral("TUtils"), AMethod, AText);
}

TSQLBuilder &TSQLBuilderHelper::FromSelect(TSQLBuilder &ABuilder, const QString &ASQL)
{
    return ABuilder.Append(QStringLiteral("FROM"))
        .Append(QStringLiteral(" ("))
        .AppendLine()
        .Append(ASQL)
        .AppendLine()
        .Append(QStringLiteral(") "));
}

TSQLBuilder &TSQLBuilderHelper::Equal(TSQLBuilder &ABuilder, const QString &ALeft,
                                      const QString &ARight)
{
    // Both sides go into the SQL as they stand, with no quoting, so they must already be valid SQL
    // expressions.
    return ABuilder.Append(QStringLiteral(" (") + ALeft + QLatin1Char('=') + ARight +
                           QStringLiteral(") "));
}

TSQLBuilder &TSQLBuilderHelper::EqualFields(TSQLBuilder &ABuilder, const QString &ATable1,
                                            const QString &AField1, const QString &ATable2,
                                            const QString &AField2)
{
    // Table v with field id and table i with field vid give " (v.id=i.vid) ".
    return Equal(ABuilder, ATable1 + QLatin1Char('.') + AField1,
                 ATable2 + QLatin1Char('.') + AField2);
}

TSQLBuilder &TSQLBuilderHelper::OnJoin(TSQLBuilder &ABuilder)
{
    return ABuilder.Append(QStringLiteral(" ON "));
}

TSQLBuilder &TSQLBuilderHelper::TableAs(TSQLBuilder &ABuilder, const QString &ATable,
                                        const QString &AAlias)
{
    return ABuilder.Append(ATable).As().Append(AAlias).AppendSpace();
}

QString TShopifyCryptor::EncryptString(const QString &AStr)
{
    // DecryptString must use the same key and vector settings; text encrypted under one pair does
    // not come back under another.
    return TCrypt::Encrypt(AStr, qel::CryptKeyText(), qel::CryptVectorText());
}

QString TShopifyCryptor::DecryptString(const QString &AStr)
{
    return TCrypt::Decrypt(AStr, qel::CryptKeyText(), qel::CryptVectorText());
}

std::shared_ptr<ICryptor> TShopifyCryptor::Default()
{
    // Built once on first use, even if threads race for it. The cryptor has no fields, so all
    // callers can share it.
    static const std::shared_ptr<ICryptor> instance = std::make_shared<TShopifyCryptor>();
    return instance;
}
