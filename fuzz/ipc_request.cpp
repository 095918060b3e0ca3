// The channel's request parser, fed a byte stream as a socket delivers it: frames are taken one
// after another until one is incomplete or refused. A complete frame encodes back to its own
// bytes, and every shorter start of it asks for more (never completes, never refuses).
#include "platform/IpcChannel.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {
void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "ipc_request: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int frames = 0; frames < 64; ++frames) {
        IpcRequest request;
        int used = -1;
        QString error;
        const IpcParse result = parseIpcRequest(stream, request, used, &error);
        if (result == IpcParse::Invalid) {
            check(!error.isEmpty(), "a refusal without a reason");
            check(used == 0, "a refusal consumed bytes");
            return 0;
        }
        if (result == IpcParse::NeedMore) {
            check(used == 0, "an incomplete frame consumed bytes");
            check(stream.size() < kIpcHeaderSize + 2 * kIpcMaxFieldBytes, "more asked for beyond the longest frame");
            return 0;
        }
        check(used >= kIpcHeaderSize && used <= stream.size(), "a frame's size lies outside the data");
        const QByteArray frame = stream.left(used);
        check(encodeIpcRequest(request) == frame, "a parsed frame does not encode back to its bytes");
        check(request.folder.toUtf8().size() <= kIpcMaxFieldBytes && request.text.toUtf8().size() <= kIpcMaxFieldBytes,
              "a field beyond the limit was accepted");
        // Bytes arriving one by one: every start of the frame waits for the rest.
        const int step = used > 64 ? used / 16 : 1;
        for (int cut = 0; cut < used; cut += step) {
            IpcRequest partial;
            int partialUsed = -1;
            check(parseIpcRequest(frame.left(cut), partial, partialUsed) == IpcParse::NeedMore,
                  "a start of a valid frame is not waited for");
        }
        stream.remove(0, used);
    }
    return 0;
}
