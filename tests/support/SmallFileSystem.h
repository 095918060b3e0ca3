#pragma once
// A small file system of its own for a test: a size-limited tmpfs mounted on a private folder,
// unmounted again when the object goes (also when the test failed). Needs root and a kernel that
// lets this process mount; the test is skipped otherwise.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

class SmallFileSystem {
public:
    explicit SmallFileSystem(int kibibytes)
    {
        if (::geteuid() != 0) {
            m_why = "needs root to mount a small file system";
            return;
        }
        const QByteArray where = QFile::encodeName(m_folder.path());
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0700";
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_why = QString("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    QString whyNot() const { return m_why; }
    QString path() const { return m_folder.path(); }

    // Fills the file system to the last page, then gives `freePages` pages (4 KiB) back.
    void fill(int freePages = 0)
    {
        ++m_fills;
        const QString filler = QDir(path()).filePath(QString(".filler%1").arg(m_fills));
        QFile out(filler);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        // Whole pages only, so that cutting the file frees exactly the pages cut.
        const QByteArray page(kPage, 'f');
        qint64 size = 0;
        while (out.write(page) == kPage) size += kPage;
        out.resize(size - qMin<qint64>(size, qint64(freePages) * kPage));
    }
    // Removes every filler: the space is back.
    void drain()
    {
        for (const QString& name : QDir(path()).entryList({".filler*"}, QDir::Files | QDir::Hidden))
            QFile::remove(QDir(path()).filePath(name));
    }

private:
    static constexpr int kPage = 4096;

    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
    int m_fills = 0;
};

} // namespace testsupport
