/*
 * Builds the agreement rows, each a check box beside a rich-text label, and routes the mouse
 * clicks on those labels. The constructor makes the rows through AddRow, which hooks each label
 * twice: a link click goes to OpenReference, while a left click elsewhere on the text is caught by
 * eventFilter and toggles the row's box.
 */
#include "MI.FMX.Frame.Agreements.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>

#include "Qel.FMX.Labels.h"
#include "uLicenses.h"

TFrameAgreements::TFrameAgreements(QWidget *AParent) : QFrame(AParent)
{
    setObjectName(QStringLiteral("FrameAgreements"));
    // 439 wide holds the texts in the original font; the fallback font here runs wider.
    setFixedSize(500, 75);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    lblLicenseAgreement = AddRow(
        chkAgreeWithLicense, QStringLiteral("chkAgreeWithLicense"),
        QStringLiteral("lblLicenseAgreement"),
        QCoreApplication::translate(
            "TFrameAgreements",
            "I agree with the terms and conditions of <a href=\"LICENSE\">License Agreement</a>"));
    lblPrivacyPolicy = AddRow(
        chkPrivacyPolicy, QStringLiteral("chkPrivacyPolicy"), QStringLiteral("lblPrivacyPolicy"),
        QCoreApplication::translate("TFrameAgreements",
                                    "I give permission to store and process my personal data "
                                    "<a href=\"POLICY\">(Privacy Policy)</a>"));
    // This row starts without a text; the label is a public member, so one can be set from
    // outside.
    lSubscribeToNews = AddRow(cbSubscribeToNews, QStringLiteral("cbSubscribeToNews"),
                              QStringLiteral("lSubscribeToNews"), QString());
}

// ABox refers to the member pointer, so the box is stored here while the label is returned for the
// caller to store. The cast needs the constructor's grid to be the layout already.
TFormatLabel *TFrameAgreements::AddRow(QCheckBox *&ABox, const QString &AName,
                                       const QString &ALabelName, const QString &AText)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    // An empty QGridLayout already counts one row, so the rows land at 1, 2 and 3.
    const int row = grid->rowCount();
    ABox = new QCheckBox(this);
    ABox->setObjectName(AName);
    auto *label = new TFormatLabel(this);
    label->setObjectName(ALabelName);
    label->SetText(AText);
    label->SetOnLinkClick([](TCustomFormatLabel *, const QString &AHRef) { OpenReference(AHRef); });
    label->installEventFilter(this);
    grid->addWidget(ABox, row, 0);
    grid->addWidget(label, row, 1);
    return label;
}

bool TFrameAgreements::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A click on a label's text (not its link) toggles its box.
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        auto *label = qobject_cast<TFormatLabel *>(AWatched);
        auto *event = static_cast<QMouseEvent *>(AEvent);
        // A release over a link is left to the link handler, so opening a document does not also
        // change the agreement.
        if (label && event->button() == Qt::LeftButton &&
            !label->LinkAt(event->position().toPoint())) {
            // The last branch takes whatever label is left, so a fourth row from AddRow would need
            // its own case here.
            QCheckBox *box = label == lblLicenseAgreement ? chkAgreeWithLicense
                             : label == lblPrivacyPolicy  ? chkPrivacyPolicy
                                                          : cbSubscribeToNews;
            box->toggle();
        }
    }
    return QFrame::eventFilter(AWatched, AEvent);
}

void TFrameAgreements::OpenReference(const QString &AReference)
{
    if (AReference.compare(QLatin1String("LICENSE"), Qt::CaseInsensitive) == 0)
        TLicenses::ShowLicenseAgreement();
    else if (AReference.compare(QLatin1String("POLICY"), Qt::CaseInsensitive) == 0)
        TLicenses::ShowPrivacyPolicy();
}
