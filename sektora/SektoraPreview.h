#pragma once
// The preview picture of a profile: the first picture file of the profile's name that loads,
// decoded at the size of the pane that shows it; and the split of the section window's list
// area into the list and that pane.
#include <QDateTime>
#include <QMutex>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace sektora {

// The picture files of a profile N are N.<ext> with these extensions, tried in this order.
inline const QStringList& previewExtensions()
{
    static const QStringList extensions{"jpg", "jpeg", "bmp", "gif", "png", "tif", "tiff"};
    return extensions;
}

// A preview is never decoded larger than this on its long side, whatever the pane's size.
constexpr int kMaxPreviewSide = 1024;

struct Preview {
    QImage image;          // null when no file loaded
    QString file;          // the file that loaded (a name in the folder); empty when none
    QDateTime fileTime;    // its modification time when it was read
    QSize sourceSize;      // the picture's own size
    int bound = 0;         // the longest side it was decoded for
    // Why there is none: "no file", "no reader for tif" (picture files of a format this machine
    // cannot read, and no other), "too large" (a picture that Qt decodes whole, a palette PNG,
    // beyond its allocation limit of QImageReader::allocationLimit() MB), "unreadable" (files
    // there, none of them loads).
    QString reason;
};

// The file names of a folder, listed once at the first question (from any thread): one listing
// serves the previews of every profile until the section is read again.
class FolderListing {
public:
    explicit FolderListing(const QString& folder) : m_folder(folder) {}
    QStringList files() const;

private:
    QString m_folder;
    mutable QMutex m_mutex;
    mutable bool m_listed = false;
    mutable QStringList m_files;
};

// The picture files of profile `name` in the order they are tried: first each extension as
// spelt above, then, for a project from Windows ("I200.PNG"), the same order without case among
// the folder's files (listed through `listing`, or here when none is given).
QStringList previewCandidates(const QString& folder, const QString& name, const FolderListing* listing = nullptr);

// The first candidate that loads, decoded so that it fits a square of side `bound` (at most
// kMaxPreviewSide; 0 or less means kMaxPreviewSide), smaller pictures as they are, orientation
// from the file applied. The folder is listed only when no file of the exact spellings loads.
// Safe on any thread.
Preview loadPreview(const QString& folder, const QString& name, int bound, const FolderListing* listing = nullptr);

// One picture file read scaled to fit bound x bound. Null with error set when it does not load.
QImage readScaled(const QString& path, int bound, QSize* sourceSize = nullptr, QString* error = nullptr);

// The profile files of a folder: regular files (or links to them) whose name ends in ".dsd" in
// any letter case ("I200.DSD" of a project that a Windows installation wrote), sorted by name,
// each with its modification time (seconds). Only these are looked at closely: the folder's
// pictures cost a name comparison.
struct ProfileFile {
    QString name;
    qint64 time = 0;
};
bool listProfileFiles(const QString& folder, QList<ProfileFile>& files);

// Whether Qt can read pictures of this format (lower case, "tiff") on this machine.
bool hasImageReader(const QByteArray& format);

// The list area of the section window split: the picture takes a square at the right edge whose
// side is the smaller of the area's height and half its width; the list keeps the rest.
struct PreviewLayout {
    QRect list;
    QRect picture;
};
PreviewLayout previewSplit(const QRect& listArea);

} // namespace sektora
