/*
 * Turns an action name and a few parameters into a full web address with an encoded query. Each
 * address method except CompanyURL ends in Build, which asks the installed product source for its
 * values, picks the base address by action, then appends product_code, action and the caller's
 * parameters. The source is shared state guarded by GSourceLock and is asked again for each
 * address, so changed values show up in the next one.
 */
#include "Qel.Redirector.h"

#include <mutex>
#include <utility>

#include <QList>
#include <QPair>
#include <QUrl>

#include "Qel.ProgramSettings.h"

namespace {
const QLatin1String KDefaultUpdateServiceUrl("https://www.orbisk.example/update_service.php");
const QLatin1String KDefaultCompanyUrl("https://www.orbisk.example");

std::mutex GSourceLock;
std::function<qel::TURLProduct()> GSource;

qel::TURLProduct Product()
{
    std::function<qel::TURLProduct()> source;
    {
        // The lock covers just the copy. The source runs after it is released, so one that itself
        // calls SetURLProductSource does not deadlock on this non-recursive mutex.
        std::lock_guard lock(GSourceLock);
        source = GSource;
    }
    return source ? source() : qel::TURLProduct();
}

using TParams = QList<QPair<QString, QString>>;

QString Build(const QString &AAction, const TParams &AParams)
{
    const qel::TURLProduct product = Product();
    QString url;
    // These literals must match the ones CheckNewVersion and DownloadUpdate pass; an action
    // renamed on one side would go to the product's redirector instead.
    if (AAction == QLatin1String("check_new_version") || AAction == QLatin1String("get_update"))
        url = qel::ProgramSettings::Text(QStringLiteral("Web/UpdateServiceUrl"),
                                         KDefaultUpdateServiceUrl);
    else
        url = product.ProductUrl + QStringLiteral("/kd_redirector.php");

    TParams params{{QStringLiteral("product_code"), product.ProductCode},
                   {QStringLiteral("action"), AAction}};
    params += AParams;
    // Every value is percent-encoded except the unreserved characters, so "&", "=", "+" and
    // "#" in a tag or version cannot change the query.
    QString query;
    for (const auto &[name, value] : std::as_const(params)) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    // The update address comes from a setting and may already carry a query, which is then
    // continued with "&". A tag "a&b" arrives here as tag=a%26b.
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
}
} // namespace

namespace qel {
// An empty ASource brings back the empty product. A Build that has already copied the old source
// may still call it after this returns.
void SetURLProductSource(std::function<TURLProduct()> ASource)
{
    std::lock_guard lock(GSourceLock);
    GSource = std::move(ASource);
}
} // namespace qel

QString TURLManager::BuildURL(const QString &AAction)
{
    return Build(AAction, {});
}

QString TURLManager::BuildURLWithTag(const QString &AAction, const QString &ATag)
{
    return Build(AAction, {{QStringLiteral("tag"), ATag}});
}

QString TURLManager::Help(const QString &ATag)
{
    return BuildURLWithTag(QStringLiteral("get_help"), ATag);
}

QString TURLManager::FAQ(const QString &ATag)
{
    return BuildURLWithTag(QStringLiteral("get_faq"), ATag);
}

QString TURLManager::CheckNewVersion(const QString &AVersion)
{
    return Build(QStringLiteral("check_new_version"), {{QStringLiteral("version"), AVersion}});
}

QString TURLManager::DownloadUpdate(const QString &AVersion)
{
    return Build(QStringLiteral("get_update"), {{QStringLiteral("version"), AVersion}});
}

QString TURLManager::CompanyURL()
{
    return qel::ProgramSettings::Text(QStringLiteral("Web/CompanyUrl"), KDefaultCompanyUrl);
}
