#pragma once
// Settings files with Windows INI semantics: section and key names compare without case, and a
// rewrite keeps the order, the comments and every unknown entry as they were. Files are read as
// UTF-8, or as Windows-1251 when they are not valid UTF-8 (files from the Windows installations),
// and written UTF-8. Every rewrite is atomic (base/AtomicFile.h).
//
// An empty `file` means the suite's qv.ini (suite/settings/SuiteHome.h). Result sense: 0 = found / done,
// non-zero = missing / failed. A failed write leaves the old file as it was.
#include <QList>
#include <QString>

int ini_read_string(const QString& file, const QString& section, const QString& key, QString& value,
                    int capacity = 0);   // capacity counts the terminator: the value is cut to capacity-1
int ini_read_long(const QString& file, const QString& section, const QString& key, long& value);
// Numbers separated by blanks or commas; maxCount 0 = no limit.
int ini_read_longs(const QString& file, const QString& section, const QString& key, QList<long>& values,
                   int maxCount = 0);

int ini_write_string(const QString& file, const QString& section, const QString& key, const QString& value);
int ini_write_long(const QString& file, const QString& section, const QString& key, long value);
int ini_write_longs(const QString& file, const QString& section, const QString& key, const QList<long>& values);
int ini_delete_entry(const QString& file, const QString& section, const QString& key);
int ini_delete_section(const QString& file, const QString& section);
