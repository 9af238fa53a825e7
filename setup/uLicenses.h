#pragma once

#include <functional>

#include <QString>

// The agreement documents the install page links to: fetched once a run from the maker's
// redirector, with the built-in text when the fetch fails.
enum class TAgreementKind
{
    LicenseAgreement,
    ServiceLevelAgreement,
    PrivacyPolicy
};

class TLicenses final
{
public:
    // Shows a document window (title, text); the program's agreement window by default.
    using TShowAgreement = std::function<void(const QString &ACaption, const QString &AText)>;
    static void SetShowAgreement(TShowAgreement AShow);

    static void ShowLicenseAgreement() { Show(TAgreementKind::LicenseAgreement); }
    static void ShowServiceLevelAgreement() { Show(TAgreementKind::ServiceLevelAgreement); }
    static void ShowPrivacyPolicy() { Show(TAgreementKind::PrivacyPolicy); }
    static void Show(TAgreementKind AKind);

    // The document's text for this run: the cached one, else fetched, else built in.
    static QString AgreementText(TAgreementKind AKind);
    static QString Title(TAgreementKind AKind);
    static QString RedirectorAction(TAgreementKind AKind);
    static QString BuiltInText(TAgreementKind AKind);
    // The document as the window shows it: "<br/> " and "<p>" become line breaks, "</p>" goes.
    static QString DisplayText(const QString &AText);
    static void ClearCache();
};
