#pragma once
// Files and paths. Paths use the native "/" separator; there are no drive letters on Linux, so
// the drive part of fio_makepath/fio_divide is empty unless the caller passes one.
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
int fio_purge(const QString& path);                          // 0 = deleted or not there
int fio_rename(const QString& from, const QString& to);      // 0 = done; never replaces an existing target
int fio_mkdir(const QString& path);                          // 0 = made or already there (parents too)
int fio_rmdir(const QString& path);                          // 0 = removed (must be empty)
// The full path of a name that nothing in `folder` has (empty = the temporary folder): prefix and
// random letters. The file is not created.
QString fio_tmpnam(const QString& folder, const QString& prefix);
int fio_test_filename(const QString& name);                  // 0 = valid as one file name
int fio_get_extention_pos(const QString& name);              // index of the last ".", negative = none
QString fio_gethostname();

namespace suite {
// Opens a data file for reading only when it is a regular file: a FIFO or a device in its place
// would block the reader, or never end. The descriptor (close on exec), or -1.
enum class DataFileOpen { Opened, Missing, NotAFile, Failed };
int openDataFile(const QString& path, DataFileOpen& result);
} // namespace suite
