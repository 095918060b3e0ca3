#include "base/CodePage.h"

#include <QHash>
#include <QStringDecoder>

namespace platform {
namespace {
// A byte order mark inside the text is text: only the one a file starts with is taken off (by
// decodeLegacyText itself), and a decoder left to its default would drop the next one as well.
constexpr QStringConverter::Flags kStrictUtf8 = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
// Bytes 0x80..0xFF; 0x98 is unassigned in the code page and kept as the C1 control of that number.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
} // namespace

QString decodeWindows1251(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b < 0x80 ? char16_t(b) : kHigh[b - 0x80]);
    }
    return out;
}

QByteArray encodeWindows1251(const QString& text)
{
    static const QHash<char16_t, char> reverse = [] {
        QHash<char16_t, char> map;
        for (int i = 0; i < 128; ++i) map.insert(kHigh[i], static_cast<char>(0x80 + i));
        return map;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) out.append(static_cast<char>(u));
        else out.append(reverse.value(u, '?'));
    }
    return out;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, kStrictUtf8);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

DecodedText decodeLegacyText(const QByteArray& bytes)
{
    DecodedText result;
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        result.bom = true;
        view = view.sliced(3);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, kStrictUtf8);
    QString text = decoder.decode(view);
    if (!decoder.hasError()) {
        result.text = std::move(text);
        return result;
    }
    // Line by line, so that lines added in the Windows code page to a UTF-8 file (or the other
    // way round) all read right.
    result.utf8 = false;
    result.text.clear();
    result.text.reserve(view.size());
    qsizetype pos = 0;
    while (pos < view.size()) {
        qsizetype end = view.indexOf('\n', pos);
        end = end < 0 ? view.size() : end + 1;
        const QByteArrayView line = view.sliced(pos, end - pos);
        QStringDecoder lineDecoder(QStringDecoder::Utf8, kStrictUtf8);
        const QString decoded = lineDecoder.decode(line);
        result.text += lineDecoder.hasError() ? decodeWindows1251(line.toByteArray()) : decoded;
        pos = end;
    }
    return result;
}

} // namespace platform
