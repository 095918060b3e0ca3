#pragma once
// Text of files from the Windows installations: they are UTF-8 or, when not valid UTF-8, in the
// Windows Cyrillic code page (1251). Our own table, so that reading does not depend on ICU.
#include <QByteArray>
#include <QString>

namespace platform {

QString decodeWindows1251(const QByteArray& bytes);
QByteArray encodeWindows1251(const QString& text);   // characters outside the code page become '?'
bool isValidUtf8(const QByteArray& bytes);

// UTF-8 when valid (a leading byte order mark is dropped); otherwise each line that is not valid
// UTF-8 is read as Windows-1251 (utf8 false).
struct DecodedText {
    QString text;
    bool utf8 = true;
    bool bom = false;
};
DecodedText decodeLegacyText(const QByteArray& bytes);

} // namespace platform
