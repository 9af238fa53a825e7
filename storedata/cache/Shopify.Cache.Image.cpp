/*
 * Keeps pictures as files in one folder that may be switched while other threads use it. The Add
 * overloads and AddToFolder hand their content to Write, which saves it through a temporary file;
 * Write and MoveToFolder both go through Place, where the folder, the name and an existing file
 * are checked and the file is put down under one hold of the lock. Download transfers without the
 * lock and then enters through MoveToFolder. The mutex is not recursive, so code that holds it
 * must use FilePathLocked and not the public methods that lock.
 */
#include "Shopify.Cache.Image.h"

#include <exception>
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "Qel.Logs.h"
#include "Qel.Net.Types.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.Classes.h"
#include "Shopify.Tasks.Http.h"

namespace qel {
bool IsSafeCacheFileName(const QString &AFileName)
{
    const QString name = AFileName.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Off Windows "\" is an ordinary character, yet it is refused too; a NUL would cut the path
    // short in C file calls. "a/b.png" is refused, while "a..b.png" passes, since dots matter only
    // when they are the whole name.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}
} // namespace qel

QString TImageCache::CacheDir() const
{
    std::lock_guard guard(FLockObj);
    return FCacheDir;
}

void TImageCache::SetCacheDir(const QString &AValue)
{
    std::lock_guard guard(FLockObj);
    if (AValue.trimmed().toUpper() == FCacheDir.trimmed().toUpper())
        return;
    // The folder is taken even when it cannot be created: Place tries mkpath again before it puts
    // down a new file. A blank value unsets the folder.
    FCacheDir = AValue;
    if (!AValue.trimmed().isEmpty() && !QDir().mkpath(AValue.trimmed()))
        Log::w(QStringLiteral("TImageCache.SetCacheDir: cannot create the folder %1")
                   .arg(AValue.trimmed()));
}

// Reads FCacheDir without locking, so the caller must hold FLockObj. The folder " /data/shop " and
// the name "a.png" give "/data/shop/a.png".
QString TImageCache::FilePathLocked(const QString &AFileName) const
{
    QString dir = FCacheDir.trimmed();
    if (dir.isEmpty() || !qel::IsSafeCacheFileName(AFileName))
        return QString();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // Long paths need no prefix off Windows.
    return dir + AFileName.trimmed();
}

QString TImageCache::GetFilePath(const QString &AFileName) const
{
    std::lock_guard guard(FLockObj);
    return FilePathLocked(AFileName);
}

bool TImageCache::GetExists(const QString &AFileName) const
{
    // The lock is free again before the disk is asked, so the answer can be outdated once the
    // caller acts on it.
    const QString path = GetFilePath(AFileName);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool TImageCache::Place(const QString *ACacheDir, const QString &AFileName,
                        bool AOverwriteDuplicates, const TPlacer &APlacer)
{
    try {
        std::lock_guard guard(FLockObj);
        // Compared under the same lock as the write, so SetCacheDir cannot switch folders in
        // between. A null ACacheDir accepts whichever folder is current.
        if (ACacheDir && ACacheDir->trimmed() != FCacheDir.trimmed())
            return false;
        const QString path = FilePathLocked(AFileName);
        if (path.isEmpty())
            return false;
        const QFileInfo info(path);
        if (info.exists()) {
            // True here means that a file is in place, not that this call's content was stored:
            // APlacer does not run.
            if (!AOverwriteDuplicates)
                return true;
        } else if (!QDir().mkpath(info.absolutePath())) {
            return false;
        }
        // Runs with the lock held, so a placer that called GetFilePath or Add would deadlock.
        return APlacer(path);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("Add"), QStringLiteral("TImageCache"));
        return false;
    }
}

bool TImageCache::Write(const QString *ACacheDir, const QString &AFileName,
                        bool AOverwriteDuplicates, const TWriter &AWriter)
{
    return Place(ACacheDir, AFileName, AOverwriteDuplicates, [&AWriter](const QString &APath) {
        // Written beside and renamed into place, so a reader never sees half a picture.
        QSaveFile file(APath);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (!AWriter(file)) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    });
}

bool TImageCache::Add(const QString &AFileName, const QByteArray &AData, bool AOverwriteDuplicates)
{
    return Write(nullptr, AFileName, AOverwriteDuplicates,
                 [&AData](QIODevice &AOut) { return AOut.write(AData) == AData.size(); });
}

bool TImageCache::Add(const QString &AFileName, QIODevice &AStream, bool AOverwriteDuplicates)
{
    if (!AStream.isOpen() || !AStream.isReadable())
        return false;
    // A sequential stream, such as a socket, cannot seek and is read from where it stands.
    if (!AStream.isSequential())
        AStream.seek(0);
    return Add(AFileName, AStream.readAll(), AOverwriteDuplicates);
}

bool TImageCache::Add(const QString &AFileName, const QImage &ABitmap, bool AOverwriteDuplicates)
{
    if (ABitmap.isNull())
        return false;
    // "photo.jpg" gives "JPG", a bare "photo" gives "PNG".
    const QString suffix = QFileInfo(AFileName.trimmed()).suffix().toUpper();
    const QByteArray format = suffix.isEmpty() ? QByteArray("PNG") : suffix.toLatin1();
    return Write(nullptr, AFileName, AOverwriteDuplicates, [&](QIODevice &AOut) {
        return ABitmap.save(&AOut, format.constData()) ||
               ABitmap.save(&AOut, "PNG"); // a suffix Qt cannot write
    });
}

bool TImageCache::Add(const QString &AFileName, const QString &ALocalFile,
                      bool AOverwriteDuplicates)
{
    QFile file(ALocalFile);
    if (ALocalFile.isEmpty() || !QFileInfo(ALocalFile).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return Add(AFileName, file.readAll(), AOverwriteDuplicates);
}

bool TImageCache::AddToFolder(const QString &ACacheDir, const QString &AFileName,
                              const QByteArray &AData, bool AOverwriteDuplicates)
{
    if (ACacheDir.trimmed().isEmpty())
        return false;
    return Write(&ACacheDir, AFileName, AOverwriteDuplicates,
                 [&AData](QIODevice &AOut) { return AOut.write(AData) == AData.size(); });
}

bool TImageCache::Delete(const QString &AFileName)
{
    std::lock_guard guard(FLockObj);
    // GetFilePath would lock the mutex a second time here.
    const QString path = FilePathLocked(AFileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return QFile::remove(path);
}

TImageCache &ImageCache()
{
    static TImageCache GImageCache;
    return GImageCache;
}

bool TImageCache::MoveToFolder(const QString &ACacheDir, const QString &AFileName,
                               const QString &ALocalFile, bool AOverwriteDuplicates)
{
    if (ACacheDir.trimmed().isEmpty() || !QFileInfo(ALocalFile).isFile())
        return false;
    return Place(&ACacheDir, AFileName, AOverwriteDuplicates, [&ALocalFile](const QString &APath) {
        // Replaces an older copy in one step, as the writes do.
        std::error_code error;
        // A rename works only within one file system; across two it fails and ALocalFile stays
        // where it was. This overload reports through error instead of throwing.
        std::filesystem::rename(QFile::encodeName(ALocalFile).toStdString(),
                                QFile::encodeName(APath).toStdString(), error);
        return !error;
    });
}

bool TImageCache::Download(const QString &ACacheDir, const QString &AFileName, const QString &AUrl)
{
    if (ACacheDir.trimmed().isEmpty() || !qel::IsSafeCacheFileName(AFileName))
        return false;
    try {
        const std::unique_ptr<QTemporaryFile> file = qel::NewDownloadFile(ACacheDir);
        if (!file)
            return false;
        // The transfer can be long, so it runs without the lock; whether the cache has moved to
        // another folder is settled later, in MoveToFolder.
        const int status = qel::HttpDownload(AUrl, *file, MaxDownloadBytes());
        // Closing flushes what is still buffered, so the size check and the move see the whole
        // file. An empty body is refused even with a success status.
        file->close();
        return IsHttpSuccess(status) && QFileInfo(file->fileName()).size() > 0 &&
               MoveToFolder(ACacheDir, AFileName, file->fileName(), true);
    } catch (const std::exception &E) {
        Log::e(QStringLiteral("TImageCache.Download of %1 failed: %2")
                   .arg(qel::HttpSafeUrl(AUrl), QString::fromUtf8(E.what())));
        return false;
    }
}

qint64 TImageCache::MaxDownloadBytes()
{
    const int megabytes =
        qel::ProgramSettings::Int(QStringLiteral("Images/MaxDownloadMB"), KDefaultMaxDownloadMB);
    // Zero or a negative setting falls back to the default: 20 gives 20971520 bytes. Widening
    // before the multiplication matters, as 2048 MB would already overflow an int.
    return qint64(megabytes > 0 ? megabytes : KDefaultMaxDownloadMB) * 1024 * 1024;
}
