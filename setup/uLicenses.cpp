#include "uLicenses.h"

#include <array>
#include <mutex>

#include <QFile>

#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Redirector.h"

namespace
{
struct TDocument
{
    const char *Action;
    const char *Resource;
    const char *Title;
};

const std::array<TDocument, 3> CDocuments{{
    {"get_license_agreement_page", "LicenseAgreement", "License Agreement"},
    {"get_service_agreement_page", "ServiceLevelAgreement", "Service Level Agreement"},
    {"get_privacy_policy_page", "PrivacyPolicy", "Privacy Policy"},
}};

const TDocument &DocumentOf(TAgreementKind AKind)
{
    return CDocuments.at(static_cast<size_t>(AKind));
}

struct TCache
{
    std::mutex Lock;
    std::array<QString, 3> Texts;
    TLicenses::TShowAgreement Show;
};

TCache &Cache()
{
    static TCache cache;
    return cache;
}

// The page's text, or "" when the fetch failed: a transfer error or an error status falls back
// to the built-in text instead of showing an error page.
QString Fetch(TAgreementKind AKind)
{
    try
    {
        qel::HttpRequest request;
        request.Url = TURLManager::BuildURL(QString::fromLatin1(DocumentOf(AKind).Action));
        const qel::HttpResponse response = qel::HttpClient::Execute(request);
        if (response.IsSuccess())
            return response.Text();
        Log::w(QStringLiteral("Agreement page: HTTP %1").arg(response.StatusCode));
    }
    catch (const std::exception &E)
    {
        Log::Exception(E, QStringLiteral("TLicenses.Fetch"));
    }
    return QString();
}
} // namespace

void TLicenses::SetShowAgreement(TShowAgreement AShow)
{
    std::lock_guard guard(Cache().Lock);
    Cache().Show = std::move(AShow);
}

QString TLicenses::Title(TAgreementKind AKind)
{
    return QString::fromLatin1(DocumentOf(AKind).Title);
}

QString TLicenses::RedirectorAction(TAgreementKind AKind)
{
    return QString::fromLatin1(DocumentOf(AKind).Action);
}

QString TLicenses::BuiltInText(TAgreementKind AKind)
{
    QFile file(QStringLiteral(":/setup/") + QString::fromLatin1(DocumentOf(AKind).Resource));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EQelException(QStringLiteral("Resource %1 not found")
                                .arg(QString::fromLatin1(DocumentOf(AKind).Resource)));
    QStringList lines;
    while (!file.atEnd())
        lines.append(QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')));
    return lines.join(QString());
}

QString TLicenses::AgreementText(TAgreementKind AKind)
{
    const size_t index = static_cast<size_t>(AKind);
    {
        std::lock_guard guard(Cache().Lock);
        if (!Cache().Texts.at(index).trimmed().isEmpty())
            return Cache().Texts.at(index);
    }
    QString text = Fetch(AKind);
    if (text.trimmed().isEmpty())
        text = BuiltInText(AKind);
    std::lock_guard guard(Cache().Lock);
    Cache().Texts.at(index) = text;
    return text;
}

QString TLicenses::DisplayText(const QString &AText)
{
    QString text = AText;
    text.replace(QStringLiteral("<br/> "), QStringLiteral("\n"));
    text.replace(QStringLiteral("<p>"), QStringLiteral("\n\n"));
    text.remove(QStringLiteral("</p>"));
    return text;
}

void TLicenses::Show(TAgreementKind AKind)
{
    const QString text = AgreementText(AKind);
    TShowAgreement show;
    {
        std::lock_guard guard(Cache().Lock);
        show = Cache().Show;
    }
    if (show)
        show(Title(AKind), text);
}

void TLicenses::ClearCache()
{
    std::lock_guard guard(Cache().Lock);
    for (QString &text : Cache().Texts)
        text.clear();
}
