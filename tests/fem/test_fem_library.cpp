// The FEM position library over a small fixture: a model NAME.ds, NAME.inp, NAME.erg/a.res and
// NAME.unt/b; copy, replace, delete, rename, file list and descriptor building as trees of files.
#include "suite/positions/FemLibrary.h"

#include "base/Diagnostics.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// StatusOhneErgebnisse is the status a model takes once its results are left behind: the tests
// expect "Eingabe" after an input-only copy and after deleting the results. Length and values
// count too, in the size and view line checks.
const QByteArray kDescriptor = "[Menu]\nStatus=Berechnet\nStatusText=Рассчитана\nStatusOhneErgebnisse=Eingabe\n"
                               "[Modell]\nTitel=Плита\nKnoten=1250\nElemente=1180\nDatum=2024-03-01T10:20:00\n";

// Every entry below folder, "path" for files (with ":status" for descriptors), "path/" for folders,
// "path@" for links; sorted.
QStringList tree(const QString& folder)
{
    QStringList out;
    // Hidden and system entries are included so that a leftover temporary entry or a dangling link
    // shows up in the comparison. Without the FollowSymlinks flag the iterator lists a link but
    // does not enter it.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString rel = QDir(folder).relativeFilePath(info.filePath());
        // Tested first, because isDir() is also true for a link to a folder.
        if (info.isSymLink())
            rel += '@';
        else if (info.isDir())
            rel += '/';
        else if (rel.endsWith(".ds")) {
            // The status is read from the file itself, so the comparison covers a rewritten
            // descriptor and not just its name. It stays empty if the key is not there.
            EnvHandle t = env_open(0);
            env_read_file(info.filePath(), t);
            QString status;
            env_get_string(t, "Menu", "Status", 1, status);
            env_close(t);
            rel += ':' + status;
        }
        out << rel;
    }
    // The iterator promises no order.
    out.sort();
    return out;
}

// A source folder with the model PLATTE and an empty target folder. The recycle bin is a switch of
// the whole library: it is off while the fixture lives and on again afterwards.
struct Fixture {
    QTemporaryDir dir;
    QString src() const { return dir.path() + "/src"; }
    QString dst() const { return dir.path() + "/dst"; }
    Fixture()
    {
        // Only the target needs making here; the source folder comes into being with the files of
        // the model.
        QDir().mkpath(dst());
        model(src(), "PLATTE");
        dsfe_SetUseRecycleBin(0);
    }
    ~Fixture() { dsfe_SetUseRecycleBin(1); }
    // With the default mark the input is "input 1" (7 bytes) and the result "result 1" (8 bytes);
    // the size test counts on these lengths.
    static void model(const QString& folder, const QString& name, const QByteArray& mark = "1")
    {
        testsupport::writeAll(folder + '/' + name + ".ds", kDescriptor);
        testsupport::writeAll(folder + '/' + name + ".inp", "input " + mark);
        testsupport::writeAll(folder + '/' + name + ".erg/a.res", "result " + mark);
        testsupport::writeAll(folder + '/' + name + ".unt/b", "b");
    }
};

const QStringList kWhole = {"PLATTE.ds:Berechnet", "PLATTE.erg/", "PLATTE.erg/a.res", "PLATTE.inp",
                            "PLATTE.unt/", "PLATTE.unt/b"};

TEST(FemLibrary, CopyDeleteAndRenameLeaveWholeModels)
{
    // An operation returns 1 when done and 0 when refused or cancelled. src and dst are the trees
    // expected afterwards, so a refused operation must also leave both sides as they were.
    struct Case {
        const char* what;
        std::function<int(Fixture&)> op;
        int result;
        QStringList src;
        QStringList dst;
    };
    // The last argument of a copy or delete is 1 for the whole model and 0 to leave out, or to
    // remove, the results; the descriptor then turns to "Eingabe". One file of the name, even
    // without a descriptor, is enough to refuse a copy or a rename. A replace clears the old model
    // completely, so PLATTE.old goes although the new model has no such file.
    const QList<Case> cases = {
        {"copy all", [](Fixture& f) { return dsfe_CopyPosition(f.src(), "PLATTE", f.dst(), "PLATTE", 1); }, 1, kWhole,
         kWhole},
        {"copy input", [](Fixture& f) { return dsfe_CopyPosition(f.src(), "PLATTE", f.dst(), "KOPIE", 0); }, 1, kWhole,
         {"KOPIE.ds:Eingabe", "KOPIE.inp"}},
        {"copy onto an existing model is refused",
         [](Fixture& f) {
             testsupport::writeAll(f.dst() + "/PLATTE.inp", "old");
             return dsfe_CopyPosition(f.src(), "PLATTE", f.dst(), "PLATTE", 1);
         },
         0, kWhole, {"PLATTE.inp"}},
        {"replace",
         [](Fixture& f) {
             testsupport::writeAll(f.dst() + "/PLATTE.ds", "[Menu]\nStatus=Fehler\n");
             testsupport::writeAll(f.dst() + "/PLATTE.old", "old");
             return dsfe_ReplacePosition(f.src(), "PLATTE", f.dst(), "PLATTE", 1);
         },
         1, kWhole, kWhole},
        {"copy cancelled half-way",
         [](Fixture& f) {
             // The callback cancels by returning false, here at the first report of 8 bytes or
             // more. The descriptor alone is longer than that, so the copy cannot finish first.
             return dsfe_CopyPosition(f.src(), "PLATTE", f.dst(), "PLATTE", 1, [](qint64 bytes) { return bytes < 8; });
         },
         0, kWhole, {}},
        {"replace cancelled half-way keeps the old one",
         [](Fixture& f) {
             testsupport::writeAll(f.dst() + "/PLATTE.ds", "[Menu]\nStatus=Fehler\n");
             return dsfe_ReplacePosition(f.src(), "PLATTE", f.dst(), "PLATTE", 1, [](qint64 bytes) { return bytes < 8; });
         },
         0, kWhole, {"PLATTE.ds:Fehler"}},
        {"delete results", [](Fixture& f) { return dsfe_DeletePosition(f.src(), "PLATTE", 0); }, 1,
         {"PLATTE.ds:Eingabe", "PLATTE.inp"}, {}},
        {"delete whole", [](Fixture& f) { return dsfe_DeletePosition(f.src(), "PLATTE", 1); }, 1, {}, {}},
        {"rename", [](Fixture& f) { return dsfe_RenamePosition(f.src(), "PLATTE", "DECKE"); }, 1,
         {"DECKE.ds:Berechnet", "DECKE.erg/", "DECKE.erg/a.res", "DECKE.inp", "DECKE.unt/", "DECKE.unt/b"}, {}},
        {"rename onto another model is refused",
         [](Fixture& f) {
             testsupport::writeAll(f.src() + "/DECKE.inp", "x");
             return dsfe_RenamePosition(f.src(), "PLATTE", "DECKE");
         },
         0, QStringList(kWhole) << "DECKE.inp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes the trees, so each gets a new fixture.
        Fixture f;
        EXPECT_EQ(c.op(f), c.result);
        QStringList src = c.src;
        QStringList dst = c.dst;
        // The expected lists are not all written in order: "DECKE.inp" is appended after the
        // PLATTE entries.
        src.sort();
        dst.sort();
        EXPECT_EQ(tree(f.src()), src);
        EXPECT_EQ(tree(f.dst()), dst);   // no ".#dossier-*" is left anywhere
    }
}

// One link stands beside the model's files and points to a folder, the other lies inside the
// results and points to a file, so both levels are covered.
TEST(FemLibrary, LinksAreNeverFollowed)
{
    Fixture f;
    QTemporaryDir outside;
    testsupport::writeAll(outside.path() + "/keep.res", "keep");
    ASSERT_TRUE(QFile::link(outside.path(), f.src() + "/PLATTE.cad"));
    ASSERT_TRUE(QFile::link(outside.path() + "/keep.res", f.src() + "/PLATTE.erg/linked.res"));

    EXPECT_EQ(dsfe_CopyPosition(f.src(), "PLATTE", f.dst(), "PLATTE", 1), 1);
    EXPECT_EQ(tree(f.dst()), kWhole);   // links skipped (and reported)

    EXPECT_EQ(dsfe_DeletePosition(f.src(), "PLATTE", 0), 1);
    // isSymLink() looks at the link itself, so a link that was left behind would be noticed even
    // if its target were gone.
    EXPECT_FALSE(QFileInfo(f.src() + "/PLATTE.cad").isSymLink());
    EXPECT_TRUE(QFile::exists(outside.path() + "/keep.res"));   // the folder it points to is untouched
}

TEST(FemLibrary, FileListSizeAndViewLine)
{
    Fixture f;
    QStringList list;
    // Counts the entries directly in the folder: PLATTE.erg is one entry, whatever lies in it.
    EXPECT_EQ(dsfe_GetPositionFileList(f.src(), "PLATTE", 1, list), 4);
    EXPECT_EQ(list, (QStringList{"PLATTE.ds", "PLATTE.erg", "PLATTE.inp", "PLATTE.unt"}));
    // Without results the size is the descriptor and the 7 bytes of input; with them 8 bytes of
    // a.res and 1 byte of b are added.
    EXPECT_EQ(dsfe_GetPositionSize(f.src(), "PLATTE", 0), qint64(kDescriptor.size() + 7));
    EXPECT_EQ(dsfe_GetPositionSize(f.src(), "PLATTE", 1), qint64(kDescriptor.size() + 7 + 8 + 1));

    EnvHandle t = env_open(0);
    // The env functions report success as 0, the dsfe functions as 1.
    ASSERT_EQ(env_read_file(f.src() + "/PLATTE.ds", t), 0);
    FemModelData data;
    EXPECT_EQ(dsfe_ReadPositionData(t, data), 1);
    env_close(t);
    QList<FemCell> cells;
    dsfe_GetViewLine("PLATTE", &data, cells);
    ASSERT_EQ(cells.size(), dsfe_GetViewLineElemCount());
    QStringList texts;
    // Cells of kind 1 show an image and have no text to compare, so they print as "#" and the
    // image number. The date is turned from 2024-03-01T10:20:00 into day, month, year and time
    // without seconds.
    for (const FemCell& c : cells) texts << (c.kind == 1 ? QString("#%1").arg(c.image) : c.text);
    EXPECT_EQ(texts, (QStringList{"PLATTE", "#2", "Рассчитана", "Плита", "1250", "1180", "01.03.2024 10:20"}));
    EXPECT_EQ(dsfe_Bitmap(kFemStateBitmap).size(), QSize(16, 64));

    // A descriptor in capitals is the model's descriptor too.
    QFile::rename(f.src() + "/PLATTE.ds", f.src() + "/PLATTE.DS");
    EXPECT_EQ(dsfe_DescriptorName(f.src(), "PLATTE"), "PLATTE.DS");
}

// What a model has decides the status of its new descriptor: RAHMEN has just input and becomes
// "Eingabe", TRAEGER has a results folder and becomes "Berechnet". notes.txt belongs to no model
// and gets none.
TEST(FemLibrary, BuildDsFilesWritesOnlyMissingDescriptors)
{
    Fixture f;
    testsupport::writeAll(f.src() + "/RAHMEN.inp", "in");
    testsupport::writeAll(f.src() + "/TRAEGER.erg/x", "r");
    testsupport::writeAll(f.src() + "/notes.txt", "n");
    QStringList made;
    EXPECT_EQ(dsfe_BuildDsFiles(f.src(), &made), 2);
    EXPECT_EQ(made, (QStringList{"RAHMEN", "TRAEGER"}));
    const QStringList t = tree(f.src());
    EXPECT_TRUE(t.contains("RAHMEN.ds:Eingabe"));
    EXPECT_TRUE(t.contains("TRAEGER.ds:Berechnet"));
    EXPECT_TRUE(t.contains("PLATTE.ds:Berechnet"));
    EXPECT_FALSE(t.contains("notes.ds:Eingabe"));
    // Compared byte for byte, since a rewritten descriptor could still show the same status.
    EXPECT_EQ(testsupport::readAll(f.src() + "/PLATTE.ds"), kDescriptor);
    // A second run finds nothing missing; the list of names may be left out.
    EXPECT_EQ(dsfe_BuildDsFiles(f.src()), 0);
}

} // namespace
