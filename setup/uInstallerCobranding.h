#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The co-branding a partner's copy of the setup program carries at the end of its own
// executable: an XML block framed by two markers, with the partner's name and logo.
class TInstallerCobranding final
{
public:
    static constexpr char KMarker[] = "@CobrandingCheckPoint@";
    static constexpr int KMarkerSize = 22;
    static constexpr int KBlockSize = 1024;

    // Reads the file's payload; any error leaves the data empty and is not reported.
    void LoadFromFile(const QString &AFileName);
    void Clear();

    bool IsExist() const { return !FCompanyName.isEmpty() && !FCobranderId.isEmpty(); }
    QString CompanyName() const { return FCompanyName; }
    QString CobranderId() const { return FCobranderId; }
    QString CompanyUrl() const { return FCompanyUrl; }
    QByteArray AboutLogo() const { return FAboutLogo; }

    // The bytes between the last two markers of the device, or nothing with fewer than two.
    static QByteArray FindPayload(QIODevice &ADevice);

private:
    bool ParsePayload(const QByteArray &APayload);

    QString FCompanyName;
    QString FCobranderId;
    QString FCompanyUrl;
    QByteArray FAboutLogo;
};

// The process-wide co-branding of the running program, read from its executable on first use.
TInstallerCobranding &GetInstallerCobranding();
// Forgets it, so the next use reads it again (the program's start-up and the tests).
void ResetInstallerCobranding();
