// Format files of the reports: what is read, and each error named by file and line.
#include "suite/report/ReportFormat.h"

#include <gtest/gtest.h>

namespace {
using namespace suite::report;

// Sends short texts through parseFormatFile and compares the result with the first problem it
// reports, then looks into the parsed fields of the good text and at the embedded files. A problem
// reads as file, line and reason, with the file name passed by the caller and lines counted from
// 1. The last test covers the replacing of variables, which needs no format file.
TEST(ReportFormat, ReadsGoodFilesAndNamesTheLineOfEachError)
{
    struct Case {
        const char* what;
        const char* text;
        // Only the beginning of the first problem is compared, so its text may go on and further
        // problems may follow.
        const char* problem;   // null: good
    };
    const Case cases[] = {
        {"good", "[Dossier]\nFormat=1\n; comment\n[R]\nSeite=A4\nLage=quer\nRaender=10,10,10,10\nSchrift=DejaVu Sans,9\n"
                 "[Format\\Row]\nArt=Zeile\nSpalten=20L,*L,15R\nSchrift=10,fett\n[Format\\T]\nArt=Text\nText1=a|b\nText2=c\nKopfzeile=1\n",
         nullptr},
        {"not ours", "[Vt80.Proekt.Inhalt]\nSeite=A4\n", "f:1: not a format file"},
        {"empty", "", "f:1: not a format file"},
        {"entry before a section", "Format=1\n", "f:1: an entry before the first section"},
        {"no key", "[Dossier]\nFormat=1\n[R]\njunk\n", "f:4: \"junk\" is no \"Key=Value\""},
        {"bad paper", "[Dossier]\nFormat=1\n[R]\nSeite=B7\n", "f:4: paper \"B7\""},
        {"bad margins", "[Dossier]\nFormat=1\n[R]\nRaender=1,2,3\n", "f:4: \"Raender\" needs four"},
        {"bad column", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Zeile\nSpalten=20L,abc\n", "f:5: column \"abc\""},
        {"two rests", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Zeile\nSpalten=*L,*R\n", "f:5: more than one column"},
        {"no columns", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Zeile\n", "f:3: format \"X\" of Art Zeile has no \"Spalten\""},
        {"unknown art", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Bild\n", "f:4: \"Art\" \"Bild\""},
        {"a gap in the texts", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Text\nText1=a\nText3=c\n", "f:3: format \"X\" lacks Text2"},
        {"twice", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Titel\n[Format\\X]\nArt=Titel\n", "f:5: format \"X\" twice"},
        {"unknown key", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Titel\nFarbe=rot\n", "f:5: unknown key \"Farbe\""},
        {"bad font", "[Dossier]\nFormat=1\n[Format\\X]\nArt=Titel\nSchrift=200\n", "f:5: font \"200\""},
    };
    for (const Case& c : cases) {
        FormatFile file;
        QList<FormatProblem> problems;
        const bool ok = parseFormatFile(QByteArray(c.text), "f", file, problems);
        EXPECT_EQ(ok, c.problem == nullptr) << c.what;
        if (c.problem) {
            // Stops here on an empty list, because first() must not be called on one.
            ASSERT_FALSE(problems.isEmpty()) << c.what;
            EXPECT_TRUE(problems.first().toString().startsWith(QString::fromUtf8(c.problem)))
                << c.what << ": " << problems.first().toString().toStdString();
        }
    }
    FormatFile file;
    QList<FormatProblem> problems;
    // Relies on the good text staying the first case.
    ASSERT_TRUE(parseFormatFile(QByteArray(cases[0].text), "f", file, problems));
    const LineFormat* row = file.format("Row");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->columns.size(), 3);
    // Spalten=20L,*L,15R gives three columns: the star makes the middle one take the rest, and the
    // letter after the width sets the alignment, here R for the last.
    EXPECT_TRUE(row->columns[1].rest);
    EXPECT_EQ(row->columns[2].align, 'R');
    EXPECT_TRUE(row->font.bold);
    // The numbered entries come back in order, and the bar inside "a|b" is left in the text and
    // not split here.
    EXPECT_EQ(file.format("T")->texts, (QStringList{"a|b", "c"}));
    EXPECT_TRUE(file.sections.value("R").landscape);
    // Every shipped default parses.
    for (const char* name : {"ds.cfg", "vt80.cfg"}) {
        FormatFile shipped;
        EXPECT_TRUE(parseFormatFile(embeddedReportFile(name), name, shipped, problems)) << name;
    }
}

TEST(ReportFormat, VariablesExpandOnceAndUnknownOnesStay)
{
    const QMap<QString, QString> vars{{"A", "$(B)"}, {"B", "b"}};
    // The value put in for $(A) is not searched again, so its $(B) stays, while the $(B) of the
    // text itself becomes b. Searching again could run forever on values that name each other. An
    // unknown name and an unclosed "$(" stay as written.
    EXPECT_EQ(expandVariables("x $(A) $(B) $(C) $(", vars), "x $(B) b $(C) $(");
}

} // namespace
