#include "uLicenses.h"

#include <array>
#include <mutex>

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.Redirector.h"
#include "Qel.UITypes.h"

namespace {
struct TDocument
{
    const char *Action;
    const char *Resource;
    const char *Title;
};

const std::array<TDocument, 3> KDocuments{{
    {"get_license_agreement_page", "LicenseAgreement", "License Agreement"},
    {"get_service_agreement_page", "ServiceLevelAgreement", "Service Level Agreement"},
    {"get_privacy_policy_page", "PrivacyPolicy", "Privacy Policy"},
}};

const TDocument &DocumentOf(TAgreementKind AKind)
{
    return KDocuments.at(static_cast<size_t>(AKind));
}

struct TCache
{
    std::mutex Lock;
    std::array<QString, 3> Texts;
    TLicenses::TShowAgreement Show = TAgreementForm::ShowAgreement;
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
    try {
        qel::HttpRequest request;
        request.Url = TURLManager::BuildURL(QString::fromLatin1(DocumentOf(AKind).Action));
        const qel::HttpResponse response = qel::HttpClient::Execute(request);
        if (response.IsSuccess())
            return response.Text();
        Log::w(QStringLiteral("Agreement page: HTTP %1").arg(response.StatusCode));
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TLicenses.Fetch"));
    }
    return QString();
}
} // namespace

TAgreementForm::TAgreementForm()
{
    FForm = new QWidget(nullptr, Qt::Dialog);
    FForm->setObjectName(QStringLiteral("AgreementForm"));
    FForm->resize(800, 700);
    auto *layout = new QVBoxLayout(FForm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FLabel = new QLabel(FForm);
    FLabel->setObjectName(QStringLiteral("FLabel"));
    FLabel->setTextFormat(Qt::PlainText);
    QFont font = FLabel->font();
    font.setPixelSize(27);
    font.setBold(true);
    FLabel->setFont(font);
    FLabel->setContentsMargins(40, 20, 40, 0);
    layout->addWidget(FLabel);
    FMemo = new QPlainTextEdit(FForm);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *memoHolder = new QHBoxLayout;
    memoHolder->setContentsMargins(40, 20, 40, 20);
    memoHolder->addWidget(FMemo);
    layout->addLayout(memoHolder, 1);
    auto *bottom = new QWidget(FForm);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(77);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 20, 40, 20);
    bottomLayout->addStretch(1);
    FOkButton = new QPushButton(QCoreApplication::translate("TLicenses", "OK"), bottom);
    FOkButton->setObjectName(QStringLiteral("OkButton"));
    FOkButton->setDefault(true);
    // Aligned right: the button fills the panel's height between its margins.
    FOkButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bottomLayout->addWidget(FOkButton);
    layout->addWidget(bottom);
    QObject::connect(FOkButton, &QPushButton::clicked, FForm, [form = FForm] {
        form->setProperty("ModalResult", mrOk);
        form->close();
    });
}

TAgreementForm::~TAgreementForm()
{
    delete FForm;
}

void TAgreementForm::ShowAgreement(const QString &ACaption, const QString &AText)
{
    TAgreementForm window;
    window.FForm->setWindowTitle(ACaption);
    window.FLabel->setText(ACaption);
    window.FMemo->setPlainText(TLicenses::DisplayText(AText));
    ShowFormModal(window.FForm);
}

void TLicenses::SetShowAgreement(TShowAgreement AShow)
{
    std::lock_guard guard(Cache().Lock);
    Cache().Show = AShow ? std::move(AShow) : TShowAgreement(TAgreementForm::ShowAgreement);
}

QString TLicenses::Title(TAgreementKind AKind)
{
    return QCoreApplication::translate("TLicenses", DocumentOf(AKind).Title);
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
