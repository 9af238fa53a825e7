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

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The window that shows one agreement document: its title above, the text read-only and
// word-wrapped below, an "OK" button at the bottom right.
class TAgreementForm final
{
public:
    TAgreementForm();
    ~TAgreementForm();

    // Shows the window modally (through the modal-window function) and releases it.
    static void ShowAgreement(const QString &ACaption, const QString &AText);

    QWidget *FForm = nullptr;
    QLabel *FLabel = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QPushButton *FOkButton = nullptr;
};

class TLicenses final
{
public:
    // Shows a document window (title, text); TAgreementForm::ShowAgreement unless replaced.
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
