// The project and group services on a suite home in a temporary folder.
#include "suite/runtime/DdeApi.h"
#include "suite/runtime/FileIO.h"
#include "base/IniDocument.h"
#include "suite/projects/ProjectLock.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::SuiteFixture;

namespace {

// Keeps the list's own order, so one comparison with a QStringList checks both the content and the
// order of a group list.
QStringList groupNames(const QList<QvGroupEntry>& groups)
{
    QStringList names;
    for (const QvGroupEntry& g : groups) names.append(g.name);
    return names;
}

QStringList projectNames(const QList<QvProjectRecord>& projects)
{
    QStringList names;
    for (const QvProjectRecord& p : projects) names.append(p.name);
    return names;
}

} // namespace

// ---- groups ------------------------------------------------------------------------------------

TEST(ProjectGroups, RegisterListResolveAndRemove)
{
    SuiteFixture suite;
    // Zeta is registered before alpha so that the two listings must differ. A plain character sort
    // would also put "Z" (0x5A) before "a" (0x61) and so look like file order; alpha comes first
    // just when case is ignored.
    const QString zeta = suite.addGroup("Zeta", "последняя");
    const QString alpha = suite.addGroup("alpha", QString(), true, "sub/alpha");
    const QString mid = suite.addGroup("Мосты", "мосты и путепроводы");

    QList<QvGroupEntry> groups;
    ASSERT_TRUE(qvproj_GetGroupList(groups));
    EXPECT_EQ(groupNames(groups), (QStringList{"Zeta", "alpha", "Мосты"}));   // file order
    ASSERT_TRUE(qvproj_GetGroupListSort(groups));
    EXPECT_EQ(groupNames(groups), (QStringList{"alpha", "Zeta", "Мосты"}));   // by name, case ignored
    EXPECT_EQ(groups[0].folder, alpha);

    // the group file says the name and the note
    suite::IniDocument file;
    // Reads the group file directly instead of asking the service, so the check holds for what is
    // on disk.
    ASSERT_TRUE(file.load(mid + "/qvgruppe.ini"));
    EXPECT_EQ(file.value("GruppeInfo", "Name").value_or(""), "Мосты");

    // These three are reused as output of the calls below, so each expectation has to stand right
    // after the call that fills its variable.
    QString name, folder, note;
    EXPECT_TRUE(qvproj_GetGroupName(alpha + "/", name));   // a trailing separator is no other folder
    EXPECT_EQ(name, "alpha");
    // "sub" holds alpha's folder but is not itself registered. The lookup wants the group's own
    // folder, not one above it.
    EXPECT_FALSE(qvproj_GetGroupName(suite.path("sub"), name));
    EXPECT_TRUE(qvproj_GetGroupPath("ZETA", folder));     // names compare without case
    EXPECT_EQ(folder, zeta);
    // Nothing was created at "elsewhere": a full path is handed back as it is, without a look in
    // the group list. "relative/path" below gets no such treatment and fails like an unknown name.
    EXPECT_TRUE(qvproj_GetGroupPath(suite.path("elsewhere"), folder));   // a folder stands for a group
    EXPECT_EQ(folder, suite.path("elsewhere"));
    EXPECT_FALSE(qvproj_GetGroupPath("nobody", folder));
    EXPECT_FALSE(qvproj_GetGroupPath("relative/path", folder));
    EXPECT_TRUE(qvproj_GetGroupNote("Мосты", note));
    EXPECT_EQ(note, "мосты и путепроводы");
    // note still holds the text of "Мосты" from the call before, so the empty check proves that a
    // failed call clears its output.
    EXPECT_FALSE(qvproj_GetGroupNote("alpha", note));   // no note
    EXPECT_TRUE(note.isEmpty());

    // Gives the group a project before it is taken off the list, so that there is content whose
    // survival can be checked.
    suite.addProject("Zeta", "Keep");
    QString error;
    ASSERT_TRUE(suite::unregisterGroup("zeta", error)) << error.toStdString();
    ASSERT_TRUE(qvproj_GetGroupList(groups));
    EXPECT_EQ(groupNames(groups), (QStringList{"alpha", "Мосты"}));
    // the folder and its projects stay, and still work when named by the folder
    EXPECT_TRUE(QFileInfo(zeta + "/qvgruppe.ini").isFile());
    EXPECT_TRUE(qvproj_ExistProject(zeta, "Keep", QvTypeProject));
    // The entry went with the first call, so a second one has nothing to remove and reports
    // failure.
    EXPECT_FALSE(suite::unregisterGroup("zeta", error));

    // an unregistered group is recognised by its group file, and can be registered again from it
    ASSERT_TRUE(suite::readGroupFile(zeta, name, note));
    EXPECT_EQ(name, "Zeta");
    // The name read from the group file is passed straight on. This is the whole way back into the
    // list: read the folder's file, then register the folder under that name.
    ASSERT_TRUE(suite::registerGroupFolder(zeta, name, error)) << error.toStdString();
    EXPECT_TRUE(qvproj_GetGroupName(zeta, name));
}

TEST(ProjectGroups, GroupFileRules)
{
    SuiteFixture suite;
    // The third argument leaves the group out of the list in qv.ini. Its folder and group file
    // exist all the same, which is why readGroupFile succeeds below while qvproj_GetGroupName,
    // which goes by the list, fails.
    const QString plain = suite.addGroup("Unregistered", QString(), false);
    QString name, note;
    ASSERT_TRUE(suite::readGroupFile(plain, name, note));
    EXPECT_EQ(name, "Unregistered");
    EXPECT_EQ(note, "   ");   // a missing note reads as three blanks
    EXPECT_FALSE(qvproj_GetGroupName(plain, name));

    suite.writeFile("noname/qvgruppe.ini", "[GruppeInfo]\nInfo=only a note\n");
    EXPECT_FALSE(suite::readGroupFile(suite.path("noname"), name, note));   // no "Name": no group file
    EXPECT_FALSE(suite::readGroupFile(suite.path("missing"), name, note));
}

TEST(ProjectGroups, RefusedGroupsChangeNothing)
{
    SuiteFixture suite;
    suite.addGroup("Taken");
    // Loose has a group file with its own name but no entry in the list. The last case below needs
    // it: its folder already belongs to a group called something other than "Other".
    suite.addGroup("Loose", QString(), false);
    // Taken after the setup and compared byte by byte at the end, so a trace left in qv.ini by one
    // of the nine refusals would show.
    const QByteArray before = testsupport::readAll(suite.path("qv.ini"));
    // Each row breaks one rule and keeps its other argument acceptable, so a refusal can be put
    // down to the rule named in why, which is printed when the row fails.
    const struct {
        const char* why;
        QString folder;
        QString name;
    } cases[] = {
        {"name with a separator", suite.path("a"), "a/b"},
        {"dot dot", suite.path("b"), ".."},
        {"empty name", suite.path("c"), ""},
        {"equals sign breaks the entry", suite.path("d"), "a=b"},
        {"name taken, other case", suite.path("e"), "TAKEN"},
        {"folder taken", suite.path("Taken"), "Other"},
        {"relative folder", "rel/folder", "Rel"},
        {"name too long", suite.path("f"), QString(80, 'x')},
        {"folder of an unregistered group of another name", suite.path("Loose"), "Other"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // check that this row explains its refusal.
        QString error;
        EXPECT_FALSE(suite::createGroup(c.folder, c.name, QString(), error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
    }
    EXPECT_EQ(testsupport::readAll(suite.path("qv.ini")), before);
}

TEST(ProjectGroups, MissingQvIniFailsQuietly)
{
    SuiteFixture suite;
    suite.addGroup("G");
    // Removes just the list. The folder G and its group file stay, which is what lets the lookup
    // by folder further down still succeed.
    QFile::remove(suite.path("qv.ini"));
    QList<QvGroupEntry> groups;
    QString name, folder, error;
    EXPECT_FALSE(qvproj_GetGroupList(groups));
    EXPECT_FALSE(qvproj_GetGroupListSort(groups));
    EXPECT_FALSE(qvproj_GetGroupName(suite.path("G"), name));
    EXPECT_FALSE(qvproj_GetGroupPath("G", folder));
    EXPECT_FALSE(suite::createGroup(suite.path("H"), "H", QString(), error));
    EXPECT_FALSE(suite::unregisterGroup("G", error));
    EXPECT_FALSE(QFileInfo::exists(suite.path("qv.ini")));   // not made behind the user's back
    // a folder still works as a group
    QList<QvProjectRecord> projects;
    // Naming the group by its full path needs no list, so this works while the call with "G" above
    // fails.
    EXPECT_TRUE(qvproj_GetGroupInfo(suite.path("G"), projects));

    // qv.ini that is a folder: the same failures
    QDir().mkpath(suite.path("qv.ini"));
    // The path now exists but cannot be read as a file, so a mere test for existence would not be
    // enough to catch this case.
    EXPECT_FALSE(qvproj_GetGroupList(groups));
    EXPECT_FALSE(suite::createGroup(suite.path("H"), "H", QString(), error));
}

// ---- projects and sections ---------------------------------------------------------------------

TEST(Projects, RecognisedAndNot)
{
    SuiteFixture suite;
    const QString group = suite.addGroup("G");
    suite.addProject("G", "Real");
    suite.writeFile("G/Plain/Statik/projekt.ini");        // section-like content, but no project
    suite.writeFile("G/FileNotFolder");
    // Makes a folder with the name of the information file. A check that asks just whether the
    // name exists would take InfoIsFolder for a project; it has to be a regular file.
    QDir().mkpath(group + "/InfoIsFolder/qv_proj.ini");
    // The last two rows are edge cases: the group folder holds qvgruppe.ini but no qv_proj.ini,
    // and an empty path must not count as a project either.
    const struct {
        QString folder;
        bool project;
    } cases[] = {
        {group + "/Real", true},
        {group + "/Real/", true},
        {group + "/Plain", false},
        {group + "/FileNotFolder", false},
        {group + "/InfoIsFolder", false},
        {group + "/Missing", false},
        {group, false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(qvproj_IsProject(c.folder) != 0, c.project) << c.folder.toStdString();

    suite.writeFile("G/.#copy-Real-0001/qv_proj.ini");   // a copy being made elsewhere is no project yet
    QList<QvProjectRecord> projects;
    ASSERT_TRUE(qvproj_GetGroupInfo("G", projects));
    // The group also holds Plain, FileNotFolder, InfoIsFolder and the half-made copy by now; the
    // listing has to pass over all four.
    EXPECT_EQ(projectNames(projects), QStringList{"Real"});
    EXPECT_FALSE(qvproj_GetGroupInfo("nobody", projects));
    // A full path resolves as a group without being registered, but listing it still fails when
    // the folder is not there.
    EXPECT_FALSE(qvproj_GetGroupInfo(suite.path("no-folder"), projects));
}

TEST(Projects, ListedByNameWithoutCase)
{
    SuiteFixture suite;
    suite.addGroup("G");
    // Added out of order on purpose: beta goes in first and must come out second, after Alpha. The
    // Cyrillic name sorts after the Latin ones.
    for (const char* name : {"beta", "Alpha", "gamma", "Бета"}) suite.addProject("G", name);
    QList<QvProjectRecord> projects;
    ASSERT_TRUE(qvproj_GetGroupInfoSort("G", projects));
    EXPECT_EQ(projectNames(projects), (QStringList{"Alpha", "beta", "gamma", "Бета"}));
}

TEST(SectionTypes, LookupsAndQvIniExtension)
{
    SuiteFixture suite;
    // Types 1 and 2 share the folder "Statik". That is why a lookup by sub-folder cannot give back
    // every type it was built from, and why the loop treats type 2 apart.
    const struct {
        quint32 type;
        const char* subFolder;
    } builtIn[] = {{1, "Statik"}, {2, "Statik"}, {4, "FEM"}, {8, "Drafta"}, {32, "Dokumente"}, {0x200, "Zizez"}, {1024, "Sektora"}};
    for (const auto& b : builtIn) {
        QvSectionType byType, bySub, byAlias;
        ASSERT_TRUE(qvproj_BGInfoByType(b.type, byType)) << b.type;
        EXPECT_EQ(byType.subFolder, b.subFolder);
        // The alias is the display name just read by type, put in lower case. The round trip so
        // checks that the two lookups agree and that case is ignored, without the names being
        // spelled out here.
        ASSERT_TRUE(qvproj_BGInfoByAlias(byType.displayName.toLower(), byAlias));
        EXPECT_EQ(byAlias.type, b.type);
        ASSERT_TRUE(qvproj_BGInfoBySubdir(QString(b.subFolder).toUpper(), bySub));
        EXPECT_EQ(bySub.type, b.type == 2 ? 1u : b.type);   // the shared folder names the current format
    }
    QvSectionType info;
    // A lookup takes one type, not a mask: 3 is 1 and 2 together and is refused although both
    // parts are known. 0x80 is unknown at this point and becomes known through the qv.ini entry
    // below.
    for (quint32 unknown : {0u, 0x80u, 0x8000u, 0x20000u, 3u}) EXPECT_FALSE(qvproj_BGInfoByType(unknown, info)) << unknown;
    EXPECT_FALSE(qvproj_BGInfoBySubdir("Nothing", info));
    EXPECT_FALSE(qvproj_BGInfoByAlias("", info));

    // qv.ini adds a type; entries that clash with a known one or are malformed are left out
    suite::IniDocument qv;
    // Loaded before the new values are set, so that saving writes the entries already in the file
    // back along with them.
    qv.load(suite.path("qv.ini"));
    // The key is the type, the value is the sub-folder and the display name with a comma between
    // them. This entry is the one of the five that must be accepted.
    qv.setValue("Bereiche", "0x80", "Plaene,Чертежи");
    qv.setValue("Bereiche", "0x100", "Statik,Дубль");     // sub-folder taken
    qv.setValue("Bereiche", "16", "Extra,Extra");          // outside the section bits
    qv.setValue("Bereiche", "0x40", "NoDisplayName");
    qv.setValue("Bereiche", "1", "Other,Другое");          // type taken
    ASSERT_TRUE(qv.saveCached(suite.path("qv.ini")));
    // 0x80 was refused a few lines above in the same process, so finding it now proves that a
    // changed qv.ini is taken up without a restart. The lower-case spelling also checks that case
    // is ignored.
    ASSERT_TRUE(qvproj_BGInfoBySubdir("plaene", info));
    EXPECT_EQ(info.type, 0x80u);
    EXPECT_EQ(info.displayName, "Чертежи");
    EXPECT_FALSE(qvproj_BGInfoByType(0x100, info));
    EXPECT_FALSE(qvproj_BGInfoByType(16, info));
    EXPECT_FALSE(qvproj_BGInfoByType(0x40, info));
    // The entry "Other" for type 1 must not replace the built-in one, or the existing "Statik"
    // folders would no longer be found under their type.
    ASSERT_TRUE(qvproj_BGInfoByType(1, info));
    EXPECT_EQ(info.subFolder, "Statik");

    // a project can have the added section
    suite.addGroup("G");
    // The added type works like a built-in one: its bit goes into the mask next to QvTypeWord, and
    // its folder is created in the spelling given in qv.ini.
    suite.addProject("G", "P", 0x80 | QvTypeWord);
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("G", "P", record));
    EXPECT_EQ(record.sectionMask, 0x80u | QvTypeWord);
    EXPECT_TRUE(QFileInfo(suite.path("G/P/Plaene")).isDir());
}

TEST(SectionTypes, CalculationFormatsToldApartByMarkers)
{
    SuiteFixture suite;
    suite.addGroup("G");
    // The first three rows store a mask that disagrees with the marker files, so that the markers
    // can be seen to win. With both markers the old format wins. Without markers the stored mask
    // decides, and where that is 0 there is no section at all.
    const struct {
        const char* name;
        QStringList markers;
        quint32 storedMask;   // what the information file says
        quint32 expected;     // the project's section mask
    } cases[] = {
        {"Current", {"projekt.ini"}, QvTypeCalcOld, QvTypeCalc},
        {"Old", {"posiverz.qvs"}, QvTypeCalc, QvTypeCalcOld},
        {"Both", {"projekt.ini", "posiverz.qvs"}, QvTypeCalc, QvTypeCalcOld},
        {"NeitherSaidOld", {}, QvTypeCalcOld, QvTypeCalcOld},
        {"NeitherSaidNothing", {}, 0, 0},
    };
    for (const auto& c : cases) {
        // Created with mask 0 because a project created with a calculation section gets a marker
        // file at once, which would spoil the rows without markers. The Statik folder is made by
        // hand instead.
        const QString folder = suite.addProject("G", c.name, 0);
        QDir().mkpath(folder + "/Statik");
        for (const QString& m : c.markers) suite.writeFile(QStringLiteral("G/%1/Statik/%2").arg(c.name, m));
        // The mask is written straight into the file. Going through writeProjectInfo would not do,
        // since that sets the stored mask from the folders and not from the value given.
        suite::IniDocument info;
        info.load(folder + "/qv_proj.ini");
        info.setValue("Projekt", "Bereiche", QString::number(c.storedMask));
        ASSERT_TRUE(info.save(folder + "/qv_proj.ini"));

        QvProjectRecord record;
        ASSERT_TRUE(qvproj_GetProjInfo("G", c.name, record)) << c.name;
        EXPECT_EQ(record.sectionMask, c.expected) << c.name;
        // Looks at the folder alone and knows nothing of the stored mask. In the row
        // "NeitherSaidOld" it therefore gives 0 while the project's mask is still QvTypeCalcOld.
        const quint32 marked = suite::SectionTypes::typeOfSectionFolder(folder + "/Statik");
        EXPECT_EQ(marked, c.markers.isEmpty() ? 0u : c.expected) << c.name;
        // At most one of the two formats may be reported for a project. In the last row both calls
        // must say no, although the Statik folder is there.
        EXPECT_EQ(qvproj_ExistProject("G", c.name, QvTypeCalc) != 0, c.expected == QvTypeCalc) << c.name;
        EXPECT_EQ(qvproj_ExistProject("G", c.name, QvTypeCalcOld) != 0, c.expected == QvTypeCalcOld) << c.name;
    }
    // a new project's calculation section carries the marker of its format from the start
    suite.addProject("G", "NewCurrent", QvTypeCalc);
    suite.addProject("G", "NewOld", QvTypeCalcOld);
    // Both formats asked for at creation end up as the current one, because they share one folder.
    // This is the reverse of the row "Both" above, where two markers found on disk mean the old
    // format.
    suite.addProject("G", "NewBoth", QvTypeCalc | QvTypeCalcOld);
    EXPECT_EQ(suite::SectionTypes::typeOfSectionFolder(suite.path("G/NewCurrent/Statik")), QvTypeCalc);
    EXPECT_EQ(suite::SectionTypes::typeOfSectionFolder(suite.path("G/NewOld/Statik")), QvTypeCalcOld);
    EXPECT_EQ(suite::SectionTypes::typeOfSectionFolder(suite.path("G/NewBoth/Statik")), QvTypeCalc);
}

TEST(SectionTypes, BestTypeFromContent)
{
    SuiteFixture suite;
    // A name ending in a slash is created as a folder, the others as files. Types found side by
    // side are joined, as in "mixed"; the calculation markers are the exception, where
    // posiverz.qvs outweighs projekt.ini.
    const struct {
        const char* folder;
        QStringList files;
        quint32 expected;
    } cases[] = {
        {"calc", {"projekt.ini", "A1.pos"}, QvTypeCalc},
        {"old", {"posiverz.qvs", "projekt.ini"}, QvTypeCalcOld},
        {"fem", {"plate.ds"}, QvTypeFem},
        {"femresults", {"plate.erg/"}, QvTypeFem},
        {"word", {"report.docx"}, QvTypeWord},
        {"wordupper", {"REPORT.DOC"}, QvTypeWord},
        {"profiles", {"I200.dsd", "I200.png"}, QvTypeSektora},
        {"drafta", {"DFp1plan", "DFa2plan"}, QvTypeDrafta},
        {"mixed", {"a.doc", "b.dsd"}, QvTypeWord | QvTypeSektora},
        {"nothing", {"readme.txt"}, 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) {
        QDir().mkpath(suite.path(c.folder));
        for (const QString& f : c.files) {
            if (f.endsWith('/')) QDir().mkpath(suite.path(QString(c.folder) + '/' + f));
            else suite.writeFile(QString(c.folder) + '/' + f, "x");
        }
        EXPECT_EQ(qvproj_TryBestType(suite.path(c.folder)), c.expected) << c.folder;
    }
    EXPECT_EQ(qvproj_TryBestType(suite.path("not-there")), 0u);
    // A bare section header is enough: the presence of the information file makes the folder a
    // project, whatever else could be read from its content.
    suite.writeFile("proj/qv_proj.ini", "[Projekt]\n");
    EXPECT_EQ(qvproj_TryBestType(suite.path("proj")), quint32(QvTypeProject));
}

TEST(Projects, InformationRoundTrip)
{
    SuiteFixture suite;
    suite.addGroup("G");
    suite::ProjectInfo info;
    // The fields go in by position: name, title, the two codes, author, date and section mask. The
    // checks after reading follow the same order.
    info.record = {"Brücke 7", "Мост через реку", "МС-101", "Заказ 7/24", "Иванов И. И.", "15.01.2024",
                   QvTypeCalc | QvTypeWord | QvTypeFem};
    // The blocks are Allgemein, Architekt and Bauherr, in this order, which gives the line counts
    // 3, 0 and 1 below. The empty line in the middle of the first block counts and must come back.
    info.blocks = {{"Объект: мост", "", "Стадия П"}, {}, {"Заказчик"}};
    info.footer = "МС-101 · мост";
    const QString folder = suite.addProject("G", info);

    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("G", "Brücke 7", record));
    EXPECT_EQ(record.name, "Brücke 7");
    EXPECT_EQ(record.title, "Мост через реку");
    EXPECT_EQ(record.code1, "МС-101");
    EXPECT_EQ(record.code2, "Заказ 7/24");
    EXPECT_EQ(record.author, "Иванов И. И.");
    EXPECT_EQ(record.date, "15.01.2024");
    EXPECT_EQ(record.sectionMask, QvTypeCalc | QvTypeWord | QvTypeFem);
    ASSERT_TRUE(qvproj_GetProjInfo(suite.path("G"), "Brücke 7", record));   // the group's folder in place of its name

    QStringList lines;
    EXPECT_EQ(qvproj_GetInfLineNumber("G", "Brücke 7", "Allgemein"), 3);
    EXPECT_EQ(qvproj_GetInfLineNumber("G", "Brücke 7", "Architekt"), 0);
    EXPECT_EQ(qvproj_GetInfLineNumber("G", "Brücke 7", "bauherr"), 1);
    // For a missing project the count may be zero or negative, so callers should test for a value
    // above 0.
    EXPECT_LE(qvproj_GetInfLineNumber("G", "Missing", "Allgemein"), 0);
    ASSERT_TRUE(qvproj_GetInfStrings("G", "Brücke 7", "Allgemein", 3, lines));
    EXPECT_EQ(lines, (QStringList{"Объект: мост", "", "Стадия П"}));
    // The number is an upper limit: of the three stored lines the first two are handed out, and
    // that is no failure.
    ASSERT_TRUE(qvproj_GetInfStrings("G", "Brücke 7", "Allgemein", 2, lines));
    EXPECT_EQ(lines.size(), 2);
    QString footer;
    ASSERT_TRUE(qvproj_GetProjectFooter("G", "Brücke 7", footer));
    EXPECT_EQ(footer, "МС-101 · мост");

    // changing the information keeps the sections; the stored mask follows the folders
    info.record.title = "Мост через реку, вариант 2";
    // A mask of 0 must not be taken as a wish to remove sections. After the write the mask read
    // back still has all three, since it comes from the folders on disk.
    info.record.sectionMask = 0;
    info.blocks[1] = {"Бюро «Линия»"};
    QString error;
    ASSERT_TRUE(suite::writeProjectInfo("G", info, error)) << error.toStdString();
    ASSERT_TRUE(qvproj_GetProjInfo("G", "Brücke 7", record));
    EXPECT_EQ(record.title, "Мост через реку, вариант 2");
    EXPECT_EQ(record.sectionMask, QvTypeCalc | QvTypeWord | QvTypeFem);
    EXPECT_EQ(qvproj_GetInfLineNumber("G", "Brücke 7", "Architekt"), 1);

    // texts longer than their fields are refused and the file stays as it was
    const QByteArray before = testsupport::readAll(folder + "/qv_proj.ini");
    // Starts from the valid information each time, so that just one text is too long in each
    // attempt: first the title with 256 characters, then a single line with 300.
    suite::ProjectInfo tooLong = info;
    tooLong.record.title = QString(256, 'T');
    EXPECT_FALSE(suite::writeProjectInfo("G", tooLong, error));
    tooLong = info;
    tooLong.blocks[0] = {QString(300, 'L')};
    EXPECT_FALSE(suite::writeProjectInfo("G", tooLong, error));
    EXPECT_EQ(testsupport::readAll(folder + "/qv_proj.ini"), before);

    // an information file with longer texts (written by hand) is read cut to the field sizes
    suite::IniDocument doc;
    doc.load(folder + "/qv_proj.ini");
    // Set through the document to get round the length check of writeProjectInfo. Writing refuses
    // a long text, reading shortens it: 200 characters come back as 79.
    doc.setValue("Projekt", "Code1", QString(200, 'C'));
    ASSERT_TRUE(doc.save(folder + "/qv_proj.ini"));
    ASSERT_TRUE(qvproj_GetProjInfo("G", "Brücke 7", record));
    EXPECT_EQ(record.code1.size(), 79);
}

TEST(Projects, CreateEditAndExist)
{
    SuiteFixture suite;
    suite.addGroup("G");
    QString error;
    QvProjectRecord record{"P1", {}, {}, {}, {}, {}, QvTypeCalc};
    ASSERT_TRUE(qvproj_CreateProject("G", record, error)) << error.toStdString();
    EXPECT_FALSE(qvproj_CreateProject("G", record, error));   // exists
    EXPECT_FALSE(error.isEmpty());
    QDir().mkpath(suite.path("G/JustAFolder"));
    record.name = "JustAFolder";
    EXPECT_FALSE(qvproj_CreateProject("G", record, error));   // a folder of that name is not taken over
    EXPECT_FALSE(qvproj_IsProject(suite.path("G/JustAFolder")));
    record.name = "P2";
    EXPECT_FALSE(qvproj_CreateProject("nobody", record, error));
    // A full path passes as a group name, but the folder has to exist: creating a project does not
    // create the group around it.
    EXPECT_FALSE(qvproj_CreateProject(suite.path("missing-folder"), record, error));

    // the restore target: every section bit, some of which name no section type
    suite.writeFile("G/P1/Statik/A1.pos", "data");
    ASSERT_TRUE(qvproj_EditProject("G", "P1", QvSubfolderTypes, 0, error)) << error.toStdString();
    EXPECT_EQ(testsupport::readAll(suite.path("G/P1/Statik/A1.pos")), "data");   // content kept
    for (quint32 type : {QvTypeCalc, QvTypeFem, QvTypeDrafta, QvTypeWord, QvTypeZizez, QvTypeSektora})
        EXPECT_TRUE(qvproj_ExistProject("G", "P1", type)) << type;
    // The mask asked for the old format too, but it shares the Statik folder with the current one,
    // which was there first and keeps its format.
    EXPECT_FALSE(qvproj_ExistProject("G", "P1", QvTypeCalcOld));
    // Type 0 asks just for the project itself, without a section.
    EXPECT_TRUE(qvproj_ExistProject("G", "P1", 0));
    EXPECT_FALSE(qvproj_ExistProject("G", "P9", 0));
    EXPECT_FALSE(qvproj_EditProject("G", "P9", QvTypeWord, 0, error));

    QString folder;
    ASSERT_TRUE(qvproj_GetProjectDir("G", "P1", QvTypeWord, folder));
    EXPECT_EQ(folder, suite.path("G/P1/Dokumente"));
    ASSERT_TRUE(qvproj_GetProjectDir("G", "P1", QvTypeProject, folder));
    EXPECT_EQ(folder, suite.path("G/P1"));
    ASSERT_TRUE(qvproj_GetProjectDir("G", "P1", QvTypeFolder, folder));
    EXPECT_EQ(folder, suite.path("G/P1"));
    // 0x80 is no known type here. folder still holds the path from the call before, so the empty
    // check shows that a failure clears it.
    EXPECT_FALSE(qvproj_GetProjectDir("G", "P1", 0x80, folder));
    EXPECT_TRUE(folder.isEmpty());
}

TEST(Projects, NamesThatLeaveTheGroupAreRefused)
{
    SuiteFixture suite;
    // The group lies one level deeper than usual so that ".." leads to a folder that belongs to
    // this test.
    const QString group = suite.addGroup("G", QString(), true, "outer/G");
    suite.addProject("G", "Inside");
    // A new project's name follows the rules of the suite's Windows installations; a name that
    // addresses a folder on disk needs only to be one name there.
    const struct {
        QString name;
        bool newName;
        bool address;
    } cases[] = {
        {"Мост 1", true, true}, {"a.b", true, true}, {"x", true, true},
        {"a:b", false, true}, {" lead", false, true}, {"trail.", false, true}, {"tab\there", false, true},
        {"a\\b", false, true}, {QString(79, 'n'), true, true}, {QString(80, 'n'), false, true},
        {QString(255, 'n'), false, true}, {QString(256, 'n'), false, false},
        {"", false, false}, {".", false, false}, {"..", false, false}, {"../x", false, false}, {"a/b", false, false},
    };
    QvProjectRecord record;
    record.sectionMask = QvTypeCalc;
    for (const auto& c : cases) {
        EXPECT_EQ(qvproj_CheckProjectName(c.name) != 0, c.newName) << c.name.toStdString();
        QString folder, error;
        // Works out the path without asking whether the folder exists: none of these names has
        // been created.
        EXPECT_EQ(qvproj_GetProjectDir("G", c.name, QvTypeProject, folder) != 0, c.address) << c.name.toStdString();
        if (c.address) {
            EXPECT_EQ(folder, group + '/' + c.name);
        }
        // The rest is for names that may not be created. Those that can be addressed fail to be
        // deleted or found because no such project exists; the others are no usable names at all.
        if (c.newName) continue;
        record.name = c.name;
        EXPECT_FALSE(qvproj_CreateProject("G", record, error)) << c.name.toStdString();
        EXPECT_FALSE(qvproj_DeleteProject("G", c.name, QvTypeProject)) << c.name.toStdString();
        EXPECT_FALSE(qvproj_ExistProject("G", c.name, 0)) << c.name.toStdString();
    }
    // ".." from the group folder would be the folder "outer", which holds the group: it stays
    EXPECT_TRUE(QFileInfo(group + "/Inside/qv_proj.ini").isFile());
    EXPECT_TRUE(QFileInfo(group + "/qvgruppe.ini").isFile());
}

TEST(Projects, DeleteRemovesOnlyTheProject)
{
    SuiteFixture suite;
    const QString group = suite.addGroup("G");
    const QString folder = suite.addProject("G", "P", QvTypeCalc | QvTypeWord);
    suite.addProject("G", "Neighbour");
    const QString outside = suite.writeFile("outside/keep.txt", "keep");
    suite.writeFile("G/P/Dokumente/a.doc", "doc");
    // One link to a folder and one to a file, both leading out of the project. Deleting has to
    // remove the links themselves; following them would take keep.txt along.
    ASSERT_TRUE(QFile::link(suite.path("outside"), folder + "/Dokumente/link-to-outside"));
    ASSERT_TRUE(QFile::link(outside, folder + "/link-to-file"));
    // What the windows of a running program are told: what they show is gone.
    QStringList told;
    // Paths are noted relative to the group, so the expected texts do not depend on where the
    // temporary folder lies.
    suite::setAnnouncementReceiver([&](int code, const QString& shown, const QString&) {
        told << QStringLiteral("%1 %2").arg(code).arg(QDir(group).relativeFilePath(shown));
    });
    // Takes the receiver off again on every way out, including an early return from a failed
    // ASSERT. The receiver refers to told and group, and because this object is declared after
    // them it is destroyed first.
    struct ReceiverOff {
        ~ReceiverOff() { suite::setAnnouncementReceiver({}); }
    } receiverOff;

    // one section
    ASSERT_TRUE(qvproj_DeleteProject("G", "P", QvTypeWord));
    // Lets announcements that wait in the event loop arrive before told is read.
    QCoreApplication::processEvents();
    // Deleting a section sends code 10 for the section's folder and 11 for the project that
    // remains. Deleting the project, further down, sends 10 for the project and 10 for Statik, the
    // section it still has by then.
    EXPECT_EQ(told, QStringList({"10 P/Dokumente", "11 P"}));
    told.clear();
    EXPECT_FALSE(QFileInfo::exists(folder + "/Dokumente"));
    EXPECT_FALSE(qvproj_ExistProject("G", "P", QvTypeWord));
    EXPECT_TRUE(qvproj_ExistProject("G", "P", QvTypeCalc));
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("G", "P", record));
    EXPECT_EQ(record.sectionMask, QvTypeCalc);
    EXPECT_FALSE(qvproj_DeleteProject("G", "P", QvTypeWord));   // not there any more
    EXPECT_EQ(testsupport::readAll(outside), "keep");

    // the whole project
    ASSERT_TRUE(qvproj_DeleteProject("G", "P", QvTypeProject));
    EXPECT_FALSE(QFileInfo::exists(folder));
    QCoreApplication::processEvents();
    EXPECT_EQ(told, QStringList({"10 P", "10 P/Statik"}));
    EXPECT_EQ(testsupport::readAll(outside), "keep");
    EXPECT_TRUE(qvproj_IsProject(group + "/Neighbour"));
    // Hidden entries are listed too, so that a working folder with a leading dot would be noticed.
    EXPECT_EQ(QDir(group).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"Neighbour", "qvgruppe.ini"}));   // nothing left behind

    // a folder that is no project is never deleted; neither is a project reached through a link
    QDir().mkpath(group + "/NotAProject/Statik");
    EXPECT_FALSE(qvproj_DeleteProject("G", "NotAProject", QvTypeProject));
    EXPECT_TRUE(QFileInfo(group + "/NotAProject/Statik").isDir());
    // The link leads to a real project in the same group, so a delete that followed it would
    // destroy Neighbour.
    ASSERT_TRUE(QFile::link(group + "/Neighbour", group + "/Alias"));
    EXPECT_FALSE(qvproj_DeleteProject("G", "Alias", QvTypeProject));
    EXPECT_TRUE(qvproj_IsProject(group + "/Neighbour"));
}

TEST(Projects, DeleteRefusedWhileAnotherHolderHasALock)
{
    SuiteFixture suite;
    const QString folder = suite.addProject(suite.addGroup("G"), "P", QvTypeCalc);
    // a lock of a process on another machine sharing the folder
    suite.writeFile("G/P/Statik/#lock.qvs", "[Lock]\nUser=kim\nHost=other-machine.example\nPid=4242\n");
    EXPECT_FALSE(qvproj_DeleteProject("G", "P", QvTypeCalc));
    EXPECT_FALSE(qvproj_DeleteProject("G", "P", QvTypeProject));
    EXPECT_TRUE(qvproj_IsProject(folder));
    // With the lock file gone the same call succeeds, which shows that the lock was the reason for
    // the refusals.
    QFile::remove(folder + "/Statik/#lock.qvs");
    EXPECT_TRUE(qvproj_DeleteProject("G", "P", QvTypeProject));
}

TEST(Projects, CopyToAnotherGroupAndName)
{
    SuiteFixture suite;
    suite.addGroup("From");
    suite.addGroup("To");
    suite::ProjectInfo info;
    info.record = {"Src", "Заголовок", "C1", "C2", "Автор", "01.02.2024", QvTypeCalc | QvTypeSektora};
    info.blocks = {{"строка"}, {}, {}};
    const QString source = suite.addProject("From", info);
    suite.writeFile("From/Src/Sektora/I200.dsd", "profile");
    suite.writeFile("From/Src/Sektora/deep/er/file.bin", QByteArray(100000, 'z'));
    QString folder;
    // Locks a section of the source before the copy. This puts a #lock.qvs into the folder to be
    // copied and shows that a locked project can still be copied.
    ASSERT_EQ(qvproj_LockProject("From", "Src", QvTypeSektora, folder), QvLocked);

    QString error;
    QList<int> steps;
    // The callback gets the steps done and their total; returning true lets the copy go on.
    ASSERT_TRUE(suite::copyProject("From", "Src", "To", "Copy", error, [&](int done, int total) {
        steps.append(done);
        EXPECT_LE(done, total);
        return true;
    })) << error.toStdString();
    EXPECT_FALSE(steps.isEmpty());
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("To", "Copy", record));
    EXPECT_EQ(record.title, "Заголовок");
    EXPECT_EQ(record.sectionMask, QvTypeCalc | QvTypeSektora);
    EXPECT_EQ(qvproj_GetInfLineNumber("To", "Copy", "Allgemein"), 1);
    EXPECT_EQ(testsupport::readAll(suite.path("To/Copy/Sektora/deep/er/file.bin")), QByteArray(100000, 'z'));
    EXPECT_FALSE(QFileInfo::exists(suite.path("To/Copy/Sektora/#lock.qvs")));   // the lock stays with the source
    EXPECT_TRUE(QFileInfo::exists(source + "/Sektora/#lock.qvs"));
    qvproj_ReleaseProject("From", "Src", QvTypeSektora);

    // refused: target exists, bad target name, into itself; cancelled: nothing is left
    EXPECT_FALSE(suite::copyProject("From", "Src", "To", "Copy", error));
    EXPECT_FALSE(suite::copyProject("From", "Src", "To", "../Copy2", error));
    // A folder may stand for a group, so the target here is a folder inside the source. Such a
    // copy would keep running into its own output.
    EXPECT_FALSE(suite::copyProject("From", "Src", source + "/Sektora", "Inner", error));
    // Returns true for 0 and 1 and false from 2 on, so the copy is stopped after it has begun and
    // has something to clean up. The listing below includes hidden entries and would show a
    // half-made copy.
    EXPECT_FALSE(suite::copyProject("From", "Src", "To", "Cancelled", error, [](int done, int) { return done < 2; }));
    EXPECT_EQ(QDir(suite.path("To")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"Copy", "qvgruppe.ini"}));
}

namespace {
// A project folder made by another program, named by the bytes of its name.
QString makeFoundProject(const QString& group, const QByteArray& name, const QByteArray& title)
{
    // Works on raw bytes and system calls, because some of the names are not valid UTF-8 and have
    // to reach the disk unchanged.
    const QByteArray folder = QFile::encodeName(group) + '/' + name;
    EXPECT_EQ(::mkdir(folder.constData(), 0777), 0) << folder.toStdString();
    EXPECT_EQ(::mkdir(QByteArray(folder + "/Statik").constData(), 0777), 0);
    const QByteArray info = "[Projekt]\nTitel=" + title + "\n";
    // The same text goes into both files. In Statik the presence of projekt.ini is what counts: it
    // marks the current format, and as the information file stores no mask, the mask QvTypeCalc
    // expected later comes from this marker.
    for (const QByteArray& file : QList<QByteArray>{folder + "/qv_proj.ini", folder + "/Statik/projekt.ini"}) {
        FILE* f = std::fopen(file.constData(), "wb");
        EXPECT_NE(f, nullptr);
        if (!f) continue;
        std::fwrite(info.constData(), 1, size_t(info.size()), f);
        std::fclose(f);
    }
    return fio_decodeName(folder);
}

bool existsByBytes(const QString& path)
{
    // lstat looks at the entry itself and does not follow links, so a link left behind with a
    // missing target would still count as existing.
    struct stat st {};
    return ::lstat(fio_encodeName(path).constData(), &st) == 0;
}
} // namespace

TEST(Projects, FoldersFoundOnDiskAreAddressedByTheirRealNames)
{
    // Names that Linux allows and the suite's Windows installations do not, long names that share
    // their first 79 characters, and names that are no UTF-8 text (two differing in one byte).
    const QByteArray longName(79, 'L');
    // The literals are split after \xFC and \xFD because "c" is a hex digit and would be read as
    // part of the escape. The two long names have 84 characters and differ just after the 79th, so
    // cutting them to the field size would make them the same.
    const QList<QByteArray> names{
        "Мост: вариант?", "Stern*", " Vorne", "Ende.", longName + "-eins", longName + "-zwei",
        "Br\xFC" "cke", "Br\xFD" "cke", "\xCC\xEE\xF1\xF2\xFB",
    };
    SuiteFixture suite;
    const QString group = suite.addGroup("G");
    suite.addGroup("Ziel");
    // The number in the title ties each record to its folder, so a mix-up between two similar
    // names shows as a wrong title.
    for (qsizetype i = 0; i < names.size(); ++i) makeFoundProject(group, names[i], "Titel " + QByteArray::number(i));

    QList<QvProjectRecord> projects;
    ASSERT_TRUE(qvproj_GetGroupInfo("G", projects));
    ASSERT_EQ(projects.size(), names.size());
    QList<QByteArray> listed;
    // Compared as bytes, since the question is whether each name leads back to exactly the entry
    // on disk. The order of the listing is left open.
    for (const QvProjectRecord& p : projects) listed.append(fio_encodeName(p.name));
    for (const QByteArray& name : names) EXPECT_TRUE(listed.contains(name)) << name.toStdString();

    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = fio_decodeName(names[i]);
        SCOPED_TRACE(name.toStdString());
        QvProjectRecord record;
        ASSERT_TRUE(qvproj_GetProjInfo("G", name, record));
        // The name must come back whole, also for the two long ones: it is the address of the
        // project, unlike texts such as Code1, which are cut to 79 characters.
        EXPECT_EQ(record.name, name);
        EXPECT_EQ(record.title, "Titel " + QString::number(i));
        EXPECT_EQ(record.sectionMask, QvTypeCalc);
        EXPECT_TRUE(qvproj_ExistProject("G", name, QvTypeCalc));
        QString folder;
        ASSERT_TRUE(qvproj_GetProjectDir("G", name, QvTypeCalc, folder));
        EXPECT_EQ(fio_encodeName(folder), QFile::encodeName(group) + '/' + names[i] + "/Statik");

        QString error;
        // The copies get plain names, Kopie0 to Kopie8, so this step tests the odd name as a
        // source alone.
        const QString copy = QStringLiteral("Kopie%1").arg(i);
        ASSERT_TRUE(suite::copyProject("G", name, "Ziel", copy, error)) << error.toStdString();
        ASSERT_TRUE(qvproj_GetProjInfo("Ziel", copy, record));
        EXPECT_EQ(record.title, "Titel " + QString::number(i));
    }
    // Deleting one removes that one only.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = fio_decodeName(names[i]);
        ASSERT_TRUE(qvproj_DeleteProject("G", name, QvTypeProject)) << name.toStdString();
        EXPECT_FALSE(existsByBytes(group + '/' + name));
        // Checks the names that come later in the list, as the earlier ones are gone by now. The
        // similar names stand next to each other, so deleting the first of a pair is checked at
        // once against the second.
        for (qsizetype k = i + 1; k < names.size(); ++k)
            EXPECT_TRUE(existsByBytes(group + '/' + fio_decodeName(names[k]))) << names[k].toStdString();
    }
    ASSERT_TRUE(qvproj_GetGroupInfo("Ziel", projects));
    EXPECT_EQ(projects.size(), names.size());
}

TEST(Projects, CopyKeepsTheTextOfLinks)
{
    SuiteFixture suite;
    suite.addGroup("G");
    const QString source = suite.addProject("G", "P", QvTypeCalc | QvTypeSektora);
    suite.writeFile("G/P/Statik/data.txt", "original");
    // Both links are relative, one leading to a neighbouring section and one to a folder beside
    // it. Their text is read from the place of the link, so unchanged text leads into the copy
    // once it is there.
    ASSERT_EQ(::symlink("../Statik/data.txt", QFile::encodeName(source + "/Sektora/data-link").constData()), 0);
    ASSERT_EQ(::symlink("Statik", QFile::encodeName(source + "/calc").constData()), 0);

    QString error;
    ASSERT_TRUE(suite::copyProject("G", "P", "G", "Copy", error)) << error.toStdString();
    const QString copy = suite.path("G/Copy");
    // symLinkTarget gives the resolved full path, which shows where the link leads; readlink below
    // gives the stored text itself.
    EXPECT_EQ(QFile::symLinkTarget(copy + "/Sektora/data-link"), copy + "/Statik/data.txt");
    // readlink adds no terminating zero. The cleared buffer and the size less one make sure that
    // the text ends within it.
    char text[256] = {};
    ASSERT_GT(::readlink(QFile::encodeName(copy + "/calc").constData(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "Statik");

    // Writing through the copy's link changes the copy, never the original.
    ASSERT_TRUE(testsupport::writeAll(copy + "/Sektora/data-link", "changed"));
    EXPECT_EQ(testsupport::readAll(copy + "/Statik/data.txt"), "changed");
    EXPECT_EQ(testsupport::readAll(source + "/Statik/data.txt"), "original");
}

TEST(Projects, PurgeDeletesPositionFiles)
{
    SuiteFixture suite;
    const QString file = suite.writeFile("sec/A1.pos", "x");
    const QString outside = suite.writeFile("keep.txt", "x");
    EXPECT_EQ(qv_fio_purge(suite.path("sec"), "A1.pos"), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    // A file that is already gone counts as success, so purging can be repeated.
    EXPECT_EQ(qv_fio_purge(suite.path("sec"), "A1.pos"), 0);   // already gone
    // The name must be a single one inside the given folder. keep.txt exists one level up, so a
    // purge that accepted the path would delete it.
    EXPECT_NE(qv_fio_purge(suite.path("sec"), "../keep.txt"), 0);
    EXPECT_NE(qv_fio_purge(suite.path("sec"), ".."), 0);
    EXPECT_TRUE(QFileInfo::exists(outside));
    qv_fio_flush();
}

TEST(Projects, UserName)
{
    QString name;
    EXPECT_TRUE(qvproj_GetUser(name));
    EXPECT_FALSE(name.isEmpty());
}
