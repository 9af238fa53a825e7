#pragma once

#include <functional>

#include <QString>

namespace qel {
// The product constants the maker's addresses are built from. The program hands in its
// environment's values at start; until then both are empty.
struct TURLProduct
{
    QString ProductCode;
    QString ProductUrl; // with scheme, without trailing slash
};
void SetURLProductSource(std::function<TURLProduct()> ASource);
} // namespace qel

// Builds the addresses of the maker's web actions (help, FAQ, version check, update download).
// Settings: "Web/UpdateServiceUrl" (the update service) and "Web/CompanyUrl" (the maker's site).
class TURLManager final
{
public:
    static QString BuildURL(const QString &AAction);
    static QString BuildURLWithTag(const QString &AAction, const QString &ATag);
    static QString Help(const QString &ATag);
    static QString FAQ(const QString &ATag);
    static QString CheckNewVersion(const QString &AVersion);
    static QString DownloadUpdate(const QString &AVersion);
    static QString CompanyURL();
};
