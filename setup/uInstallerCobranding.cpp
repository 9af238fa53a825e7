#include "uInstallerCobranding.h"

#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QXmlStreamReader>

namespace {
std::unique_ptr<TInstallerCobranding> &Instance()
{
    static std::unique_ptr<TInstallerCobranding> instance;
    return instance;
}

bool IsMarkerAt(QIODevice &ADevice, qint64 APos)
{
    if (!ADevice.seek(APos))
        return false;
    return ADevice.read(TInstallerCobranding::KMarkerSize) ==
           QByteArray(TInstallerCobranding::KMarker, TInstallerCobranding::KMarkerSize);
}

// The text of the element the reader stands on; nullopt when it holds other elements.
std::optional<QString> ElementText(QXmlStreamReader &AReader)
{
    const QString text = AReader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (AReader.hasError())
        return std::nullopt;
    return text;
}
} // namespace

QByteArray TInstallerCobranding::FindPayload(QIODevice &ADevice)
{
    const qint64 size = ADevice.size();
    std::optional<qint64> end;
    std::optional<qint64> start;
    // Backwards in blocks of 1024 bytes, each block from its last byte to its first.
    for (qint64 blockStart = size - KBlockSize; blockStart >= 0 && !start;
         blockStart -= KBlockSize) {
        if (!ADevice.seek(blockStart))
            return {};
        const QByteArray block = ADevice.read(KBlockSize);
        for (qsizetype i = block.size() - 1; i >= 0 && !start; --i) {
            if (block.at(i) != '@' || !IsMarkerAt(ADevice, blockStart + i))
                continue;
            if (!end)
                end = blockStart + i;
            else if (blockStart + i + KMarkerSize <= *end)
                start = blockStart + i + KMarkerSize;
        }
    }
    if (!start || !end || !ADevice.seek(*start))
        return {};
    return ADevice.read(*end - *start);
}

void TInstallerCobranding::Clear()
{
    FCompanyName.clear();
    FCobranderId.clear();
    FCompanyUrl.clear();
    FAboutLogo.clear();
}

void TInstallerCobranding::LoadFromFile(const QString &AFileName)
{
    Clear();
    QFile file(AFileName);
    std::unique_ptr<QTemporaryFile> copy;
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened in place is read from a copy, removed afterwards.
        copy =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/cobrandXXXXXX"));
        QFile source(AFileName);
        if (!copy->open() || !source.open(QIODevice::ReadOnly))
            return;
        while (!source.atEnd())
            copy->write(source.read(1 << 20));
        if (!copy->seek(0))
            return;
    }
    QIODevice &device = copy ? static_cast<QIODevice &>(*copy) : file;
    const QByteArray payload = FindPayload(device);
    if (!payload.isEmpty() && !ParsePayload(payload))
        Clear();
}

bool TInstallerCobranding::ParsePayload(const QByteArray &APayload)
{
    QXmlStreamReader reader(APayload);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("cobranding"))
        return false;
    bool skipNext = false;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (skipNext) {
            // The element right after "files" is passed over, as the payload's readers have
            // always done.
            skipNext = false;
            reader.skipCurrentElement();
            continue;
        }
        if (name == QLatin1String("files")) {
            while (reader.readNextStartElement()) {
                if (reader.name() != QLatin1String("about_logo")) {
                    reader.skipCurrentElement();
                    continue;
                }
                const auto text = ElementText(reader);
                if (!text)
                    return false;
                const auto decoded = QByteArray::fromBase64Encoding(
                    text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    return false;
                FAboutLogo = *decoded;
            }
            skipNext = true;
            continue;
        }
        const auto text = ElementText(reader);
        if (!text)
            return false;
        if (name == QLatin1String("company_name"))
            FCompanyName = *text;
        else if (name == QLatin1String("cobrand_id"))
            FCobranderId = *text;
        else if (name == QLatin1String("company_url"))
            FCompanyUrl = *text;
    }
    return !reader.hasError();
}

TInstallerCobranding &GetInstallerCobranding()
{
    if (!Instance()) {
        Instance() = std::make_unique<TInstallerCobranding>();
        Instance()->LoadFromFile(QCoreApplication::applicationFilePath());
    }
    return *Instance();
}

void ResetInstallerCobranding()
{
    Instance().reset();
}
