// dossier-cli on a Sektora section: the profiles with their previews, the profile program's
// start refused with the program's message, and an archive of selected profiles read back by
// cabextract.
#include "support/CabinetSupport.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class SektoraCli : public ::testing::Test {
protected:
    // Gives each test a fresh project with a Sektora section and stores that section's folder,
    // where write puts its files.
    void SetUp() override
    {
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeSektora | QvTypeCalc);
        ASSERT_TRUE(qvproj_GetProjectDir("Bau", "Halle", QvTypeSektora, folder));
    }
    void write(const QString& name, const QByteArray& content = "[Profil]\n")
    {
        ASSERT_TRUE(testsupport::writeAll(folder + '/' + name, content));
        // One known date for every file.
        QFile file(folder + '/' + name);
        // Setting a file's time needs an open file, and ReadWrite opens it without cutting its
        // content. A failed check here leaves just this function; the test goes on, but counts as
        // failed.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 5, 6), QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    // Encodes a real picture in memory, because the listing prints the size it reads from the
    // file.
    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    testsupport::CliRun cli(const QStringList& args) { return testsupport::runCli(args, QString(), suite.root()); }

    testsupport::SuiteFixture suite;
    QString folder;
};

TEST_F(SektoraCli, ListsTheProfilesWithTheirPreviewsOrWhyThereIsNone)
{
    write("I200.dsd");
    write("I200.png", png(300, 200));
    // Upper-case endings have to be recognised as well, and the listing gives the picture's name
    // as it is spelt on disk.
    write("U160.DSD");
    write("U160.PNG", png(40, 60));
    write("OHNEBILD.dsd");
    write("KAPUTT.dsd");
    // The name fits but the content can't be decoded. This must read "unreadable", which is
    // different from the "no file" of OHNEBILD.
    write("KAPUTT.jpg", "no picture");
    const testsupport::CliRun run = cli({"sektora-profiles", "Bau", "Halle"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The columns are name, date, picture file and size, with "-" and a reason where there is no
    // preview. The rows are sorted by name, though the files were written in another order, and a
    // missing preview is no error.
    EXPECT_EQ(run.lines(), (QStringList{"I200\t06.05.2024\tI200.png\t300x200", "KAPUTT\t06.05.2024\t-\tunreadable",
                                        "OHNEBILD\t06.05.2024\t-\tno file", "U160\t06.05.2024\tU160.PNG\t40x60"}));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(SektoraCli, RefusesWithTheReasonAndKnowsItsUsage)
{
    write("I200.dsd");
    // This project exists but has no Sektora section, which must give a different message from the
    // unknown project "Nichts".
    suite.addProject("Bau", "Leer", QvTypeCalc);
    for (const char* section : {"Sektora", "RadezozAzuvuzi"}) ini_write_string(suite::qvIniPath(), section, "exe", "");
    // Exit code 2 stands for wrong usage and 1 for a request that was understood but refused. The
    // profile is looked up before the program: U160 is answered with "no profile", not with the
    // message about the program.
    struct Case {
        QStringList args;
        int exit;
        const char* err;
    } cases[] = {
        {{"sektora-profiles", "Bau"}, 2, "usage: dossier-cli sektora-profiles GROUP PROJECT"},
        {{"sektora-open", "Bau", "Halle", "I200", "more"}, 2, "usage: dossier-cli sektora-open GROUP PROJECT [PROFILE]"},
        {{"sektora-profiles", "Bau", "Leer"}, 1, "Leer (Bau) has no Sektora section"},
        {{"sektora-profiles", "Bau", "Nichts"}, 1, "no project Nichts in Bau"},
        {{"sektora-open", "Bau", "Halle", "U160"}, 1, "no profile U160 in Halle (Bau)"},
        {{"sektora-open", "Bau", "Halle"}, 1, "sektora не найден."},
        {{"sektora-open", "Bau", "Halle", "I200"}, 1, "sektora не найден."},
    };
    for (const Case& c : cases) {
        const testsupport::CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
        // Refusals go to the error stream alone, so a script reading the output doesn't take a
        // message for data.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST_F(SektoraCli, AnArchiveOfASelectedProfileTakesItsFilesButNoFolderAndNoOtherProfile)
{
    // The files of P are those whose names start with "P.", hence also P.old.png. P1 has the same
    // first letter but is another profile.
    for (const char* name : {"P.dsd", "P.png", "P.old.png", "P1.dsd", "P1.png"}) write(name);
    // The folder's name starts with "P." too, so choosing by name alone would take it along.
    write("P.x/inner.png");
    const QString archive = suite.path("P.dsp");
    const testsupport::CliRun run = cli({"pack", "Bau", "Halle", archive, "--section", "Sektora", "--positions", "P"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const testsupport::ToolRun listing = testsupport::cabextract({"-l", archive});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    QStringList names;
    // A row of cabextract's table has two bars, with the name in the third field. The heading has
    // the same form, so its "Name" is removed afterwards.
    for (const QString& line : listing.output.split('\n'))
        if (line.count('|') == 2) names.append(line.section('|', 2).trimmed());
    names.removeAll("Name");
    // Sorting makes the comparison independent of the order in which the archive holds the files.
    names.sort();
    EXPECT_EQ(names, (QStringList{"P.dsd", "P.old.png", "P.png"}));
}

} // namespace
