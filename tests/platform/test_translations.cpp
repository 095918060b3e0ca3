// The English translation: every text of the string table has one, and no translated text (of the
// string table or of any other context) drops or reorders a placeholder of its Russian original.
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "platform/Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace platform;

namespace {

const QString kQmFolder = QStringLiteral(DOSSIER_TEST_BUILD_DIR "/share/dossier/translations");
const QString kTsFile = QStringLiteral(DOSSIER_TEST_SOURCE_DIR "/translations/dossier_en.ts");

// "%1".."%9" by number; "%s"/"%d" in their order, since they take the arguments in order.
struct Placeholders {
    QStringList numbered;   // sorted
    QStringList ordered;
    bool operator==(const Placeholders&) const = default;
};

Placeholders placeholdersOf(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("%(%|[1-9]|s|d)"));
    Placeholders p;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString t = it.next().captured(0);
        if (t == u"%%") continue;
        (t.back().isDigit() ? p.numbered : p.ordered).append(t);
    }
    p.numbered.sort();
    p.numbered.removeDuplicates();
    return p;
}

struct TsMessage {
    QString context, source, translation;
    bool finished = false;
};

QList<TsMessage> readTs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    QList<TsMessage> messages;
    QString context;
    TsMessage current;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"message") current = TsMessage{context, {}, {}, false};
        else if (xml.name() == u"name") context = xml.readElementText();
        else if (xml.name() == u"source") current.source = xml.readElementText();
        else if (xml.name() == u"translation") {
            current.finished = xml.attributes().value("type").isEmpty();
            current.translation = xml.readElementText();
            messages.append(current);
        }
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return messages;
}

} // namespace

TEST(EnglishTranslation, EveryStringTableTextHasOneKeepingItsPlaceholders)
{
    QTranslator english;
    ASSERT_TRUE(english.load(kQmFolder + "/dossier_en.qm")) << qPrintable(kQmFolder);
    for (const StringEntry& e : stringTable()) {
        const QString russian = QString::fromUtf8(e.text);
        const QString translated = english.translate("StringTable", e.text);
        ASSERT_FALSE(translated.isEmpty()) << "no English text for string id " << e.id;
        EXPECT_EQ(placeholdersOf(translated), placeholdersOf(russian)) << "string id " << e.id;
        // A table split at line feeds (columns, document strings) keeps its fields.
        EXPECT_EQ(translated.count(u'\n') == 0, russian.count(u'\n') == 0) << "string id " << e.id;
    }
}

TEST(EnglishTranslation, NoTranslatedTextDropsAPlaceholderOrAnAccelerator)
{
    const QList<TsMessage> messages = readTs(kTsFile);
    ASSERT_FALSE(messages.isEmpty()) << qPrintable(kTsFile);
    int translated = 0;
    for (const TsMessage& m : messages) {
        if (!m.finished || m.translation.isEmpty()) continue;
        ++translated;
        const QString where = m.context + ": " + m.source;
        EXPECT_EQ(placeholdersOf(m.translation), placeholdersOf(m.source)) << qPrintable(where);
        // "&File": a menu text keeps its accelerator ("&&" is a plain ampersand).
        const auto accelerators = [](QString s) { return s.remove(QStringLiteral("&&")).count(u'&'); };
        EXPECT_EQ(accelerators(m.translation), accelerators(m.source)) << qPrintable(where);
        // The texts of the string table that are split at line feeds keep their number of fields.
        if (m.context == u"StringTable" && (m.source.startsWith(u'\n') || m.source.contains(u'|'))) {
            EXPECT_EQ(m.translation.count(u'\n') + m.translation.count(u'|'), m.source.count(u'\n') + m.source.count(u'|'))
                << qPrintable(where);
        }
    }
    EXPECT_GT(translated, 0);
}

TEST(EnglishTranslation, MessageTextFollowsTheInstalledTranslator)
{
    EXPECT_EQ(messageText(68), QString("Папка с DOSSIER.HLP не найдена."));
    QTranslator english;
    ASSERT_TRUE(english.load(kQmFolder + "/dossier_en.qm"));
    QCoreApplication::installTranslator(&english);
    const QString filled = messageText(61236, {"P1 (Bridges)", "12", "3"});
    const QString keyWord = messageText(61275);
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(filled, QString("P1 (Bridges) - 12 position(s), 3 marked"));
    EXPECT_EQ(keyWord, QString("Titel"));   // a key word of dsfem.cfg stays itself
    EXPECT_EQ(messageText(68), QString("Папка с DOSSIER.HLP не найдена."));
}
