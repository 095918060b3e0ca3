#pragma once
// The suite's shared application settings (a settings file of the suite home, chosen by
// atini_SetType) and the common text table.
#include <QString>

void atini_SetType(int type);
QString atini_FilePath();   // the file that the atini_ calls use now
// Non-zero when found (the opposite sense of ini_read_string); capacity 255 as the callers use.
int atini_ReadString(QString& value, const QString& section, const QString& key);
int atini_WriteString(const QString& value, const QString& section, const QString& key);   // 0 ok
// The program file of an application of the suite (qv.ini names it); 0 when found.
int atini_GetProg(QString& path, const QString& programKey);
// A text of the suite's common text table (numbers 288 to 297 are used); 0 when found.
int abbox_get_string(int number, QString& text);
