// The archive header as the program recognises it: the record byte for byte, the checks of the
// header, the packer archive by its extension, and the follow-up a restore takes.
#include "archive/ProjectArchive.h"
#include "support/CabinetSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

using namespace archive;
using testsupport::buildCabinet;
using testsupport::writeAll;

TEST(ArchiveFormat, RecordIsLaidOutByteForByte)
{
    // The four bytes of this kind all differ, so a wrong byte order cannot pass.
    const QByteArray record = MakeArchiveRecord(0x12345678, 1);
    // 6144 zero bytes, 20 of signature, 1 of version, 4 of kind and 1 of flag make 6170.
    ASSERT_EQ(record.size(), 6170);
    EXPECT_EQ(record.left(6144), QByteArray(6144, '\0'));
    // The text has 19 characters and the explicit length takes in the literal's closing zero. The
    // spelling is part of the format: correcting it would make existing archives unrecognised.
    EXPECT_EQ(record.mid(6144, 20), QByteArray("qv Dossier archieve", 20));   // with its zero
    EXPECT_EQ(record.mid(6164), QByteArray("\x01\x78\x56\x34\x12\x01", 6));   // version, kind LE (unaligned), flag
    // The kind is signed: -2 is stored in two's complement as FE FF FF FF, followed by the flag.
    EXPECT_EQ(MakeArchiveRecord(-2, 0).mid(6165), QByteArray("\xFE\xFF\xFF\xFF\x00", 5));
}

TEST(ArchiveFormat, HeaderChecks)
{
    QTemporaryDir tmp;
    const QList<testsupport::RawEntry> one{{"a.txt", "a"}};
    const QByteArray good = buildCabinet(one, 6170, MakeArchiveRecord(4, 1));
    QByteArray noFlag = good;
    // In the cabinet header the flags start at byte 30; with the low byte cleared, the header no
    // longer announces a reserved area although the record is still there.
    noFlag[30] = 0;
    QByteArray offByOne = buildCabinet(one, 6170, MakeArchiveRecord(4, 1));
    // The reserved area starts at byte 40, after the 36 fixed bytes and 4 bytes of reserve sizes.
    // The signature follows 6144 bytes later, and its index 18 is the last letter; index 19,
    // changed below, is the closing zero.
    offByOne[40 + 6144 + 18] = 'F';   // "...archievF"
    QByteArray longerText = good;
    longerText[40 + 6144 + 19] = 'x';   // the text goes on where its zero should be
    struct Case {
        const char* what;
        QString name;
        QByteArray content;
        bool recognised;
        qint32 kind = 0;
        int whole = 0;
    };
    // The sizes sit on the edges: 35 bytes is one short of the fixed header, 40 + 6169 cuts the
    // last byte of the record, and a reserve of 6169 is one too small while 6200 is accepted. Of
    // the kinds, 0x8001 is the project bit 0x8000 with the calculation bit 1, and 3 joins the bits
    // 1 and 2. Rows that are not recognised leave kind and whole at their defaults, which are not
    // compared.
    const Case cases[] = {
        {"our archive", "a.dsp", good, true, 4, 1},
        {"selected files of the calculation section", "b.dsp", buildCabinet(one, 6170, MakeArchiveRecord(1, 0)), true, 1, 0},
        {"35 bytes", "short.dsp", good.left(35), false},
        {"header without its record", "cut.dsp", good.left(40 + 6169), false},
        {"no reserved-area flag", "noflag.dsp", noFlag, false},
        {"reserved area of 6169 bytes", "small.dsp", buildCabinet(one, 6169, MakeArchiveRecord(4, 1)), false},
        {"a larger reserved area", "large.dsp", buildCabinet(one, 6200, MakeArchiveRecord(0x8000, 1)), true, 0x8000, 1},
        {"signature one character off", "off.dsp", offByOne, false},
        {"signature without its zero", "long.dsp", longerText, false},
        {"a plain cabinet", "plain.cab", buildCabinet(one), false},
        {"not a cabinet", "text.dsp", QByteArray(7000, 'x'), false},
        {"our archive named .zip", "archive.zip", good, true, 4, 1},
        {".DSB in capitals is still read by content", "OLD.DSB", good, true, 4, 1},
        // The kind must name exactly the project or one known section type: a combination would
        // be mapped onto an existing section without the question that protects it.
        {"the Sektora section", "sektora.dsp", buildCabinet(one, 6170, MakeArchiveRecord(0x400, 1)), true, 0x400, 1},
        {"project and calculation bits at once", "8001.dsp", buildCabinet(one, 6170, MakeArchiveRecord(0x8001, 1)), false},
        {"the kind of a folder of no known type", "20000.dsp", buildCabinet(one, 6170, MakeArchiveRecord(0x20000, 1)), false},
        {"two section types", "3.dsp", buildCabinet(one, 6170, MakeArchiveRecord(3, 1)), false},
        {"a section type nobody defined", "80.dsp", buildCabinet(one, 6170, MakeArchiveRecord(0x80, 1)), false},
        {"the kind of a group", "10000.dsp", buildCabinet(one, 6170, MakeArchiveRecord(0x10000, 1)), false},
        {"kind zero", "0.dsp", buildCabinet(one, 6170, MakeArchiveRecord(0, 1)), false},
        {"kind -1", "-1.dsp", buildCabinet(one, 6170, MakeArchiveRecord(-1, 1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.path() + '/' + c.name;
        ASSERT_TRUE(writeAll(path, c.content));
        // The start values -7 and 9 occur in no row, so finding them again after a refusal proves
        // that the outputs were left alone.
        qint32 kind = -7;
        quint8 whole = 9;
        EXPECT_EQ(ReadArchiveInfo(path, kind, whole), c.recognised);
        EXPECT_EQ(kind, c.recognised ? c.kind : -7);
        EXPECT_EQ(whole, c.recognised ? c.whole : 9);
    }
    qint32 kind = 0;
    quint8 whole = 0;
    EXPECT_FALSE(ReadArchiveInfo(tmp.path() + "/missing.dsp", kind, whole));
    // A pipe is not waited on: nobody will ever write to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.path() + "/pipe.dsp").constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes, so a missing file type
    // check would show as a test that hangs, not as a failed comparison.
    EXPECT_FALSE(ReadArchiveInfo(tmp.path() + "/pipe.dsp", kind, whole));
    EXPECT_EQ(WhyNotAnArchive(tmp.path() + "/pipe.dsp"), tmp.path() + "/pipe.dsp is not a regular file");
}

TEST(ArchiveFormat, PackerArchiveByExtensionAndFollowUp)
{
    // None of these files exist, so the answer can come from the name alone. Case does not matter
    // and only the last extension counts: "a.dsb.zip" is refused.
    EXPECT_TRUE(IsPackerArchive("/x/Brücke.dsb"));
    EXPECT_TRUE(IsPackerArchive("/x/OLD.DSB"));
    EXPECT_FALSE(IsPackerArchive("/x/a.dsp"));
    EXPECT_FALSE(IsPackerArchive("/x/a.dsb.zip"));
    // Kind 1 with flag 0, selected files of the calculation section, is the one pair here that
    // needs a repair; the same kind packed whole, or another kind with flag 0, needs only a
    // refresh.
    EXPECT_EQ(FollowUpOf(1, 0), RestoreFollowUp::Repair);
    EXPECT_EQ(FollowUpOf(1, 1), RestoreFollowUp::Refresh);
    EXPECT_EQ(FollowUpOf(4, 0), RestoreFollowUp::Refresh);
    EXPECT_EQ(FollowUpOf(KindWholeProject, 1), RestoreFollowUp::Refresh);
}

TEST(ArchiveFormat, ArchiveInfoCommand)
{
    QTemporaryDir tmp;
    const QString ours = tmp.path() + "/ours.zip";
    // The misleading .zip name shows that the command goes by content for this archive.
    ASSERT_TRUE(writeAll(ours, buildCabinet({{"a.txt", "a"}}, 6170, MakeArchiveRecord(32, 0))));
    const QString packer = tmp.path() + "/OLD.DSB";
    // The content is no archive at all, yet the .dsb extension is enough: the command reports
    // 32768, which is 0x8000, and whole=1.
    ASSERT_TRUE(writeAll(packer, "whatever the packer wrote"));
    const QString other = tmp.path() + "/plain.cab";
    ASSERT_TRUE(writeAll(other, buildCabinet({{"a.txt", "a"}})));

    auto run = testsupport::runCli({"archive-info", ours});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "kind=32 whole=0\n");
    run = testsupport::runCli({"archive-info", packer});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "kind=32768 whole=1\n");
    run = testsupport::runCli({"archive-info", other});
    // The command separates a file it refuses, exit 1, from a wrong call, exit 2, and keeps
    // standard output empty on refusal so that a caller cannot take an error for an answer.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("not an archive")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(testsupport::runCli({"archive-info"}).exitCode, 2);

    const QString combined = tmp.path() + "/combined.dsp";
    // The header is well formed here and only the kind is wrong, so the message must name the
    // kind.
    ASSERT_TRUE(writeAll(combined, buildCabinet({{"a.txt", "a"}}, 6170, MakeArchiveRecord(0x8001, 1))));
    run = testsupport::runCli({"archive-info", combined});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("kind 0x8001")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // Pipes, as the archive or as the packer's archive, are refused at once.
    for (const char* name : {"/pipe.dsp", "/pipe.dsb"}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.path() + name).constData(), 0600), 0);
        // The .dsb name matters as well: an archive known by its extension could otherwise be
        // accepted without a look at what sort of file it is.
        run = testsupport::runCli({"archive-info", tmp.path() + name});
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
    }
}
