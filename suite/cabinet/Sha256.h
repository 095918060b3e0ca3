#pragma once
// SHA-256 of a stream of bytes (OpenSSL's implementation, which uses the processor's SHA
// instructions where there are any: about 1.5 GB/s on one core).
#include <QByteArray>
#include <QString>

struct evp_md_ctx_st;

namespace cabinet {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qsizetype bytes);
    // The 32 bytes of the digest of everything added since the last result; starts anew.
    QByteArray result();

private:
    evp_md_ctx_st* m_ctx;
};

// The digest of a whole regular file read without following a link (empty and the reason in
// error when it cannot be read).
QByteArray sha256OfFile(const QString& path, QString* error = nullptr);

} // namespace cabinet
