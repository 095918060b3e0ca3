// The Sektora section without windows: which picture is a profile's preview, the split of the
// list area, the listing of a Windows project, the files of selected profiles, focus and
// selection kept by name over a reading of the list, and the profile program's start.
#include "support/RecordingStream.h"
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/FolderWatcher.h"
#include "sektora/SektoraDemo.h"
#include "sektora/SektoraDoc.h"
#include "sektora/SektoraPreview.h"
#include "sektora/SektoraView.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTest>

using namespace fixture;

namespace {

// The buffer writes straight into bytes, so the picture never touches the disk. A format Qt cannot
// write fails the expectation with its name but does not stop the caller, which then goes on with
// whatever bytes there are.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// A small picture whose width tells which file it came from.
QImage picture(int width, QColor colour = Qt::darkBlue)
{
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(SektoraPreview, TheFirstPictureThatLoadsIsTheProfilesPreview)
{
    // Stops here when the reader is absent, so the TIFF rows below do not fail one by one for a
    // reason that has nothing to do with the order of choice.
    ASSERT_TRUE(sektora::hasImageReader("tiff"))
        << "Qt reads no TIFF here, and the section promises tif/tiff previews: install qt6-image-formats-plugins";
    struct File {
        const char* name;
        QByteArray content;
    };
    const QByteArray jpg = encoded(picture(11), "JPEG");
    const QByteArray png = encoded(picture(12), "PNG");
    const QByteArray tiff = encoded(picture(13), "TIFF");
    const QByteArray bmp = encoded(picture(14), "BMP");
    // The rows fix the order of choice. Exact lower-case spellings are tried over all extensions
    // before any other case is: P.JPG beside P.png gives P.png, though jpg goes before png
    // otherwise. A file that does not decode is passed over for the next candidate. The content
    // decides the decoder, so PNG bytes named tif load. P1.png and PP.jpg do not belong to P; with
    // no candidate the reason is "no file", with only broken ones "unreadable".
    struct Case {
        const char* what;
        QList<File> files;
        const char* chosen;   // null: none
        const char* reason;
    } cases[] = {
        {"jpg before png", {{"P.png", png}, {"P.jpg", jpg}}, "P.jpg", ""},
        {"a damaged jpg: the png", {{"P.jpg", "not a picture"}, {"P.png", png}}, "P.png", ""},
        {"bmp before png, gif missing", {{"P.png", png}, {"P.bmp", bmp}}, "P.bmp", ""},
        {"only tiff", {{"P.tiff", tiff}}, "P.tiff", ""},
        {"png bytes named tif", {{"P.tif", png}}, "P.tif", ""},
        {"an empty jpg only", {{"P.jpg", ""}}, nullptr, "unreadable"},
        {"no picture at all", {{"P.dsd", "x"}, {"P1.png", png}, {"PP.jpg", jpg}}, nullptr, "no file"},
        {"Windows case", {{"P.PNG", png}}, "P.PNG", ""},
        {"exact spellings first", {{"P.JPG", jpg}, {"P.png", png}}, "P.png", ""},
        {"any case in the same order", {{"P.Png", png}, {"P.JPEG", jpg}}, "P.JPEG", ""},
        {"a damaged exact one, then any case", {{"P.jpg", "broken"}, {"P.GIF", encoded(picture(15), "PNG")}}, "P.GIF", ""},
    };
    for (const Case& c : cases) {
        // A new folder for each row, since a picture left from an earlier row could win over the
        // ones this row is about.
        QTemporaryDir dir;
        for (const File& f : c.files) ASSERT_TRUE(testsupport::writeAll(dir.path() + '/' + f.name, f.content));
        const sektora::Preview preview = sektora::loadPreview(dir.path(), "P", 200);
        // A preview is either complete or empty: a chosen file comes with an image and no reason,
        // a failure with a reason and neither image nor file name.
        if (c.chosen) {
            EXPECT_EQ(preview.file, QString(c.chosen)) << c.what;
            EXPECT_FALSE(preview.image.isNull()) << c.what;
            EXPECT_TRUE(preview.reason.isEmpty()) << c.what;
        } else {
            EXPECT_TRUE(preview.image.isNull()) << c.what;
            EXPECT_TRUE(preview.file.isEmpty()) << c.what;
            EXPECT_EQ(preview.reason, QString(c.reason)) << c.what;
        }
    }
}

TEST(SektoraPreview, ALargePictureIsDecodedAtThePanesSize)
{
    // 8000 x 6000 in colour: a full decode (192 MB) is beyond Qt's allocation limit. The image is
    // made with a colour table so that the test itself holds 48 MB, not 192.
    QTemporaryDir dir;
    // One byte per pixel: 8000 x 6000 is 48,000,000 bytes, against 192,000,000 with four bytes per
    // pixel.
    QImage large(8000, 6000, QImage::Format_Indexed8);
    large.setColorTable({qRgb(200, 30, 30), qRgb(30, 30, 200)});
    large.fill(0);
    // Rows 2000 to 3999 take colour index 1. Filling 8000 bytes per row is right only for this
    // format, where a pixel is one byte.
    for (int y = 2000; y < 4000; ++y) std::fill_n(large.scanLine(y), 8000, uchar(1));
    ASSERT_TRUE(large.save(dir.path() + "/BIG.jpg", "JPEG", 60));
    ASSERT_TRUE(large.save(dir.path() + "/HUGE.png", "PNG"));
    // Gives the 48 MB back before the loader starts to decode.
    large = QImage();
    // Qt decodes a PNG whole before it scales it: beyond its allocation limit, and said so.
    const sektora::Preview png = sektora::loadPreview(dir.path(), "HUGE", 400);
    EXPECT_TRUE(png.image.isNull());
    EXPECT_EQ(png.reason, "too large");
    const sektora::Preview preview = sektora::loadPreview(dir.path(), "BIG", 400);
    ASSERT_FALSE(preview.image.isNull()) << preview.reason.toStdString();
    // The preview reports the size of the file's picture, not that of the reduced image it
    // carries.
    EXPECT_EQ(preview.sourceSize, QSize(8000, 6000));
    EXPECT_LE(std::max(preview.image.width(), preview.image.height()), 400);
    // Compares the proportions without division: 8000 x 6000 is 4:3, so at the full side of 400
    // the image is 400 x 300 and both products are 1200.
    EXPECT_EQ(preview.image.width() * 3, preview.image.height() * 4);
    // Never above the upper bound, however large the pane.
    EXPECT_LE(sektora::loadPreview(dir.path(), "BIG", 5000).image.width(), sektora::kMaxPreviewSide);
}

TEST(SektoraPreview, ThePictureTakesASquareAtTheRightOfTheListArea)
{
    // The square's side is the smaller of the area's height and half its width, rounded down. 800
    // x 300 gives 300 and leaves 500 for the list; 300 x 600 gives 150, and the list keeps the
    // whole height beside it. An area one pixel wide gives side 0, so the list keeps its pixel and
    // the picture is an empty rectangle. Offsets of the area carry over to both parts.
    struct Case {
        QRect area, list, picture;
    } cases[] = {
        {QRect(0, 0, 800, 400), QRect(0, 0, 400, 400), QRect(400, 0, 400, 400)},
        {QRect(0, 30, 800, 300), QRect(0, 30, 500, 300), QRect(500, 30, 300, 300)},
        {QRect(0, 30, 300, 600), QRect(0, 30, 150, 600), QRect(150, 30, 150, 150)},
        {QRect(10, 20, 1, 1), QRect(10, 20, 1, 1), QRect(11, 20, 0, 0)},
    };
    for (const Case& c : cases) {
        const sektora::PreviewLayout split = sektora::previewSplit(c.area);
        EXPECT_EQ(split.list, c.list) << c.area.width() << "x" << c.area.height();
        EXPECT_EQ(split.picture, c.picture) << c.area.width() << "x" << c.area.height();
    }
}

// Opens a real Sektora section on a project in a temporary suite, with messages recorded rather
// than shown. Tests write files into the project's folder, open the section, and then look at the
// document and its first view.
class SektoraSection : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // The override comes before the group, the project and the lookup of its folder, so that
        // those calls work in the temporary suite. The template has to be added before openSection
        // asks the host for a section of this type.
        suite::setSuiteRootOverride(suite.root());
        sectionHost.addTemplate(makeSektoraTemplate());
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeSektora);
        // Fills folder, on which write and openSection depend. A failure here keeps the test body
        // from running at all.
        ASSERT_TRUE(qvproj_GetProjectDir("Bau", "Halle", QvTypeSektora, folder));
        messages = &platform::installScriptedMessages();
    }
    void TearDown() override
    {
        // Takes the scripted presenter out again so that it does not stay in place for the next
        // test; messages is not to be used after this.
        platform::setMessagePresenter(nullptr);
        SectionTest::TearDown();
    }
    // The content matters only where a test reads it back or decodes it; the listing goes by
    // names. A failed assertion leaves this helper only, not the test that called it.
    void write(const QString& name, const QByteArray& content = "[Profil]\n")
    {
        ASSERT_TRUE(testsupport::writeAll(folder + '/' + name, content));
    }
    // Gives null when the host opens nothing or a document of another class, so callers assert the
    // result first. The host takes the project before the group, the reverse of addProject and
    // qvproj_GetProjectDir.
    CSektoraProjDoc* openSection()
    {
        return qobject_cast<CSektoraProjDoc*>(
            qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeSektora, folder, "Halle", "Bau")));
    }
    // Reads the names through the model in row order, so comparing the list checks the sorting as
    // well as the content.
    static QStringList rowNames(const CDocView* view)
    {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names.append(view->model()->data(view->model()->index(row)).toString());
        return names;
    }
    // A negative row means that nothing has the focus, which comes out as an empty name.
    static QString focusedName(const CSektoraProjView* view)
    {
        return view->FocusedRow() < 0 ? QString() : view->RowName(view->FocusedRow());
    }
    // Selection and focus are set apart from each other: NoUpdate moves the current row without
    // touching what is selected. clear drops both first, so a focus name that is not in the list
    // leaves no focus, and unknown names in the selection are passed over.
    static void select(CDocView* view, const QStringList& names, const QString& focus)
    {
        QItemSelectionModel* selection = view->selectionModel();
        selection->clear();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QString name = view->model()->data(view->model()->index(row)).toString();
            if (names.contains(name)) selection->select(view->model()->index(row), QItemSelectionModel::Select);
            if (name == focus) selection->setCurrentIndex(view->model()->index(row), QItemSelectionModel::NoUpdate);
        }
    }

    testsupport::SuiteFixture suite;
    QString folder;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(SektoraSection, ListsProfilesInAnyCaseOfTheExtensionWithTheirDates)
{
    write("I200.dsd");
    write("U160.DSD");
    write("L100x10.Dsd");
    write("I200.png");
    write("notes.txt");
    write(".NEU1.dsd.part");
    QDir().mkpath(folder + "/ROHR.dsd");   // a folder is no profile
    const QDateTime when(QDate(2024, 3, 7), QTime(10, 30));
    QFile file(folder + "/I200.dsd");
    // setFileTime needs an open file. ReadWrite does not truncate it, and as nothing is written
    // afterwards, closing leaves the set time alone. All this comes before openSection because the
    // listing takes the date from the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();

    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CSektoraProjView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(rowNames(view), (QStringList{"I200", "L100x10", "U160"}));
    auto* profile = dynamic_cast<CSektoraPos*>(doc->FindPosition("I200"));
    ASSERT_NE(profile, nullptr);
    CLineCells cells(2);
    view->PrepareDrawLine(CProjView::kListId, profile, cells);
    EXPECT_EQ(cells.Text(0), "I200");
    EXPECT_EQ(cells.Text(1), "07.03.2024");
    // The same cells are used again on purpose: a null position has to clear the texts of the row
    // drawn before, not merely leave them.
    view->PrepareDrawLine(CProjView::kListId, nullptr, cells);
    EXPECT_EQ(cells.Text(0), "");
    EXPECT_EQ(cells.Text(1), "");
    // The row shows the name without its extension, while the position keeps the file name as it
    // is spelled on disk. On a file system that tells cases apart, U160.dsd would not be found.
    EXPECT_EQ(dynamic_cast<CDirProjPos*>(doc->FindPosition("U160"))->m_szFileName, "U160.DSD");
    const QList<CDrawElemDesc> columns = view->PrepareDrawLineInitElems();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].m_szTitle, QString::fromUtf8("Название"));
    EXPECT_EQ(columns[1].m_szTitle, QString::fromUtf8("Дата"));
    EXPECT_EQ(columns[0].m_nWidth, 20);
    EXPECT_EQ(columns[1].m_nWidth, 8);
    // The column must compare as dates: as text, 07.03.2024 would sort before 08.01.2023.
    EXPECT_EQ(columns[1].m_nCompare, CompareKindDateTime);

    // The contents list: name and date of each profile in the documents' rows (no title, no author).
    testsupport::RecordingStreams streams;
    PROTO_STREAM report = proto_stream_open_protokoll("ds.cfg", "X", "1", false, "", "", "", "", "", "");
    ASSERT_TRUE(doc->PrintContents(report));
    proto_stream_discard(report);
    const qsizetype header = streams.log.indexOf("fmt Documente.Inhalt.Header");
    ASSERT_GE(header, 0) << streams.log.join('\n').toStdString();
    // Seven entries: the header's format and its one empty string, the row format, then the first
    // row's four cells, name, two empty ones and date.
    EXPECT_EQ(streams.log.mid(header, 7), (QStringList{"fmt Documente.Inhalt.Header", "str ", "fmt Documente.Inhalt.Position",
                                                       "str I200", "str ", "str ", "str 07.03.2024"}));
    EXPECT_EQ(streams.log.mid(streams.log.size() - 2), (QStringList{"fmt Documente.Inhalt.Footer", "str "}));
    EXPECT_EQ(streams.log.count("fmt Documente.Inhalt.Position"), 1);
    // Counted from the header: 2 entries for it, 1 for the row format, 3 rows of 4 cells, 2 for
    // the footer, 17 together. The row format is chosen once for all rows, which the count above
    // checks, so any further entry would break the sum.
    EXPECT_EQ(header + 3 + 3 * 4 + 2, streams.log.size());   // three profiles, a row of four cells each
}

TEST_F(SektoraSection, SelectedProfilesBringTheirFilesButNoFolderAndNoOtherName)
{
    // P.old.png belongs to P because the name is compared up to its first dot. P1.dsd and PP.png
    // merely begin with the same letter and stay out, as does the folder P.x made below.
    for (const char* name : {"P.dsd", "P.png", "P.old.png", "P1.dsd", "Q.dsd", "Q.jpg", "PP.png"}) write(name);
    QDir().mkpath(folder + "/P.x");
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    CDocView* view = doc->GetFirstView();
    select(view, {"P", "Q"}, "P");
    QStringList files;
    doc->GetFilesOfSelectedPos(files);
    EXPECT_EQ(files, (QStringList{"P.dsd", "P.old.png", "P.png", "Q.dsd", "Q.jpg"}));
}

TEST_F(SektoraSection, AReadingOfTheListKeepsFocusAndSelectionByName)
{
    for (const char* name : {"A.dsd", "B.dsd", "C.dsd", "D.dsd"}) write(name);
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CSektoraProjView*>(doc->GetFirstView());
    // C is at row 2 here and at row 3 after the reading. Had focus and selection been kept by
    // number, both would be on B afterwards.
    select(view, {"C", "D"}, "C");
    // Another program adds a profile that sorts first and removes one.
    write("0NEU.dsd");
    ASSERT_TRUE(QFile::remove(folder + "/D.dsd"));
    doc->Refresh();
    EXPECT_EQ(rowNames(view), (QStringList{"0NEU", "A", "B", "C"}));
    EXPECT_EQ(focusedName(view), "C");
    // D was selected too, but its file is gone, so it drops out of the selection and no other row
    // takes its place.
    EXPECT_EQ(view->SelectedRows(), QList<int>{3});
    // The focused profile itself goes: the focus stays at its place.
    select(view, {"B"}, "B");
    ASSERT_TRUE(QFile::remove(folder + "/B.dsd"));
    doc->Refresh();
    // B was at row 2 of 0NEU, A, B, C; with it gone, row 2 is C, which gets the focus.
    EXPECT_EQ(focusedName(view), "C");
    // F5 is the same reading.
    select(view, {"A"}, "A");
    write("00.dsd");
    doc->OnCmdMsg(CDirProjDoc::kRefreshCommand, nullptr);
    EXPECT_EQ(focusedName(view), "A");
}

class SektoraProgram : public SektoraSection {
protected:
    // bin/sektora: hands its arguments to argdump, which writes them to `dump`.
    void configureProgram(const QString& section)
    {
        const QString bin = suite.path("programs");
        // The quoted "$@" passes each argument on whole, so blanks and quotes in a name reach the
        // dump as they were sent. exec replaces the shell by argdump, with the dump's path put
        // ahead of the program's own arguments.
        ASSERT_TRUE(testsupport::writeAll(bin + "/sektora", QString("#!/bin/sh\nexec '%1' '%2' \"$@\"\n")
                                                                 .arg(ARGDUMP_PATH, dump())
                                                                 .toUtf8()));
        QFile::setPermissions(bin + "/sektora", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The exe entry names the folder the program lies in, not the program file.
        ASSERT_EQ(ini_write_string(suite::qvIniPath(), section, "exe", bin), 0);
    }
    QString dump() const { return suite.path("argv.txt"); }
    // The arguments the program got (its working folder first), once it has written them.
    QStringList arguments()
    {
        // The program runs on its own, so its dump is waited for, up to ten seconds. If it never
        // comes, the expectation fails and the result is an empty list.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(dump()); }, 10000));
        QStringList lines = QString::fromUtf8(testsupport::readAll(dump())).split('\n');
        // The last line break leaves an empty entry behind the final argument, which would
        // otherwise count as one more.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        // Removed so that the next call waits for the next start and does not read this one's
        // arguments again.
        QFile::remove(dump());
        return lines.mid(1);
    }
    void unconfigure()
    {
        // Both places are emptied, since a program found in Sektora would hide whether the other
        // section is looked at.
        for (const char* section : {"Sektora", "RadezozAzuvuzi"}) ini_write_string(suite::qvIniPath(), section, "exe", "");
    }
};

TEST_F(SektoraProgram, NewGetsTheFolderAndOpenTheProfilesFileAsOneArgument)
{
    // Umlaut, quotes and blanks in one name: splitting or quoting the path wrongly would show as
    // several arguments or a changed name.
    const QString odd = QString::fromUtf8("Träger \"alt\" 2");
    write("I200.dsd");
    write(odd + ".dsd");
    unconfigure();
    configureProgram("Sektora");
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    CDocView* view = doc->GetFirstView();

    doc->OnCmdMsg(CSektoraProjDoc::kNewProfile, nullptr);
    EXPECT_EQ(arguments(), QStringList{folder});
    select(view, {"I200"}, "I200");
    doc->OnCmdMsg(CSektoraProjDoc::kOpenButton, nullptr);
    EXPECT_EQ(arguments(), QStringList{folder + "/I200.dsd"});
    select(view, {odd}, odd);
    doc->OnCmdMsg(CSektoraProjDoc::kOpenProfile, nullptr);
    EXPECT_EQ(arguments(), QStringList{folder + '/' + odd + ".dsd"});
    EXPECT_TRUE(messages->shown.isEmpty());

    // The calculation's section of qv.ini is the second place looked at.
    unconfigure();
    configureProgram("RadezozAzuvuzi");
    doc->OnCmdMsg(CSektoraProjDoc::kNewButton, nullptr);
    // unconfigure had emptied the Sektora entry, so this start can only have come from the other
    // section.
    EXPECT_EQ(arguments(), QStringList{folder});
}

TEST_F(SektoraProgram, NeitherSectionNamesTheProgramOrNothingIsFocused)
{
    write("I200.dsd");
    unconfigure();
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    CDocView* view = doc->GetFirstView();
    select(view, {"I200"}, "I200");
    doc->OnCmdMsg(CSektoraProjDoc::kNewProfile, nullptr);
    doc->OnCmdMsg(CSektoraProjDoc::kOpenProfile, nullptr);
    // One message for each command: both look for the program before anything is started.
    // Asserted, because the next line takes the first message by index.
    ASSERT_EQ(messages->shownIds(), (QList<int>{74, 74}));
    EXPECT_EQ(messages->shown[0].text, QString::fromUtf8("sektora не найден.\nПроверьте общий конфигурационный файл."));
    EXPECT_FALSE(QFile::exists(dump()));

    // A program that is there but cannot run: message 5 with the line as it would be typed.
    configureProgram("Sektora");
    // Without the execute right the file is still found, so the failure moves from the search to
    // the start.
    QFile::setPermissions(suite.path("programs/sektora"), QFile::ReadOwner | QFile::WriteOwner);
    doc->OnCmdMsg(CSektoraProjDoc::kNewProfile, nullptr);
    // value gives 0 when there are fewer than three messages, so a missing one fails here and
    // shown[2] is not reached.
    ASSERT_EQ(messages->shownIds().value(2), 5);
    EXPECT_TRUE(messages->shown[2].text.contains('"' + suite.path("programs/sektora") + "\" \"" + folder + '"'));

    view->selectionModel()->clear();
    view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    doc->OnCmdMsg(CSektoraProjDoc::kOpenProfile, nullptr);
    // The program still cannot run at this point, yet the message is 204 and not 5: a missing
    // focus is noticed before a start is tried.
    EXPECT_EQ(messages->shownIds().value(3), 204);
}

TEST_F(SektoraSection, AProfileWrittenByAnotherProgramAppearsWithoutF5)
{
    for (const char* name : {"A.dsd", "B.dsd"}) write(name);
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    // The watcher starts once the window has shown the list.
    ASSERT_TRUE(QTest::qWaitFor([doc] { return doc->IsFollowingFolder(); }, 5000));
    auto* view = qobject_cast<CSektoraProjView*>(doc->GetFirstView());
    select(view, {"B"}, "B");
    // Another program writes under a hidden name and renames: one change, once it is whole.
    QProcess writer;
    writer.setWorkingDirectory(folder);
    // The names are relative, hence the working directory set above. The rename makes the profile
    // appear under its final name in one step.
    writer.start("/bin/sh", {"-c", "printf x > .0NEU.dsd.part && mv .0NEU.dsd.part 0NEU.dsd"});
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_EQ(writer.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([doc] { return doc->FindPosition("0NEU") != nullptr; }, 10000));
    EXPECT_EQ(rowNames(view), (QStringList{"0NEU", "A", "B"}));
    EXPECT_EQ(focusedName(view), "B");
    // A hidden file and the window file are no change of the list.
    write(".scratch");
    write("qvanwen.ini", "[Radezozazuvuzi]\n");
    // checkNow tells whether the list's files differ from what the watcher last saw; neither of
    // the two files just written counts.
    EXPECT_FALSE(doc->watcher()->checkNow());

    // Deleting the project holds the watcher; the section stays open when the dialog deletes nothing.
    doc->OnCmdMsg(cmd::DeleteProject, nullptr);
    EXPECT_TRUE(mainWindow.asked.contains("delete Bau / Halle"));
    EXPECT_TRUE(doc->IsFollowingFolder());
}

TEST_F(SektoraProgram, NewThroughTheDemoStandInAddsAProfileWithoutF5)
{
    QString error;
    ASSERT_TRUE(sektora::installDemoProgram(error)) << error.toStdString();
    unconfigure();
    ASSERT_EQ(ini_write_string(suite::qvIniPath(), "Sektora", "exe", suite.path("bin")), 0);
    // The folder is filled before the section opens, so these five profiles come from the first
    // reading and only NEU1 has to come through the watcher.
    ASSERT_TRUE(sektora::fillDemoSection(folder, error)) << error.toStdString();
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(rowNames(doc->GetFirstView()), (QStringList{"I200", "L100x10", "OHNEBILD", "ROHR168", "U160"}));
    doc->OnCmdMsg(CSektoraProjDoc::kNewProfile, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([doc] { return doc->FindPosition("NEU1") != nullptr; }, 10000));
    // Checked without waiting: the picture has to be in place by the time its profile shows up in
    // the list.
    EXPECT_TRUE(QFile::exists(folder + "/NEU1.png"));
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(SektoraSection, ANameThatChangesBeforeTheWatcherStartsIsNotMissed)
{
    write("A.dsd");
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    // Makes sure the gap under test is there: the section is open and has read A, but the watcher
    // has not started yet.
    ASSERT_FALSE(doc->IsFollowingFolder());
    // Between the reading of the list and the watcher's start.
    write("B.dsd");
    ASSERT_TRUE(QTest::qWaitFor([doc] { return doc->IsFollowingFolder(); }, 5000));
    // B was written before the watcher ran, so no later change announces it. It appears only if
    // the start compares the folder with what the list had read.
    EXPECT_TRUE(QTest::qWaitFor([doc] { return doc->FindPosition("B") != nullptr; }, 5000));
}

TEST_F(SektoraSection, TheProfileProgramsNewsReadTheFolderAgain)
{
    write("A.dsd");
    write("C.dsd");
    CSektoraProjDoc* doc = openSection();
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CSektoraProjView*>(doc->GetFirstView());
    select(view, {"C"}, "C");
    write("B.dsd");
    // 40 with a name: the folder is read again; the focus stays on its profile.
    EXPECT_EQ(sectionHost.Notify(40, folder, "B"), 1);
    EXPECT_EQ(rowNames(view), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(focusedName(view), "C");
    // 50 without a name likewise; with a name that profile's date is made again.
    ASSERT_TRUE(QFile::remove(folder + "/A.dsd"));
    EXPECT_EQ(sectionHost.Notify(50, folder, ""), 1);
    EXPECT_EQ(rowNames(view), (QStringList{"B", "C"}));
    EXPECT_EQ(focusedName(view), "C");
    EXPECT_EQ(sectionHost.Notify(50, folder, "B"), 1);
    // Unlike 40 with a name, which left the focus on C, 50 with a name moves it to the profile
    // named.
    EXPECT_EQ(focusedName(view), "B");
}
