#pragma once
// Files and paths. Paths use the native "/" separator; there are no drive letters on Linux, so
// the drive part of fio_makepath/fio_divide is empty unless the caller passes one.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

enum FioAttribute { FioFile = 1, FioFolder = 2 };

struct FioEntry {
    QString name;         // no folder
    int attributes = 0;   // FioFile or FioFolder
    QDateTime time;       // last modification
};

// Lists `folder` with a wildcard pattern ("*", "?"; "*.ext", "A1.*"); mode 1 = files only,
// 2 = files and folders ("." and ".." never). Sorted by name. 0 on success.
int fio_listdir(const QString& folder, const QString& pattern, int mode, QList<FioEntry>& entries);
bool fio_match(const QString& pattern, const QString& name);   // the wildcard rule of fio_listdir

QString fio_makepath(const QString& drive, const QString& folder, const QString& name);
void fio_divide(const QString& path, QString& drive, QString& folder, QString& name);

int fio_exist(const QString& folder, const QString& name);   // non-zero when the file or folder is there
int fio_ispath(const QString& path);                         // non-zero when a folder is there

int fio_copy(const QString& source, const QString& target);  // 0 = copied (target replaced atomically)
// As fio_copy, but never replaces: the complete copy takes the target's name only when no file
// has it (1 source unreadable, 2 target unusable or there, 3 write failed). Nothing is left behind.
int fio_copy_new(const QString& source, const QString& target);
int fio_purge(const QString& path);                          // 0 = deleted or not there
int fio_rename(const QString& from, const QString& to);      // 0 = done; never replaces an existing target
int fio_mkdir(const QString& path);                          // 0 = made or already there (parents too)
int fio_rmdir(const QString& path);                          // 0 = removed (must be empty)
// The full path of a name that nothing in `folder` has (empty = the temporary folder): prefix and
// random letters. The file is not created.
QString fio_tmpnam(const QString& folder, const QString& prefix);
int fio_test_filename(const QString& name);                  // 0 = valid as one file name

// ---- names as the file system spells them ------------------------------------------------------
// A Linux file name is bytes. Decoded, each byte that is no part of UTF-8 text becomes one code unit
// U+DC80..U+DCFF (no UTF-8 text decodes to such a lone surrogate), so that two different names never
// decode alike and fio_encodeName gives the bytes back. Qt's own file classes write every path as
// UTF-8 (QFile::encodeName turns such a code unit into U+FFFD): a path that is not exact must go
// through fio_encodeName and the system calls.
QString fio_decodeName(const QByteArray& bytes);
QByteArray fio_encodeName(const QString& name);
bool fio_isExactName(const QString& name);     // no byte of it is outside UTF-8 text
// The name as a user reads it: every byte that is no UTF-8 text as "\xHH", marked with a trailing
// " (?)" so that it cannot pass for a name that is spelt so.
QString fio_displayName(const QString& name);

// What the file system takes: 0 when path (absolute) can be used, else why not.
enum FioPathCheck { FioPathOk = 0, FioPathTooLong = 1, FioNameTooLong = 2, FioPathEmpty = 3 };
int fio_check_path(const QString& path);
constexpr int kFioPathMax = 4096;   // bytes with the terminator (PATH_MAX)
constexpr int kFioNameMax = 255;    // bytes of one name (NAME_MAX)
int fio_get_extention_pos(const QString& name);              // index of the last ".", negative = none
QString fio_gethostname();

namespace suite {
// Opens a data file for reading only when it is a regular file: a FIFO or a device in its place
// would block the reader, or never end. The descriptor (close on exec), or -1.
enum class DataFileOpen { Opened, Missing, NotAFile, Failed };
int openDataFile(const QString& path, DataFileOpen& result);
// Reads a regular file of at most limit bytes whole: name relative to the open folder dirFd
// (AT_FDCWD for a path), opened without blocking and, with noFollow, never through a final
// link. False, and bytes empty, for anything else.
bool readRegularFileAt(int dirFd, const QByteArray& name, QByteArray& bytes, qint64 limit, bool noFollow = false);
} // namespace suite
