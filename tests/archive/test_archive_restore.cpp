// Restoring over existing projects and sections: the questions and refusals before a restore, the
// replacement that happens only after a whole extraction (damaged, cut short or hostile archives
// and foreign locks leave the old project byte for byte), and the packer of ".dsb" archives.
#include "ArchiveFixture.h"

#include "suite/cabinet/CabinetFormat.h"
#include "suite/runtime/DdeApi.h"
#include "suite/positions/PositionService.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

using namespace archivetest;
using namespace archive;
using testsupport::buildCabinet;
using testsupport::everything;
using testsupport::RawEntry;

namespace {

// Most tests here share one pattern: take state() before the call, run PrepareRestoreTarget and
// ExtractArchive or dossier-cli, then compare with a second state(). The pair holds the names and
// the file contents below the group folder, so a leftover work folder shows up as well as a
// changed byte.
class ArchiveRestore : public ArchiveFixture {
protected:
    // Everything below the group folder: names (links included) and file contents.
    QPair<QStringList, QMap<QString, QByteArray>> state() const { return {everything(groupFolder), treeOf(groupFolder)}; }

    // Packs BRIDGE as it stands at the moment of the call. Tests that want files missing from the
    // archive must therefore call this first and write those files afterwards.
    QString ourArchive(const QString& name, quint32 type)
    {
        const QString archivePath = path(name);
        EXPECT_TRUE(PackFolder(dir("BRIDGE", type), archivePath, qint32(type)));
        return archivePath;
    }
    // Builds the cabinet from raw entries instead of packing a folder, so a test can choose entry
    // names and kinds freely. The kind and the whole flag travel in the record placed in the
    // header's reserve area.
    QString rawArchive(const QString& name, const QList<RawEntry>& entries, qint32 kind, quint8 whole = 1)
    {
        const QString archivePath = path(name);
        EXPECT_TRUE(writeAll(archivePath, buildCabinet(entries, ArchiveRecordSize, MakeArchiveRecord(kind, whole))));
        return archivePath;
    }
    // The lock names a host other than this machine. A replacement that would remove the folder
    // holding it is expected to end with 61231.
    void lockByAnotherHost(const QString& folder)
    {
        ASSERT_TRUE(writeAll(folder + "/#lock.qvs", "[Lock]\nUser=anna\nHost=elsewhere.example\nPid=4242\n"));
    }
    QString packerScript(const QByteArray& body)
    {
        const QString script = fx.path("bin/packer.pif");
        EXPECT_TRUE(writeAll(script, "#!/bin/sh\n" + body));
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return script;
    }
};

} // namespace

TEST_F(ArchiveRestore, QuestionsAndRefusalsBeforeARestore)
{
    // PLAIN exists on disk but was never registered as a project. Restoring under its name must be
    // refused outright with 61247 and not offered as a replacement.
    ASSERT_TRUE(QDir().mkpath(groupFolder + "/PLAIN"));
    // The group stays registered while its folder is gone. This case and a group that was never
    // registered must both end in 61228.
    fx.addGroup("gone");
    QDir(fx.path("gone")).removeRecursively();
    const auto before = state();
    struct Case {
        const char* what;
        QString group;
        QString project;
        qint32 kind;
        int answer;   // 0: none asked
        int shown;
    };
    const Case cases[] = {
        {"group folder missing", "gone", "NEW", KindWholeProject, 0, 61228},
        {"unknown group", "nowhere", "NEW", KindWholeProject, 0, 61228},
        {"a plain folder of that name", kGroup, "PLAIN", KindWholeProject, 0, 61247},
        {"existing project, answered No", kGroup, "BRIDGE", KindWholeProject, platform::IdNo, 61229},
        {"existing section, answered No", kGroup, "BRIDGE", qint32(QvTypeFem), platform::IdNo, 61248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // messages() starts a new record for each case, so the exact comparison below sees the ids
        // of this case alone.
        platform::ScriptedMessages& shown = messages();
        // An answer is queued only where a Yes/No question is expected. The first three cases are
        // plain refusals that wait for nothing.
        if (c.answer) shown.answer(c.answer);
        EXPECT_FALSE(PrepareRestoreTarget(c.group, c.project, c.kind));
        EXPECT_EQ(shown.shownIds(), QList<int>{c.shown});
        EXPECT_EQ(state(), before);
    }
    // The FEM case runs once more to check the wording and the buttons: the text has to name the
    // section, the project and the group with its title.
    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdNo);
    EXPECT_FALSE(PrepareRestoreTarget(kGroup, "BRIDGE", qint32(QvTypeFem)));
    ASSERT_EQ(shown.shown.size(), 1);
    EXPECT_TRUE(shown.shown[0].text.startsWith("Раздел КЭМ в BRIDGE (Мосты) уже существует.")) << shown.shown[0].text.toStdString();
    EXPECT_EQ(shown.shown[0].buttons, platform::MsgButtons::YesNo);

    // Yes, but another process holds a lock inside what would be replaced.
    lockByAnotherHost(fem);
    // The order of the two ids matters: Yes gets past question 61248, and only then does the lock
    // refuse with 61231. Consent does not override a foreign lock.
    platform::ScriptedMessages& locked = messages();
    locked.answer(platform::IdYes);
    EXPECT_FALSE(PrepareRestoreTarget(kGroup, "BRIDGE", qint32(QvTypeFem)));
    EXPECT_EQ(locked.shownIds(), QList<int>({61248, 61231}));
}

TEST_F(ArchiveRestore, ReplacingAProjectOrSectionHappensOnlyAfterAWholeExtraction)
{
    // Both archives are packed before the old-only files below are written, so neither contains
    // them. If such a file outlived its replacement, the folder would have been merged and not
    // replaced.
    const QString whole = ourArchive("whole.dsp", QvTypeProject);
    const QString section = ourArchive("fem.dsp", QvTypeFem);
    // The old data the archives replace: files that the archives do not hold go.
    ASSERT_TRUE(writeAll(project + "/old-only.txt", "old"));
    ASSERT_TRUE(writeAll(fem + "/old-model.fem", "old model"));
    const QString list = calc + "/projekt.ini";
    ASSERT_TRUE(QFileInfo::exists(list));

    // The calculation positions have states, pages, a reservation and a batch mark.
    ASSERT_EQ(suite::setPositionState(kGroup, "BRIDGE", "P1", 3), AtlsrvDone);
    ASSERT_TRUE(atlsrv_SetPosStartPageNum(kGroup, "BRIDGE", "P2", "17"));
    ASSERT_EQ(suite::setBatchMark(kGroup, "BRIDGE", "P3", true), AtlsrvDone);
    AtlsrvPosRequest reserve;
    reserve.group = kGroup;
    reserve.project = "BRIDGE";
    reserve.position = "P2";
    ASSERT_EQ(atlsrv_PosRequest(1, reserve), AtlsrvDone);
    // The raw bytes are taken after the states, the page, the reservation and the mark are set.
    // Restoring the FEM section must leave this file identical, not merely equivalent.
    const QByteArray listBefore = readAll(list);
    QList<AtlsrvPosInfo> positionsBefore;
    int count = 0;
    ASSERT_TRUE(atlsrv_GetPosList_Ex(kGroup, "BRIDGE", positionsBefore, count, nullptr));
    ASSERT_EQ(count, 3);

    // What a running program is told: the restored sections' lists and the project's sections.
    QStringList told;
    // Each announcement becomes one string of code, folder relative to the project, and text. With
    // an empty text, code 11 for the project folder itself reads "11 . ", including the trailing
    // blank.
    suite::setAnnouncementReceiver([&](int code, const QString& folder, const QString& text) {
        told << QStringLiteral("%1 %2 %3").arg(code).arg(QDir(project).relativeFilePath(folder), text);
    });
    // The receiver refers to local variables, and a failing ASSERT leaves the test early. The
    // guard is declared after the list it protects, so its destructor unhooks the receiver while
    // that list still exists.
    struct ReceiverOff {
        ~ReceiverOff() { suite::setAnnouncementReceiver({}); }
    } receiverOff;

    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdYes);
    // Preparing only asks and checks. The old section stays on disk until ExtractArchive has
    // unpacked the whole archive, which the next line confirms with the old model.
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", qint32(QvTypeFem)));
    EXPECT_TRUE(QFileInfo::exists(fem + "/old-model.fem")) << "nothing is deleted before the extraction";
    ASSERT_TRUE(ExtractArchive(kGroup, "BRIDGE", section, qint32(QvTypeFem)));
    EXPECT_FALSE(QFileInfo::exists(fem + "/old-model.fem"));
    EXPECT_EQ(readAll(fem + "/Lastfälle/LF 1.txt"), "1.35 G");
    EXPECT_TRUE(QFileInfo::exists(project + "/old-only.txt")) << "the rest of the project stays";
    EXPECT_TRUE(qvproj_ExistProject(kGroup, "BRIDGE", QvTypeWord)) << "the standard sections";
    // Only the FEM section was restored: the calculation list keeps every state, page and access.
    EXPECT_EQ(readAll(list), listBefore);
    QList<AtlsrvPosInfo> positionsAfter;
    ASSERT_TRUE(atlsrv_GetPosList_Ex(kGroup, "BRIDGE", positionsAfter, count, nullptr));
    // The sizes are asserted first because the loop reads both lists with the same index.
    ASSERT_EQ(positionsAfter.size(), positionsBefore.size());
    for (qsizetype i = 0; i < positionsBefore.size(); ++i) {
        SCOPED_TRACE(positionsBefore[i].name.toStdString());
        EXPECT_EQ(positionsAfter[i].name, positionsBefore[i].name);
        EXPECT_EQ(positionsAfter[i].state, positionsBefore[i].state);
        EXPECT_EQ(positionsAfter[i].access, positionsBefore[i].access);
        EXPECT_EQ(positionsAfter[i].page, positionsBefore[i].page);
    }
    // The list comes back in the order P1, P2, P3: P1 carries state 3, P2 the reservation and page
    // 17, and P3 the batch mark, which shows as a nonzero access.
    EXPECT_EQ(positionsAfter[0].state, 3);
    EXPECT_NE(positionsAfter[1].access, 0);
    EXPECT_EQ(positionsAfter[1].page, "17");
    EXPECT_NE(positionsAfter[2].access, 0);
    const QString femName = QDir(project).relativeFilePath(fem);
    const QString calcName = QDir(project).relativeFilePath(calc);
    QCoreApplication::processEvents();   // the program's own windows get them queued
    // The exact list also proves what is not announced: only the FEM folder gets code 50, the
    // untouched calculation section gets none, and code 11 for the project comes last.
    EXPECT_EQ(told, QStringList({"50 " + femName + " ", "11 . "}));
    told.clear();

    // The same message record goes on, so the final check sees both questions in order: 61248 for
    // the section, then 61229 for the project.
    shown.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", KindWholeProject));
    ASSERT_TRUE(ExtractArchive(kGroup, "BRIDGE", whole, KindWholeProject));
    EXPECT_FALSE(QFileInfo::exists(project + "/old-only.txt"));
    EXPECT_TRUE(QFileInfo::exists(list)) << "the list that came from the archive stays";
    QCoreApplication::processEvents();
    // A whole restore may announce further sections, so only the presence of these two is checked.
    // The closing project announcement is the one whose place is fixed.
    EXPECT_TRUE(told.contains("50 " + calcName + " ")) << told.join('|').toStdString();
    EXPECT_TRUE(told.contains("50 " + femName + " "));
    EXPECT_EQ(told.last(), "11 . ");
    EXPECT_TRUE(qvproj_ExistProject(kGroup, "BRIDGE", QvTypeWord));
    EXPECT_EQ(shown.shownIds(), QList<int>({61248, 61229}));
    // After a successful swap, no entry with ".#" in its name may remain, either beside the
    // project or inside it.
    EXPECT_EQ(everything(groupFolder).filter(".#").size(), 0);
    EXPECT_EQ(everything(project).filter(".#").size(), 0);
}

TEST_F(ArchiveRestore, LocksInsideAnArchiveAreNotRestored)
{
    // Had the first pass restored this lock, the second pass would find a foreign lock in the
    // project it is to replace and be refused. The repeated target in the loop therefore tests the
    // same rule again.
    const QByteArray lock = "[Lock]\nUser=anna\nHost=elsewhere.example\nPid=4242\n";
    const QString archive = rawArchive("locked.dsp",
                                       {{"qv_proj.ini", "[Projekt]\nTitel=Brücke\n"},
                                        {"#lock.qvs", lock},
                                        {"Statik\\#lock.qvs", lock},
                                        {"Statik\\projekt.ini.lck", ""},
                                        {"Statik\\projekt.ini.idx", "QVPIDX01 of another machine"},
                                        {"Statik\\A1.vt8", "[Position]\nPos=A1\n"}},
                                       KindWholeProject);
    platform::ScriptedMessages& shown = messages();
    for (const char* target : {"NEU", "NEU"}) {   // a new project, then the same one replaced
        shown.answer(platform::IdYes);
        ASSERT_TRUE(PrepareRestoreTarget(kGroup, target, KindWholeProject));
        ASSERT_TRUE(ExtractArchive(kGroup, target, archive, KindWholeProject));
        const QString restored = dir(target, QvTypeProject);
        EXPECT_TRUE(QFileInfo::exists(restored + "/Statik/A1.vt8"));
        EXPECT_EQ(everything(restored).filter("#lock.qvs"), QStringList());
        // The trailing dot in the filter matters: "projekt.ini." matches projekt.ini.lck and
        // projekt.ini.idx but not projekt.ini itself, which may exist.
        EXPECT_EQ(everything(restored).filter("projekt.ini."), QStringList()) << "the list's lock and index";
    }
}

TEST_F(ArchiveRestore, FailedRestoreLeavesTheOldProjectByteForByte)
{
    // This intact archive is the base of the damaged copies below. It is used unchanged at the
    // end, where only the lock can be the reason for the refusal.
    const QString good = ourArchive("good.dsp", QvTypeProject);
    const QByteArray bytes = readAll(good);
    using namespace cabinet;
    // The first folder entry follows the fixed header, the reserve fields and the record. A
    // cabinet folder entry starts with the 4-byte offset of its first data block, followed by the
    // 2-byte number of blocks.
    const quint32 firstBlock = get32(bytes.constData() + kHeaderSize + kReserveFieldsSize + ArchiveRecordSize);
    // With more than three blocks, the second one lies in the middle of the data, so both the
    // damage and the cut come before the end.
    ASSERT_GT(get16(bytes.constData() + kHeaderSize + kReserveFieldsSize + ArchiveRecordSize + 4), 3);
    // A data block header holds a 4-byte checksum and then the 2-byte size of the stored data.
    // Skipping the header and that many bytes leads to the next block.
    const quint32 secondBlock = firstBlock + kDataHeaderSize + get16(bytes.constData() + firstBlock + 4);
    QByteArray corrupt = bytes;
    // XOR with a nonzero value is certain to change the byte. The sizes in the block header stay
    // right, and the first block stays intact, so the damage is met only after extraction is under
    // way.
    corrupt[secondBlock + kDataHeaderSize + 40] = char(corrupt[secondBlock + kDataHeaderSize + 40] ^ 0x5A);
    ASSERT_TRUE(writeAll(path("corrupt.dsp"), corrupt));
    // The cut falls 200 bytes after the start of the second block. The header and the file entries
    // are still complete and promise more data than follows.
    ASSERT_TRUE(writeAll(path("cut.dsp"), bytes.left(secondBlock + 200)));
    // The header says the archive holds no file (cabextract -t refuses it too).
    QByteArray noFiles = bytes;
    // Offset 28 of a cabinet header is the 2-byte count of files. The rest of the archive is left
    // as it was, including its data.
    put16(noFiles.data() + 28, 0);
    ASSERT_TRUE(writeAll(path("nofiles.dsp"), noFiles));
    // Two entries on the same bytes: what a writer never makes, and how a small archive writes gigabytes.
    QByteArray overlapping = buildCabinet({{"a.txt", QByteArray(5000, 'a')}, {"b.txt", QByteArray(5000, 'b')}}, ArchiveRecordSize,
                                          MakeArchiveRecord(KindWholeProject, 1));
    // The address steps over the folder entry and the first file entry with its name, "a.txt" plus
    // the zero byte making 6. The last 4 skips the size field of the second entry and reaches its
    // start offset. Setting that to 0 makes b.txt begin where a.txt does.
    put32(overlapping.data() + kHeaderSize + kReserveFieldsSize + ArchiveRecordSize + kFolderEntrySize + kFileEntrySize + 6 + 4, 0);
    ASSERT_TRUE(writeAll(path("overlap.dsp"), overlapping));

    // The old project differs from the archive in every way that could be lost.
    ASSERT_TRUE(writeAll(project + "/old-only.txt", "old"));
    ASSERT_TRUE(writeAll(project + "/Пояснение записка.txt", "the old text"));
    const QString outside = path("outside");
    ASSERT_TRUE(writeAll(outside + "/victim.txt", "victim"));

    // "a\\" and 254 letters make 256 bytes before the terminating zero. The last component alone
    // keeps below the 255 bytes that common Linux file systems allow, so it is the length of the
    // whole name that is tested.
    const QByteArray longName = "a\\" + QByteArray(254, 'n');
    struct Case {
        const char* what;
        QString archive;
        qint32 kind;
    };
    // C0 AF and C0 80 are overlong two-byte forms of "/" and NUL, which valid UTF-8 forbids. The
    // literal is split before "evil" because "e" is a hex digit and would otherwise be read as
    // part of the \xAF escape.
    const Case cases[] = {
        {"a corrupt block in the middle of a file whose target exists", path("corrupt.dsp"), KindWholeProject},
        {"cut short", path("cut.dsp"), KindWholeProject},
        {"a header that declares no file", path("nofiles.dsp"), KindWholeProject},
        {"a section archive whose header declares no file", path("nofiles.dsp"), qint32(QvTypeFem)},
        {"entries on the same bytes", path("overlap.dsp"), KindWholeProject},
        {"a section archive, cut short", path("cut.dsp"), qint32(QvTypeFem)},
        {"parent component", rawArchive("parent.dsp", {{"ok.txt", "1"}, {"..\\..\\evil.txt", "x"}}, KindWholeProject), KindWholeProject},
        {"absolute", rawArchive("absolute.dsp", {{"/tmp/evil.txt", "x"}}, KindWholeProject), KindWholeProject},
        {"absolute with \\", rawArchive("absolute2.dsp", {{"\\evil.txt", "x"}}, KindWholeProject), KindWholeProject},
        {"drive letter", rawArchive("drive.dsp", {{"C:\\evil.txt", "x"}}, KindWholeProject), KindWholeProject},
        {"empty name", rawArchive("empty.dsp", {{"", "x"}}, KindWholeProject), KindWholeProject},
        {"too long", rawArchive("long.dsp", {{longName, "x"}}, KindWholeProject), KindWholeProject},
        {"overlong /", rawArchive("overlong.dsp", {{"..\xC0\xAF" "evil.txt", "x"}}, KindWholeProject), KindWholeProject},
        {"overlong NUL", rawArchive("nul.dsp", {{"evil\xC0\x80.txt", "x"}}, KindWholeProject), KindWholeProject},
        {"collision after unifying", rawArchive("twice.dsp", {{"a\\x.txt", "1"}, {"a/x.txt", "2"}}, qint32(QvTypeFem)), qint32(QvTypeFem)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = state();
        // state() covers only the group folder. This second list watches the fixture's root for
        // files that climbed out of the project, and /tmp is checked separately for the absolute
        // name.
        const auto outsideBefore = everything(fx.root()).filter(QRegularExpression("^(outside|evil)"));
        platform::ScriptedMessages& shown = messages();
        shown.answer(platform::IdYes);
        // Preparation must succeed for every case, since it sees the target and the kind but not
        // the archive. The refusal has to come from the extraction.
        ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", c.kind));
        EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", c.archive, c.kind));
        // The question, 61229 or 61248, was shown first, so only the last id tells how the
        // extraction ended.
        EXPECT_EQ(shown.shownIds().last(), 61246);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(everything(fx.root()).filter(QRegularExpression("^(outside|evil)")), outsideBefore);
        EXPECT_FALSE(QFileInfo::exists("/tmp/evil.txt"));
    }

    // A foreign lock that appears between the question and the swap refuses the replacement.
    const auto before = state();
    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", KindWholeProject));
    lockByAnotherHost(calc);
    // This snapshot includes the new lock file. The refused swap must leave the lock in place too,
    // and removing it by hand afterwards has to give back exactly the earlier state.
    const auto locked = state();
    EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", good, KindWholeProject));
    // The archive itself is good, so the lock message 61231 stands alone after the question and no
    // 61246 follows.
    EXPECT_EQ(shown.shownIds(), QList<int>({61229, 61231}));
    EXPECT_EQ(state(), locked);
    QFile::remove(calc + "/#lock.qvs");
    EXPECT_EQ(state(), before);
}

TEST_F(ArchiveRestore, SymbolicLinkAlreadyInTheTarget)
{
    const QString outside = path("outside");
    ASSERT_TRUE(writeAll(outside + "/victim.txt", "victim"));
    // The link inside the project leads to a folder outside it. Writing the archive's
    // linked\\victim.txt through the link would change the outside file.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(project + "/linked").constData()), 0);
    const QString hostile = rawArchive("link.dsp", {{"ok.txt", "ok"}, {"linked\\victim.txt", "evil"}}, KindWholeProject);

    // Into the project as it is (no replacement asked): refused, nothing written anywhere.
    const auto before = state();
    platform::ScriptedMessages& shown = messages();
    // PrepareRestoreTarget was not called, so no replacement has been agreed and the archive would
    // go into the existing folder, where the link still stands.
    EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", hostile, KindWholeProject));
    EXPECT_EQ(shown.shownIds(), QList<int>{61246});
    EXPECT_EQ(state(), before);
    EXPECT_EQ(readAll(outside + "/victim.txt"), "victim");

    // Replacing the project: the archive goes into a new folder, and the old one with its link is
    // removed without touching what the link points to.
    shown.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", KindWholeProject));
    ASSERT_TRUE(ExtractArchive(kGroup, "BRIDGE", hostile, KindWholeProject));
    EXPECT_FALSE(QFileInfo(project + "/linked").isSymLink());
    // In the new project "linked" is an ordinary folder made from the archive's entry name. The
    // entry refused above is therefore acceptable here.
    EXPECT_EQ(readAll(project + "/linked/victim.txt"), "evil");
    EXPECT_EQ(everything(outside), QStringList{"victim.txt"});
    EXPECT_EQ(readAll(outside + "/victim.txt"), "victim");
}

TEST_F(ArchiveRestore, PackerRunsWithoutAShellAndDeletesTheListFirst)
{
    const QString list = calc + "/projekt.ini";
    // The target and the archive path both contain blanks. A command line put together for a shell
    // would break them into several arguments.
    const QString target = project + " mit Leerzeichen";
    ASSERT_TRUE(writeAll(target + "/Statik/projekt.ini", "list"));
    const QString archivePath = path("old backups/OLD 1.DSB");
    ASSERT_TRUE(writeAll(archivePath, "packer data"));

    // No packer.pif: 61226 and nothing deleted.
    platform::ScriptedMessages& shown = messages();
    // The fixture has no packer yet. Its absence must be noticed before the target's list is
    // deleted, otherwise a mere installation problem would cost data.
    EXPECT_FALSE(RunPacker(target, archivePath));
    EXPECT_EQ(shown.shownIds(), QList<int>{61226});
    EXPECT_TRUE(QFileInfo::exists(target + "/Statik/projekt.ini"));

    // A packer that cannot start: 61220, and the list is gone already.
    const QString script = packerScript("exit 0\n");
    // The file exists but has lost its execute bit, so it passes the check for presence and fails
    // only when started. By then the list has been deleted.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(RunPacker(target, archivePath));
    EXPECT_EQ(shown.shownIds(), QList<int>({61226, 61220}));
    EXPECT_FALSE(QFileInfo::exists(target + "/Statik/projekt.ini"));

    // Every argument arrives whole; the packer runs in its own folder and is waited for.
    ASSERT_TRUE(writeAll(target + "/Statik/projekt.ini", "list"));
    // The fifth argument ends in a slash, so "$5Statik/projekt.ini" is the full path of the list.
    // If the list were still there, "listed" would become the first line of args.txt. The pause
    // delays unpacked.txt, so a caller that did not wait would not find it.
    packerScript("[ -e \"$5Statik/projekt.ini\" ] && echo listed >> args.txt\n"
                 "for a in \"$@\"; do echo \"[$a]\" >> args.txt; done\nsleep 0.3\necho done > \"$5/unpacked.txt\"\n");
    EXPECT_TRUE(RunPacker(target, archivePath));
    // args.txt is written under a relative name and read from bin, which proves the working
    // folder. The brackets show where each argument begins and ends.
    EXPECT_EQ(readAll(fx.path("bin/args.txt")),
              "[x]\n[/c]\n[/a]\n[" + archivePath.toUtf8() + "]\n[" + target.toUtf8() + "/]\n");
    EXPECT_EQ(readAll(target + "/unpacked.txt"), "done\n");
    EXPECT_TRUE(QFileInfo::exists(list)) << "only the target's list goes";
}

TEST_F(ArchiveRestore, PackerArchiveReplacesTheProjectOnlyWhenThePackerSucceeded)
{
    const QString archivePath = path("backup.dsb");
    ASSERT_TRUE(writeAll(archivePath, "packer data"));
    const auto before = state();
    struct Case {
        const char* what;
        QByteArray script;
    };
    // The two cases need different checks: the first leaves a file but exits with 3, the second
    // exits with 0 but leaves nothing. Looking only at the exit code or only at the folder would
    // let one of them replace the project.
    const Case cases[] = {
        {"the packer fails", "echo half > \"$5/half.txt\"\nexit 3\n"},
        {"the packer writes nothing", "exit 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        packerScript(c.script);
        platform::ScriptedMessages& shown = messages();
        shown.answer(platform::IdYes);
        ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", KindWholeProject));
        EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", archivePath, KindWholeProject));
        EXPECT_EQ(shown.shownIds(), QList<int>({61229, 61246}));
        EXPECT_EQ(state(), before);
    }
    packerScript("echo restored > \"$5/restored.txt\"\n");
    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", KindWholeProject));
    ASSERT_TRUE(ExtractArchive(kGroup, "BRIDGE", archivePath, KindWholeProject));
    EXPECT_EQ(readAll(project + "/restored.txt"), "restored\n");
    // The script wrote only restored.txt, so the old document must be gone. The Word section
    // checked next did not come from the packer; the restore adds the standard sections itself.
    EXPECT_FALSE(QFileInfo::exists(project + "/Пояснение записка.txt"));
    EXPECT_TRUE(qvproj_ExistProject(kGroup, "BRIDGE", QvTypeWord));

    // Into a new project: the packer's failure is reported, not taken for success.
    packerScript("exit 1\n");
    // No answer is queued because NEW does not exist yet and nothing has to be replaced.
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "NEW", KindWholeProject));
    EXPECT_FALSE(ExtractArchive(kGroup, "NEW", archivePath, KindWholeProject));
}

TEST_F(ArchiveRestore, CliAnswersTheReplaceQuestionOnlyWithYes)
{
    const QString archivePath = ourArchive("whole.dsp", QvTypeProject);
    ASSERT_TRUE(writeAll(project + "/old-only.txt", "old"));
    const auto before = state();
    // Without --yes the replace question counts as No: the command ends with 1, names the existing
    // project and changes nothing. The second run differs only in the flag.
    auto run = testsupport::runCli({"restore", archivePath, kGroup, "BRIDGE"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("уже существует")) << run.err.toStdString();
    EXPECT_EQ(state(), before);
    run = testsupport::runCli({"restore", archivePath, kGroup, "BRIDGE", "--yes"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + "/old-only.txt"));
}

TEST_F(ArchiveRestore, AKindOfNoSingleSectionIsRefusedBeforeAnythingIsWritten)
{
    // Kinds that the folder mapping would still have led into the calculation section or onto the
    // project folder, without the question that protects an existing one.
    const QString p1 = positionFile["P1"];
    // The entries carry the names of files that exist in the calculation section, P1's file and
    // the list. If this kind were mapped to that folder, the overwriting would show in state().
    const QString calcMapped = rawArchive("8001.dsp", {{p1.toUtf8(), "overwritten"}, {"projekt.ini", ""}}, 0x8001);
    const QString folderMapped = rawArchive("20000.dsp", {{"qv_proj.ini", "[Projekt]\nTitel=overwritten\n"}}, 0x20000);
    const auto before = state();
    for (const QString& archivePath : {calcMapped, folderMapped}) {
        SCOPED_TRACE(archivePath.toStdString());
        // The flag must make no difference. An unsuitable kind is a refusal, not a question that
        // --yes could answer.
        for (const bool yes : {false, true}) {
            QStringList args{"restore", archivePath, kGroup, "BRIDGE"};
            if (yes) args << "--yes";
            const auto run = testsupport::runCli(args, QString(), fx.root());
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains("not an archive of this system")) << run.err.toStdString();
            EXPECT_EQ(state(), before);
        }
        platform::ScriptedMessages& shown = messages();
        shown.answer(platform::IdYes);
        const qint32 kind = archivePath == calcMapped ? 0x8001 : 0x20000;
        EXPECT_FALSE(PrepareRestoreTarget(kGroup, "BRIDGE", kind));
        EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", archivePath, kind));
        // Both calls return false, yet the user sees a single 61245 and the queued Yes is never
        // asked for.
        EXPECT_EQ(shown.shownIds(), QList<int>{61245});
        EXPECT_EQ(state(), before);
    }

    // The question is asked whenever the folder that would be written exists: here a calculation
    // folder of the older format, which is no section of type 1.
    fx.addProject(kGroup, "ALT", QvTypeCalcOld);
    // This precondition gives the case its point: a test for an existing section of the new type
    // finds nothing, although the folder to be written is there and holds a position.
    ASSERT_FALSE(qvproj_ExistProject(kGroup, "ALT", QvTypeCalc));
    ASSERT_TRUE(writeAll(dir("ALT", QvTypeCalcOld) + "/A1.vt8", "old position"));
    const QString calcArchive = rawArchive("calc.dsp", {{"A1.vt8", "new position"}}, qint32(QvTypeCalc));
    const auto withOld = state();
    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdNo);
    EXPECT_FALSE(PrepareRestoreTarget(kGroup, "ALT", qint32(QvTypeCalc)));
    EXPECT_EQ(shown.shownIds(), QList<int>{61248});
    const auto run = testsupport::runCli({"restore", calcArchive, kGroup, "ALT"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(state(), withOld);
}

TEST_F(ArchiveRestore, AnArchiveThatUnpacksToFarMoreThanItsSizeNeedsAYes)
{
    // 3,000 blocks that hold nothing but promise 32 KiB each: 24 KB of archive declaring 98 MB.
    const QString archivePath = path("hollow.dsp");
    ASSERT_TRUE(writeAll(archivePath, testsupport::buildHollowCabinet("Modell.fem", 3000, ArchiveRecordSize,
                                                                      MakeArchiveRecord(qint32(QvTypeFem), 1))));
    // 3,000 blocks of 32,768 bytes declare 98,304,000 bytes, against some 24,000 bytes of archive.
    // That is a ratio of about 4,000 to 1, and the assertion makes sure it lies above the limit.
    ASSERT_GT(3000.0 * cabinet::kBlockSize, MaxExpansionRatio * double(QFileInfo(archivePath).size()));
    const auto before = state();

    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", qint32(QvTypeFem)));
    // The two questions come from different calls. The Yes was used up by the preparation, and
    // this No meets the size question that ExtractArchive asks before unpacking.
    shown.answer(platform::IdNo);
    EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", archivePath, qint32(QvTypeFem)));
    EXPECT_EQ(shown.shownIds(), QList<int>({61248, 61281}));
    EXPECT_EQ(shown.shown.last().buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(shown.shown.last().text.contains(QDir::toNativeSeparators(archivePath))) << shown.shown.last().text.toStdString();
    EXPECT_EQ(state(), before);

    // Yes goes on, and the blocks that hold nothing fail the extraction: still nothing changed.
    platform::ScriptedMessages& again = messages();
    again.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget(kGroup, "BRIDGE", qint32(QvTypeFem)));
    again.answer(platform::IdYes);
    EXPECT_FALSE(ExtractArchive(kGroup, "BRIDGE", archivePath, qint32(QvTypeFem)));
    EXPECT_EQ(again.shownIds(), QList<int>({61248, 61281, 61246}));
    EXPECT_EQ(state(), before);

    // dossier-cli asks for the explicit yes.
    auto run = testsupport::runCli({"restore", archivePath, kGroup, "NEU"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::number(MaxExpansionRatio, 'f', 0))) << run.err.toStdString();
    EXPECT_EQ(state(), before);
    run = testsupport::runCli({"restore", archivePath, kGroup, "NEU", "--yes"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(platform::messageText(61246, {QDir::toNativeSeparators(archivePath)}))) << run.err.toStdString();
    EXPECT_EQ(state(), before) << "no empty project NEU is left behind";
}

TEST_F(ArchiveRestore, APipeGivenAsTheArchiveIsRefusedAtOnce)
{
    // Both endings are tried because they take different ways: a .dsb is handed to the packer, a
    // .dsp is read as a cabinet.
    for (const char* name : {"pipe.dsp", "pipe.dsb"}) {
        SCOPED_TRACE(name);
        const QString pipe = path(name);
        // Nobody writes to the pipe, so opening it for reading in the ordinary way would block.
        // The kind of file has to be checked before the open, or this test would hang.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const auto before = state();
        const auto run = testsupport::runCli({"restore", pipe, kGroup, "NEU", "--yes"}, QString(), fx.root());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
        platform::ScriptedMessages& shown = messages();
        EXPECT_FALSE(ExtractArchive(kGroup, "NEU", pipe, KindWholeProject));
        EXPECT_EQ(shown.shownIds(), QList<int>{61245});
        EXPECT_EQ(state(), before);
    }
}
