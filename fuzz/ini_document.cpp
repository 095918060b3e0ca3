// The settings-file reader: any bytes parse; a UTF-8 file is written back byte for byte; a
// Windows-1251 file is written back as UTF-8 that reads the same; values changed through the
// document read back as set, and every other entry keeps its value; the look-up of one value in
// the text alone agrees with the document.
#include "base/CodePage.h"
#include "base/IniDocument.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

using suite::IniDocument;

namespace {
void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "ini_document: %s\n", what);
    std::abort();
}

// Every section and key the document reports has a value, and `other` holds the same values.
void checkSameValues(const IniDocument& doc, const IniDocument& other)
{
    check(doc.sectionNames() == other.sectionNames(), "sections differ after a round trip");
    for (const QString& section : doc.sectionNames()) {
        check(doc.hasSection(section), "a listed section is missing");
        check(doc.keys(section) == other.keys(section), "keys differ after a round trip");
        for (const QString& key : doc.keys(section)) {
            const std::optional<QString> value = doc.value(section, key);
            check(value.has_value(), "a listed key has no value");
            check(value == other.value(section, key), "a value differs after a round trip");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::fromBytes(bytes);
    const QByteArray written = doc.toBytes();
    if (doc.wasUtf8()) check(written == bytes, "a UTF-8 file is not written back byte for byte");
    const IniDocument reread = IniDocument::fromBytes(written);
    check(reread.wasUtf8(), "written text is not UTF-8");
    check(reread.toBytes() == written, "a written file does not read back to the same bytes");
    checkSameValues(doc, reread);

    // The look-up in the text without a document answers as the document does.
    const QString text = platform::decodeLegacyText(bytes).text;
    for (const QString& section : doc.sectionNames()) {
        for (const QString& key : doc.keys(section))
            check(IniDocument::valueInText(text, section, key) == doc.value(section, key), "the look-up in the text differs");
        check(IniDocument::valueInText(text, section, QStringLiteral("NoSuchKey")) == doc.value(section, QStringLiteral("NoSuchKey")),
              "the look-up in the text differs for a missing key");
    }

    // Edits through the document: change the first key of every section, add one, remove one.
    const QStringList sections = doc.sectionNames();
    for (const QString& section : sections) {
        const QStringList keys = doc.keys(section);
        if (!keys.isEmpty()) {
            if (doc.setValue(section, keys.first(), QStringLiteral(" changed value ")))
                check(doc.value(section, keys.first()) == QStringLiteral("changed value"), "a set value reads otherwise");
            if (keys.size() > 1) {
                doc.removeKey(section, keys.last());
                check(!doc.value(section, keys.last()).has_value(), "a removed key is still there");
            }
        }
        if (doc.setValue(section, QStringLiteral("AddedKey"), QStringLiteral("added")))
            check(doc.value(section, QStringLiteral("AddedKey")) == QStringLiteral("added"), "an added key reads otherwise");
    }
    doc.setValue(QStringLiteral("Added Section"), QStringLiteral("Key"), QStringLiteral("value"));
    check(doc.value(QStringLiteral("Added Section"), QStringLiteral("Key")) == QStringLiteral("value"),
          "a new section's value reads otherwise");
    checkSameValues(doc, IniDocument::fromBytes(doc.toBytes()));
    return 0;
}
