#pragma once

#include <functional>
#include <mutex>

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

// The folder of downloaded image files of the active store. One lock serialises folder
// changes, the existence checks before writes, the writes and the deletes, so any thread may
// use it.
//
// A file name is one path component inside the folder (as TUtils::Url2FileName gives it);
// a blank name, ".", ".." or a name with a separator has no path, is never written and never
// exists. Nothing is written while no folder is set.
class TImageCache final
{
public:
    TImageCache() = default;
    Q_DISABLE_COPY_MOVE(TImageCache)

    QString CacheDir() const;
    // Takes the new folder (stored as given) and creates it with its parents, unless it names
    // the current one (compared trimmed and without regard to case).
    void SetCacheDir(const QString &AValue);

    // Store a file. An existing file is replaced when AOverwriteDuplicates, else left as it is
    // (still true). False when the name has no path, no folder is set, or the write failed.
    bool Add(const QString &AFileName, const QByteArray &AData, bool AOverwriteDuplicates);
    // The stream's whole content, read from its start.
    bool Add(const QString &AFileName, QIODevice &AStream, bool AOverwriteDuplicates);
    // The picture, in the format of the name's suffix (PNG when it has none).
    bool Add(const QString &AFileName, const QImage &ABitmap, bool AOverwriteDuplicates);
    // A copy of a local file; false when that file does not exist.
    bool Add(const QString &AFileName, const QString &ALocalFile, bool AOverwriteDuplicates);
    // Like Add, but only while the cache still points at ACacheDir: a result that belongs to a
    // folder the cache has left (another store's) is dropped, giving false.
    bool AddToFolder(const QString &ACacheDir, const QString &AFileName, const QByteArray &AData,
                     bool AOverwriteDuplicates);
    // Like AddToFolder, for a file written elsewhere in the folder (closed): it is moved into
    // place. False when it was not moved; it then stays where it is.
    bool MoveToFolder(const QString &ACacheDir, const QString &AFileName, const QString &ALocalFile,
                      bool AOverwriteDuplicates);
    // Downloads the picture at AUrl into the file AFileName of ACacheDir: streamed into a file
    // beside it, moved into place (AddToFolder's rule) only when the whole picture came with
    // a success status within MaxDownloadBytes; nothing is left otherwise. Logs a failure.
    bool Download(const QString &ACacheDir, const QString &AFileName, const QString &AUrl);

    // The largest picture downloaded into the cache, far past any real product picture: the
    // "Images/MaxDownloadMB" setting, 20 MB by default.
    static qint64 MaxDownloadBytes();
    static constexpr int KDefaultMaxDownloadMB = 20;

    // False when the file does not exist.
    bool Delete(const QString &AFileName);
    bool GetExists(const QString &AFileName) const;
    // The trimmed folder with a trailing "/" and the trimmed name; empty when the name is not
    // one safe component or no folder is set.
    QString GetFilePath(const QString &AFileName) const;

private:
    using TWriter = std::function<bool(QIODevice &AOut)>;
    using TPlacer = std::function<bool(const QString &APath)>;
    bool Write(const QString *ACacheDir, const QString &AFileName, bool AOverwriteDuplicates,
               const TWriter &AWriter);
    // Under the lock: the file's path in the folder (ACacheDir, when given, must still be it),
    // an existing file kept (true) unless overwriting; APlacer puts the file at the path.
    bool Place(const QString *ACacheDir, const QString &AFileName, bool AOverwriteDuplicates,
               const TPlacer &APlacer);
    QString FilePathLocked(const QString &AFileName) const;

    mutable std::mutex FLockObj;
    QString FCacheDir;
};

// The process-wide image cache, made on first use and kept until the program ends.
TImageCache &ImageCache();

namespace qel {
// True for a name that is one safe path component: not blank, not "." or "..", without "/",
// "\" or a NUL character.
bool IsSafeCacheFileName(const QString &AFileName);
} // namespace qel
