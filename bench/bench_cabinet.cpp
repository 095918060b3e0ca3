// Packing and extracting a generated tree of about 200 MB of mixed content (text, drawings-like
// half-random data, incompressible data, many small files): our writer on every core and on one,
// next to gcab (-c -z, one cabinet folder, one core) on the same tree in the same run; extraction
// by our reader next to cabextract; the check of a packed archive (every entry read back and
// compared with the digests taken while packing) next to the pack itself. Each runs three times;
// the medians are the figures to compare.
#include "suite/cabinet/CabinetApi.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/cabinet/CabinetWriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

namespace {

QByteArray textLike(qint64 bytes, quint32 seed)
{
    static const char* const words[] = {"Position", "Lastfall", "Stütze", "Träger", "Bewehrung", "1.35", "1.50", "G",
                                        "Q", "kN/m", "Feld", "Auflager", "M_Ed", "V_Ed", "Beton", "C30/37", "\n"};
    QRandomGenerator gen(seed);
    QByteArray out;
    out.reserve(bytes);
    while (out.size() < bytes) {
        out += words[gen.bounded(int(std::size(words)))];
        out += gen.bounded(4) == 0 ? QByteArray::number(gen.bounded(100000)) + ' ' : QByteArray(" ");
    }
    out.truncate(bytes);
    return out;
}

QByteArray randomBytes(qint64 bytes, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(bytes, Qt::Uninitialized);
    gen.fillRange(reinterpret_cast<quint32*>(out.data()), bytes / 4);
    return out;
}

QByteArray halfRandom(qint64 bytes, quint32 seed)   // runs of repeats between random bytes
{
    QRandomGenerator gen(seed);
    QByteArray out;
    out.reserve(bytes);
    while (out.size() < bytes) {
        if (gen.bounded(2)) out += QByteArray(gen.bounded(1, 200), char(gen.bounded(256)));
        else out += randomBytes(gen.bounded(4, 64) * 4, gen.generate());
    }
    out.truncate(bytes);
    return out;
}

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(content);
}

struct Tree {
    QTemporaryDir dir;
    QString root;
    qint64 bytes = 0;
    Tree()
    {
        root = dir.path() + "/Projekt";
        auto add = [&](const QString& name, const QByteArray& content) {
            put(root + '/' + name, content);
            bytes += content.size();
        };
        quint32 seed = 1;
        for (int i = 0; i < 60; ++i) add(QStringLiteral("Statik/Pos%1.dat").arg(i), textLike(1500000, seed++));
        for (int i = 0; i < 12; ++i) add(QStringLiteral("FEM/Modell%1/result.bin").arg(i), halfRandom(5000000, seed++));
        for (int i = 0; i < 4; ++i) add(QStringLiteral("Bilder/foto%1.jpg").arg(i), randomBytes(5000000, seed++));
        for (int i = 0; i < 2000; ++i)
            add(QStringLiteral("Word/Teil%1/Dokument%2.txt").arg(i / 100).arg(i), textLike(4000 + (i * 37) % 30000, seed++));
        add("Statik/gross.dat", textLike(20000000, seed++));
    }
};

Tree& tree()
{
    static Tree t;
    return t;
}

void Pack(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.dir.path() + "/ours.cab";
    for (auto _ : state) {
        CabinetWriter w;
        w.setThreadCount(int(state.range(0)));
        if (!w.open(archive, 6170) || !w.addDirectory(t.root, "", true) || !w.finish()) {
            state.SkipWithError(w.errorString().toUtf8().constData());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
    state.counters["ratio"] = double(QFileInfo(archive).size()) / double(t.bytes);
}
BENCHMARK(Pack)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The same packs with one batch in flight at a time (each waited for before the next is handed
// over): the peer of the queue of batches.
void PackOneBatchAhead(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.dir.path() + "/ours1.cab";
    for (auto _ : state) {
        CabinetWriter w;
        w.setThreadCount(int(state.range(0)));
        w.setBatchesAhead(1);
        if (!w.open(archive, 6170) || !w.addDirectory(t.root, "", true) || !w.finish()) {
            state.SkipWithError(w.errorString().toUtf8().constData());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}
BENCHMARK(PackOneBatchAhead)->Arg(0)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The machine's floor under a pack: every file of the tree read, as many bytes as our archive
// holds written to a new file beside it and synced once (what `cat` and `dd conv=fdatasync`
// would do), in one process.
void MachineFloor(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.dir.path() + "/floor.cab";
    CabinetWriter w;
    if (!w.open(archive, 6170) || !w.addDirectory(t.root, "", true) || !w.finish()) {
        state.SkipWithError("packing failed");
        return;
    }
    const qint64 archiveBytes = QFileInfo(archive).size();
    QStringList files;
    QDirIterator it(t.root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        for (const QString& f : files) {
            const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY | O_CLOEXEC);
            while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {}
            if (fd >= 0) ::close(fd);
        }
        const QString out = t.dir.path() + "/floor.out";
        const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (qint64 left = archiveBytes; fd >= 0 && left > 0;) {
            const ssize_t put = ::write(fd, buffer.data(), size_t(std::min<qint64>(left, qint64(buffer.size()))));
            if (put <= 0) break;
            left -= put;
        }
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        QFile::remove(out);
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}
BENCHMARK(MachineFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The check that every pack of a project archive runs before the archive takes its path: against
// Pack/0 (all cores) of the same run.
void Verify(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.dir.path() + "/verify.cab";
    CabinetWriter w;
    if (!w.open(archive, 6170) || !w.addDirectory(t.root, "", true) || !w.finish()) {
        state.SkipWithError("packing failed");
        return;
    }
    for (auto _ : state) {
        QString why;
        if (fdiapi_VerifyCabinet(archive, w.digests(), &why) == 0) {
            state.SkipWithError(why.toUtf8().constData());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}
BENCHMARK(Verify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// One core compressing every 32 KiB block of the tree on its own, as the writer does: zlib (what
// the writer used before, arg 0) against libdeflate (arg 1), both at level 6. The counter "ratio"
// is compressed / uncompressed.
void DeflateBlocks(benchmark::State& state)
{
    static const QByteArray all = [] {
        QByteArray bytes;
        QDirIterator it(tree().root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext() && bytes.size() < (64 << 20)) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) bytes += f.readAll();
        }
        return bytes;
    }();
    const bool libdeflate = state.range(0) == 1;
    std::vector<unsigned char> out(70000);
    qint64 packed = 0;
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (auto _ : state) {
        packed = 0;
        for (qsizetype at = 0; at < all.size(); at += 32768) {
            const qsizetype n = std::min<qsizetype>(32768, all.size() - at);
            if (libdeflate) {
                packed += qint64(libdeflate_deflate_compress(c, all.constData() + at, size_t(n), out.data(), out.size()));
            } else {
                deflateReset(&z);
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(all.constData() + at));
                z.avail_in = uInt(n);
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                deflate(&z, Z_FINISH);
                packed += qint64(z.total_out);
            }
        }
        benchmark::DoNotOptimize(packed);
    }
    libdeflate_free_compressor(c);
    deflateEnd(&z);
    state.SetBytesProcessed(state.iterations() * all.size());
    state.SetLabel(libdeflate ? "libdeflate" : "zlib");
    state.counters["ratio"] = double(packed) / double(all.size());
}
BENCHMARK(DeflateBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void GcabPack(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.dir.path() + "/gcab.cab";
    for (auto _ : state) {
        QFile::remove(archive);
        QProcess p;
        p.setWorkingDirectory(t.root);
        p.start("gcab", {"-c", "-z", archive, "Statik", "FEM", "Bilder", "Word"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("gcab failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
    state.counters["ratio"] = double(QFileInfo(archive).size()) / double(t.bytes);
}
BENCHMARK(GcabPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// 10,000 small files (100 bytes to 2 KB) in 100 folders: what restoring many tiny files costs.
struct TinyTree {
    QTemporaryDir dir;
    QString root;
    qint64 bytes = 0;
    TinyTree()
    {
        root = dir.path() + "/Projekt";
        for (int i = 0; i < 10000; ++i) {
            const QByteArray content = textLike(100 + (i * 193) % 1900, quint32(i + 1));
            put(root + QStringLiteral("/Teil%1/Datei%2.txt").arg(i / 100).arg(i), content);
            bytes += content.size();
        }
    }
};

void ExtractFrom(benchmark::State& state, const QString& root, const QString& work, qint64 bytes);

void Extract(benchmark::State& state)
{
    Tree& t = tree();
    ExtractFrom(state, t.root, t.dir.path(), t.bytes);
}
BENCHMARK(Extract)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void ExtractTiny(benchmark::State& state)
{
    static TinyTree t;
    ExtractFrom(state, t.root, t.dir.path(), t.bytes);
}
BENCHMARK(ExtractTiny)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void ExtractFrom(benchmark::State& state, const QString& root, const QString& work, qint64 bytes)
{
    const QString archive = work + "/extract.cab";
    const QString out = work + "/out";
    CabinetWriter w;
    if (!w.open(archive, 6170) || !w.addDirectory(root, "", true) || !w.finish()) {
        state.SkipWithError("packing failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        state.ResumeTiming();
        if (state.range(0) != 1) {
            // 0: into a folder as it stands (temporary names, renamed in at the end); 2: into a
            // restore's fresh private folder (straight to the names)
            CabinetReader r;
            r.setFreshTarget(state.range(0) == 2);
            if (!r.extract(archive, out)) {
                state.SkipWithError(r.errorString().toUtf8().constData());
                break;
            }
        } else {
            QProcess p;
            p.start("cabextract", {"-q", "-d", out, archive});
            if (!p.waitForFinished(-1) || p.exitCode() != 0) {
                state.SkipWithError("cabextract failed");
                break;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(state.range(0) == 0 ? "ours" : state.range(0) == 2 ? "ours, fresh folder" : "cabextract");
}

} // namespace
