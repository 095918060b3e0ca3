// The data-tree reader: any bytes read; the tree written back reads again into the same tree,
// and writing that gives the same text.
#include "suite/settings/EnvTree.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char* what)
{
    // Aborting, unlike assert, also works in builds with NDEBUG, and the fuzzer records the input
    // as a crash.
    if (ok) return;
    std::fprintf(stderr, "env_tree: %s\n", what);
    std::abort();
}

// Hands the bytes over one at a time, then -1 at the end. The cast keeps a byte of 0xFF at 255; as
// a signed char it would be -1 and look like the end. The caller closes the tree.
EnvHandle readTree(const QByteArray& bytes)
{
    EnvHandle tree = env_open(0);
    qsizetype at = 0;
    const int result = env_read([&]() -> int { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; },
                                tree);
    check(result == 0, "reading from memory failed");
    return tree;
}

QByteArray writeTree(EnvHandle tree)
{
    QByteArray out;
    bool ended = false;
    const int result = env_write(
        [&](int c) -> int {
            // A negative value ends the text and has to be the last call, so a second end fails
            // here as well.
            check(!ended, "the writer was called after the end");
            if (c < 0) ended = true;
            else out.append(static_cast<char>(c));
            return 0;
        },
        tree);
    check(result == 0 && ended, "writing to memory failed");
    return out;
}

// Every entry in stored order, sub-trees opened through the calls as a user of the tree would.
void dump(EnvHandle level, QString& out, int depth)
{
    // The root has depth 0, so 64 nested sub-trees pass and a 65th aborts.
    check(depth <= 64, "deeper than 64 levels");
    QHash<QString, int> occurrences;
    EnvCursor cursor;
    QString key;
    QString value;
    for (int kind = env_get_first(level, QString(), key, value, cursor); kind != EnvNone;
         kind = env_get_next(level, QString(), key, value, cursor)) {
        if (kind == EnvPlain) {
            out += QStringLiteral("%1=%2\n").arg(key, value);
            continue;
        }
        // Sub-trees may share a key, so each is opened by its number, counted from 1 without
        // regard to case: "A" and then "a" are occurrences 1 and 2.
        const int occurrence = ++occurrences[key.toCaseFolded()];
        EnvHandle sub = env_open_subenv(level, QString(), key, occurrence);
        check(sub != nullptr, "a listed sub-tree cannot be opened");
        out += QStringLiteral("{%1\n").arg(key);
        dump(sub, out, depth + 1);
        out += QStringLiteral("}\n");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    EnvHandle first = readTree(bytes);
    const QByteArray written = writeTree(first);
    EnvHandle second = readTree(written);
    const QByteArray rewritten = writeTree(second);
    QString firstDump;
    QString secondDump;
    dump(first, firstDump, 0);
    dump(second, secondDump, 0);
    // Only what follows the first write is compared; the input's own bytes may differ from the
    // text written.
    check(firstDump == secondDump, "the tree read back differs");
    check(rewritten == written, "writing the tree read back gives other text");
    env_close(first);
    env_close(second);
    return 0;
}
