// Settings files: what the read cache saves on repeated reads of one file, and the cost of
// reading and writing back a data tree.
#include "suite/settings/EnvTree.h"
#include "base/IniDocument.h"
#include "suite/settings/IniFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <QFile>

namespace {
// Times reads, writes and a tree round trip on generated settings text. The file benchmarks work
// on a temporary file of 10 or 200 sections with 20 keys each, so 200 or 4,000 keys, and all use
// Key7 in Section3, which both sizes contain. The tree benchmark takes the same kind of text from
// memory and passes it byte by byte through callbacks.
QByteArray sampleIni(int sections, int keys)
{
    QByteArray text = "; sample\r\n";
    for (int s = 0; s < sections; ++s) {
        text += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < keys; ++k)
            text += "Key" + QByteArray::number(k) + " = value number " + QByteArray::number(k) + "\r\n";
        text += "\r\n";
    }
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    explicit Fixture(int sections)
    {
        path = dir.path() + "/bench.ini";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(sampleIni(sections, 20));
    }
};

void ReadStringCached(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    QString value;
    for (auto _ : state) benchmark::DoNotOptimize(ini_read_string(fixture.path, "Section3", "Key7", value));
}
BENCHMARK(ReadStringCached)->Arg(10)->Arg(200);

void ReadStringParsedEachTime(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        // Made anew in each pass, so nothing parsed earlier can be reused.
        suite::IniDocument doc;
        doc.load(fixture.path);
        benchmark::DoNotOptimize(doc.value("Section3", "Key7"));
    }
}
BENCHMARK(ReadStringParsedEachTime)->Arg(10)->Arg(200);

void WriteString(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    long n = 0;
    // The number rises with each pass, so the value written always differs from the stored one.
    for (auto _ : state) benchmark::DoNotOptimize(ini_write_long(fixture.path, "Section3", "Key7", ++n));
}
BENCHMARK(WriteString)->Arg(10)->Arg(200);

void EnvTreeReadWrite(benchmark::State& state)
{
    const QByteArray text = sampleIni(int(state.range(0)), 20);
    for (auto _ : state) {
        EnvHandle tree = env_open(0);
        qsizetype pos = 0;
        // Bytes go out as 0 to 255, so 0xFF gives 255 and cannot be taken for -1, the end of the
        // text.
        env_read([&]() -> int { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; }, tree);
        QByteArray out;
        env_write([&](int c) {
            // Negative values are no bytes and are left out of the output.
            if (c >= 0) out.append(static_cast<char>(c));
            return 0;
        }, tree);
        env_close(tree);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(EnvTreeReadWrite)->Arg(10)->Arg(200);
} // namespace
