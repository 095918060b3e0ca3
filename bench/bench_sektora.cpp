// The Sektora section of 1,000 profiles, each with a 4000 x 3000 JPEG preview: reading the list
// as the window shows it (the document's records, the view's rows, every row's cells) against
// what `ls -l` does for the same folder (read it, stat every entry, format its time), and one
// preview decoded at the pane's size against the full decode.
//
// `bench_sektora --make-section FOLDER N` only makes such a section (bench/run.sh measures the
// program's peak memory with it open).
#include "sektora/SektoraDoc.h"
#include "sektora/SektoraPreview.h"
#include "sektora/SektoraView.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench_sektora";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// N profiles P0000.dsd ... with P0000.jpg ...: one 4000 x 3000 picture, hard-linked (the disk
// holds it once; the folder lists and stats as N pictures).
bool makeSection(const QString& folder, int count)
{
    if (!QDir().mkpath(folder)) return false;
    const QString picture = folder + "/.picture.jpg";
    if (!QFile::exists(picture)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 255);
        }
        if (!image.save(picture, "JPEG", 85)) return false;
    }
    for (int i = 0; i < count; ++i) {
        const QString base = folder + QStringLiteral("/P%1").arg(i, 4, 10, QChar('0'));
        QFile profile(base + ".dsd");
        if (!profile.exists()) {
            if (!profile.open(QIODevice::WriteOnly)) return false;
            profile.write("[Profil]\nh=200\nb=100\n");
        }
        if (!QFile::exists(base + ".jpg")
            && ::link(QFile::encodeName(picture).constData(), QFile::encodeName(base + ".jpg").constData()) != 0)
            return false;
    }
    return true;
}

struct Section {
    QTemporaryDir dir;
    QString folder;
    Section()
    {
        folder = dir.path() + "/Sektora";
        makeSection(folder, 1000);
    }
};

Section& section()
{
    static Section s;
    return s;
}

void BM_OpenSektoraSection(benchmark::State& state)
{
    ensureGuiApplication();
    CSektoraProjDoc doc;
    doc.m_szSectionDir = section().folder;
    auto* view = new CSektoraProjView(&doc);
    view->OnInitialUpdate();
    CLineCells cells(2);
    for (auto _ : state) {
        doc.Refresh();
        for (int row = 0; row < view->RowCount(); ++row) view->PrepareLine(row, cells);
        benchmark::DoNotOptimize(cells);
    }
    if (view->RowCount() != 1000) state.SkipWithError("the section lists no 1,000 profiles");
    state.SetItemsProcessed(state.iterations() * view->RowCount());
    delete view;
}
BENCHMARK(BM_OpenSektoraSection)->Unit(benchmark::kMillisecond);

// The peer: `ls -l` of the folder, in process (read, lstat each entry, format its time).
void BM_ListFolderLikeLsL(benchmark::State& state)
{
    const QByteArray folder = QFile::encodeName(section().folder);
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.constData());
        if (!dir) {
            state.SkipWithError("cannot list");
            return;
        }
        int entries = 0;
        char text[64];
        while (dirent* entry = ::readdir(dir)) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            struct tm local {};
            ::localtime_r(&info.st_mtime, &local);
            std::strftime(text, sizeof text, "%b %e %H:%M", &local);
            benchmark::DoNotOptimize(text);
            ++entries;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_ListFolderLikeLsL)->Unit(benchmark::kMillisecond);

// One preview as the pane of a 400 px square decodes it, and the full picture for comparison.
void BM_PreviewAtPaneSize(benchmark::State& state)
{
    ensureGuiApplication();
    for (auto _ : state) {
        const sektora::Preview preview = sektora::loadPreview(section().folder, "P0000", 400);
        if (preview.image.isNull()) state.SkipWithError("no preview");
        benchmark::DoNotOptimize(preview.image.constBits());
    }
}
BENCHMARK(BM_PreviewAtPaneSize)->Unit(benchmark::kMillisecond);

void BM_PreviewFullDecode(benchmark::State& state)
{
    ensureGuiApplication();
    for (auto _ : state) {
        QImageReader reader(section().folder + "/P0000.jpg");
        const QImage image = reader.read();
        if (image.isNull()) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewFullDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make-section") == 0) {
        QCoreApplication app(argc, argv);
        return makeSection(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
