#pragma once

#include <QFrame>

class QCheckBox;
class TFormatLabel;

// The install page's agreements: the licence and the privacy policy to agree with (each label's
// link opens its document) and the news subscription.
class TFrameAgreements final : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameAgreements(QWidget *AParent = nullptr);

    QCheckBox *chkAgreeWithLicense = nullptr;
    QCheckBox *chkPrivacyPolicy = nullptr;
    QCheckBox *cbSubscribeToNews = nullptr;
    TFormatLabel *lblLicenseAgreement = nullptr;
    TFormatLabel *lblPrivacyPolicy = nullptr;
    TFormatLabel *lSubscribeToNews = nullptr;

    // "LICENSE" opens the licence agreement, "POLICY" the privacy policy (any case).
    static void OpenReference(const QString &AReference);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TFormatLabel *AddRow(QCheckBox *&ABox, const QString &AName, const QString &ALabelName,
                         const QString &AText);
};
