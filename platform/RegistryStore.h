#pragma once
// The registry of the Windows suite, kept as a file under the user's config folder
// ($XDG_CONFIG_HOME/vireon/registry.ini). Keys are "\"-separated paths under a hive; each key
// holds named string values and a default value (empty value name). Key names compare without
// case, as in the Windows registry. Every change is written atomically, one process at a time
// (base/FileChangeLock.h).
#include <QString>
#include <QStringList>

namespace platform {

enum class RegistryHive { CurrentUser, ClassesRoot };

class RegistryStore {
public:
    RegistryStore();                                  // the user's store
    explicit RegistryStore(const QString& filePath);  // a store in another file (tests)

    static QString defaultFilePath();
    QString filePath() const { return m_path; }

    // True when the value exists; valueName empty = the key's default value.
    bool readString(RegistryHive hive, const QString& key, const QString& valueName, QString& value) const;
    // Creates the key (and its parents) as needed. False when the store cannot be written.
    bool writeString(RegistryHive hive, const QString& key, const QString& valueName, const QString& value);
    bool createKey(RegistryHive hive, const QString& key);
    bool keyExists(RegistryHive hive, const QString& key) const;
    QStringList subKeys(RegistryHive hive, const QString& key) const;
    QStringList valueNames(RegistryHive hive, const QString& key) const;
    bool deleteValue(RegistryHive hive, const QString& key, const QString& valueName);
    // Deletes the key with every sub-key, depth first. An empty key name is refused (false); a
    // key that does not exist counts as deleted (true).
    bool deleteKeyTree(RegistryHive hive, const QString& key);

private:
    QString m_path;
};

} // namespace platform
