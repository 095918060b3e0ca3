/*
 * Finds the picture that belongs to a profile, decodes it no larger than the pane needs and gives
 * a reason when nothing loads. loadPreview passes the exactly spelt files to readScaled first and
 * the other spellings only if those fail, and returns the outcome by value. Between calls only a
 * FolderListing, guarded by its mutex, and a few once-only statics keep state. The profile files
 * of a folder and the split of the list area are worked out here too, independently of the
 * pictures.
 */
#include "sektora/SektoraPreview.h"

#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sektora {
namespace {

constexpr char kUnit[] = "SektoraDoc";

bool isTiffName(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
}

// Said once per run: a tiff preview exists, but Qt reads no tiff here.
void reportMissingTiffReader(const QString& path)
{
    static std::atomic<bool> reported{false};
    // exchange returns the former value, so of several decoding threads just the first sees false
    // and reports.
    if (reported.exchange(true)) return;
    qv_message("No image reader for TIFF previews (install qt6-image-formats-plugins):", path, QString(), kUnit,
               __LINE__);
}

// A bound of 0 gives 1024, 300 stays 300 and 5000 becomes 1024. Applying it twice changes nothing,
// so loadPreview and readScaled may both do so.
int effectiveBound(int bound) { return bound <= 0 ? kMaxPreviewSide : std::min(bound, kMaxPreviewSide); }

} // namespace

// False means that the folder could not be opened; a folder without profiles gives true and an
// empty list. Earlier contents of files are dropped either way.
bool listProfileFiles(const QString& folder, QList<ProfileFile>& files)
{
    files.clear();
    const int dirFd = ::open(fio_encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    // On success the stream owns dirFd: closedir closes it, and until then fstatat may use it. On
    // failure it is still ours to close.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        // A file called just ".dsd" is skipped, as it would leave an empty profile name.
        if (length <= 4 || ::strcasecmp(entry->d_name + length - 4, ".dsd") != 0) continue;
        // Some file systems report no entry type, so DT_UNKNOWN passes here and fstatat decides.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
        struct stat st {};
        // Flags of 0 follow links: a link counts with the time of its target, and a broken one
        // drops out.
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        files.append({fio_decodeName(QByteArray(entry->d_name, qsizetype(length))), qint64(st.st_mtim.tv_sec)});
    }
    ::closedir(dir);
    // readdir promises no order. The comparison heeds case, so "B.dsd" comes before "a.dsd".
    std::sort(files.begin(), files.end(), [](const ProfileFile& a, const ProfileFile& b) { return a.name < b.name; });
    return true;
}

bool hasImageReader(const QByteArray& format)
{
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains(format);
}

QStringList FolderListing::files() const
{
    // Held during the listing too, so a second thread waits and gets the complete names.
    QMutexLocker lock(&m_mutex);
    if (!m_listed) {
        // Set before the folder is read: a listing that fails is not retried and stays empty for
        // the life of this object.
        m_listed = true;
        QList<FioEntry> entries;
        if (fio_listdir(m_folder, QStringLiteral("*"), FioFile, entries) == 0)
            for (const FioEntry& entry : entries) m_files.append(entry.name);
    }
    return m_files;
}

namespace {
QStringList exactCandidates(const QString& folder, const QString& name)
{
    QStringList candidates;
    const QString base = QDir::cleanPath(folder) + '/';
    for (const QString& extension : previewExtensions()) {
        const QString file = name + '.' + extension;
        if (QFileInfo(base + file).isFile()) candidates.append(file);
    }
    return candidates;
}

// Files of a Windows installation come in any letter case: the same order, without case, less
// the exact spellings.
QStringList anyCaseCandidates(const QString& folder, const QString& name, const FolderListing* listing)
{
    // Costs nothing when a listing was passed, since the folder is read in files() and not on
    // construction.
    const FolderListing own(folder);
    const QStringList files = (listing ? listing : &own)->files();
    QStringList candidates;
    for (const QString& extension : previewExtensions()) {
        const QString wanted = name + '.' + extension;
        for (const QString& file : files)
            if (file != wanted && file.size() == wanted.size() && file.compare(wanted, Qt::CaseInsensitive) == 0)
                candidates.append(file);
    }
    return candidates;
}
} // namespace

QStringList previewCandidates(const QString& folder, const QString& name, const FolderListing* listing)
{
    // An empty name would otherwise match files such as ".jpg".
    if (name.isEmpty()) return {};
    return exactCandidates(folder, name) + anyCaseCandidates(folder, name, listing);
}

QImage readScaled(const QString& path, int bound, QSize* sourceSize, QString* error)
{
    bound = effectiveBound(bound);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Asks for the size without decoding; a format that cannot tell gives an invalid size and is
    // scaled after reading instead. For a bound of 400, 4000 x 3000 is decoded at 400 x 300, while
    // 5000 x 2 would round to a height of 0 and is raised to 400 x 1.
    const QSize size = reader.size();
    if (sourceSize) *sourceSize = size;
    // Decoding at the pane's size: a large picture never needs its full size in memory (and Qt
    // refuses full decodes above its allocation limit).
    if (size.isValid() && (size.width() > bound || size.height() > bound))
        reader.setScaledSize(size.scaled(bound, bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        if (error) *error = reader.errorString();
        return image;
    }
    if (sourceSize && !size.isValid()) *sourceSize = image.size();
    if (image.width() > bound || image.height() > bound)
        image = image.scaled(bound, bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

Preview loadPreview(const QString& folder, const QString& name, int bound, const FolderListing* listing)
{
    Preview preview;
    preview.bound = effectiveBound(bound);
    if (name.isEmpty()) {
        preview.reason = QStringLiteral("no file");
        return preview;
    }
    const QString base = QDir::cleanPath(folder) + '/';
    bool anyFile = false;
    // Stays true while each failure is a TIFF without a reader; one broken JPEG beside it turns
    // the reason into "unreadable" or "too large".
    bool onlyUnreadableTiff = true;
    // Judged at four bytes a pixel in 64 bits: 10000 x 8000 makes 320,000,000 bytes, beyond a
    // limit of 256 MB (268,435,456).
    bool tooLarge = false;
    auto tryFiles = [&](const QStringList& files) {
        for (const QString& file : files) {
            anyFile = true;
            const QString path = base + file;
            QSize size;
            QImage image = readScaled(path, preview.bound, &size);
            if (!image.isNull()) {
                preview.image = std::move(image);
                preview.file = file;
                preview.fileTime = QFileInfo(path).lastModified();
                preview.sourceSize = size;
                return true;
            }
            if (isTiffName(file) && !hasImageReader("tiff")) {
                reportMissingTiffReader(path);
                continue;
            }
            onlyUnreadableTiff = false;
            // Pictures that Qt decodes whole before it scales (palette and grey PNGs, BMP, GIF,
            // TIFF) stop at its allocation limit; JPEG and colour PNG decode at the pane's size.
            if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(QImageReader::allocationLimit()) << 20)
                tooLarge = true;
        }
        return false;
    };
    // The second list is built only if the first loads nothing, which spares listing the folder.
    // The flags add up over both.
    if (tryFiles(exactCandidates(folder, name)) || tryFiles(anyCaseCandidates(folder, name, listing))) return preview;
    // anyFile must be tested first, because onlyUnreadableTiff is also true when no file was
    // tried.
    preview.reason = !anyFile              ? QStringLiteral("no file")
                     : onlyUnreadableTiff ? QStringLiteral("no reader for tif")
                     : tooLarge           ? QStringLiteral("too large")
                                          : QStringLiteral("unreadable");
    return preview;
}

PreviewLayout previewSplit(const QRect& listArea)
{
    PreviewLayout layout;
    if (!listArea.isValid()) {
        layout.list = listArea;
        return layout;
    }
    // An area of 600 x 400 at the origin gives a side of 300, the picture from x = 300 and a list
    // 300 wide; 1000 x 200 gives a side of 200 and a list 800 wide.
    const int side = std::min(listArea.height(), listArea.width() / 2);
    layout.picture = QRect(listArea.right() + 1 - side, listArea.top(), side, side);
    layout.list = QRect(listArea.left(), listArea.top(), listArea.width() - side, listArea.height());
    return layout;
}

} // namespace sektora
