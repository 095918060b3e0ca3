/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, either of bytes fed in piece by piece
 * or of a whole file. One context lives as long as its object; result() closes the running digest
 * and starts the next, so one object can serve several streams in turn.
 */
#include "suite/cabinet/Sha256.h"

#include <QFile>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cabinet {

namespace {
const EVP_MD* algorithm()
{
    static const EVP_MD* const md = EVP_sha256();
    return md;
}
} // namespace

Sha256::Sha256() : m_ctx(EVP_MD_CTX_new())
{
    if (!m_ctx || EVP_DigestInit_ex(m_ctx, algorithm(), nullptr) != 1) qFatal("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(m_ctx); }

void Sha256::add(const char* data, qsizetype bytes)
{
    if (bytes > 0) EVP_DigestUpdate(m_ctx, data, size_t(bytes));
}

QByteArray Sha256::result()
{
    QByteArray digest(32, '\0');
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_ctx, reinterpret_cast<unsigned char*>(digest.data()), &length);
    // A finished context takes no more data until it is initialised again.
    EVP_DigestInit_ex(m_ctx, algorithm(), nullptr);
    return digest;
}

QByteArray sha256OfFile(const QString& path, QString* error)
{
    auto failed = [&](int code) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(code));
        return QByteArray();
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG check then
    // refuses it with EINVAL. O_NOFOLLOW covers just the last part of the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return failed(EINVAL);
    Sha256 hash;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed(errno);
        if (got == 0) break;
        hash.add(buffer.data(), got);
    }
    return hash.result();
}

} // namespace cabinet
